# What a build outside CMake compiles: each module from the units that
# cmake/sources.cmake lists for it and the tag unit, every unit with the flags FLAGS
# (those of the CMake build's Octave modules without its warnings); the Python
# extension kolvar._core from the units of the core and python/src/core.cpp, every
# unit with FLAGS (the IEEE flags).
#   KIND=script   matlab/build_kolvar.m in Octave, dry run (mex -n -v), into WORK_DIR
#   KIND=package  the Octave package's Makefile (make -n), from a tarball that
#                 scripts/octave-package.sh writes into WORK_DIR
#   KIND=python   python/setup.py build_ext, dry run (setup.py -n -v), with PYTHON
#   cmake -DROOT=... -DKIND=script|package|python -DWORK_DIR=... -DOCTAVE_CLI=...
#         -DPYTHON=... "-DFLAGS=f1;f2" -P check_module_builds.cmake
cmake_minimum_required(VERSION 3.18)
include(${ROOT}/cmake/sources.cmake)
list(JOIN FLAGS " " flags)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

if(KIND STREQUAL "script")
  execute_process(
    COMMAND ${OCTAVE_CLI} --no-gui -q --norc
            --eval "addpath('${ROOT}/matlab'), build_kolvar('${WORK_DIR}/out', '-n', '-v')"
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE err)
  # mkoctfile -v: "g++ -c ... FLAGS ... ROOT/UNIT -o OBJECT" for each unit, then
  # "g++ ... -o OUT/NAME.mex OBJECTS"; a link line may run into the next command.
  string(REPLACE "-Wl,-z,relrog++" "-Wl,-z,relro\ng++" log "${log}")
  set(compile_re "^g\\+\\+ -c .* ${ROOT}/([^ ]+\\.cpp) -o [^ ]+$")
  set(link_re "-o ${WORK_DIR}/out/([A-Za-z0-9_]+)\\.mex ")
elseif(KIND STREQUAL "package")
  include(${CMAKE_CURRENT_LIST_DIR}/package_source.cmake)
  kolvar_package_source(${ROOT} ${WORK_DIR} tarball src)
  execute_process(COMMAND make -n -C ${src} all
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE err)
  # CXXFLAGS="FLAGS" mkoctfile --mex -c -I. -o UNIT.o UNIT, then
  # CXXFLAGS="FLAGS" mkoctfile --mex -o NAME.mex OBJECTS.
  set(compile_re "^CXXFLAGS=\"[^\"]*\" [^ ]+ --mex -c -I\\. -o [^ ]+ ([^ ]+\\.cpp)$")
  set(link_re "--mex -o ([A-Za-z0-9_]+)\\.mex ")
elseif(KIND STREQUAL "python")
  execute_process(COMMAND ${PYTHON} setup.py -n -v build_ext -b ${WORK_DIR}/lib
                          -t ${WORK_DIR}/tmp
                  WORKING_DIRECTORY ${ROOT}/python
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE err)
  # "CXX ... -c ../UNIT -o OBJECT FLAGS" (python/src/core.cpp as src/core.cpp), then
  # "CXX -shared ... -o LIB/kolvar/_core.<tag>.so".
  string(REPLACE " -c src/core.cpp " " -c ../python/src/core.cpp " log "${log}")
  set(compile_re " -c \\.\\./([^ ]+\\.cpp) -o ")
  set(link_re " -o ${WORK_DIR}/lib/kolvar/(_core)[^ ]*\\.so")
  set(KOLVAR_MODULES _core)
  set(KOLVAR_MODULE__CORE ${KOLVAR_CORE_MODEL} ${KOLVAR_CORE_ESTIMATOR} ${KOLVAR_CORE_NUMERICS})
  set(KOLVAR_MODULE_TAG python/src/core.cpp)
else()
  message(FATAL_ERROR "KIND must be script, package or python")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the ${KIND} build's dry run failed (${rc}):\n${log}\n${err}")
endif()

# Every compile line has the flags, in this order; a module is the units compiled
# since the previous link (the script) or the objects it links (the Makefile).
string(REPLACE ";" "\\;" log "${log}")
string(REPLACE "\n" ";" lines "${log}")
set(failures "")
set(units "")
set(built "")
foreach(line IN LISTS lines)
  string(REPLACE "\"" " " words "${line}")
  if(line MATCHES "${compile_re}")
    list(APPEND units ${CMAKE_MATCH_1})
    string(FIND "${words}" " ${flags} " at)
    if(at EQUAL -1)
      string(APPEND failures "  ${CMAKE_MATCH_1} compiled without '${flags}': ${line}\n")
    endif()
  elseif(line MATCHES "${link_re}")
    set(name ${CMAKE_MATCH_1})
    list(APPEND built ${name})
    if(KIND STREQUAL "package")
      string(REGEX REPLACE ".* -o ${name}\\.mex " "" units "${line}")
      separate_arguments(units UNIX_COMMAND "${units}")
      list(TRANSFORM units REPLACE "\\.o$" ".cpp")
    endif()
    # mkoctfile links with CXXFLAGS too; setuptools with flags of its own.
    string(FIND "${words}" " ${flags} " at)
    if(at EQUAL -1 AND NOT KIND STREQUAL "python")
      string(APPEND failures "  ${name} linked without '${flags}'\n")
    endif()
    string(TOUPPER ${name} upper)
    set(want ${KOLVAR_MODULE_${upper}} ${KOLVAR_MODULE_TAG})
    list(SORT want)
    list(SORT units)
    if(NOT units STREQUAL want)
      string(APPEND failures "  ${name} from [${units}], cmake/sources.cmake lists [${want}]\n")
    endif()
    set(units "")
  endif()
endforeach()
if(NOT built STREQUAL KOLVAR_MODULES)
  string(APPEND failures "  modules built: [${built}], KOLVAR_MODULES [${KOLVAR_MODULES}]\n")
endif()
if(failures)
  message(FATAL_ERROR "the ${KIND} build differs from the lists:\n${failures}\n${log}")
endif()
message(STATUS "the ${KIND} build compiles ${built} from their lists with '${flags}'")
