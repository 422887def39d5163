# The Octave package end to end, in a throwaway home: scripts/octave-package.sh writes
# the tarball, package_install_test.m installs, loads and tests it in Octave, the
# installed modules are checked for their exports and IEEE flags, the Makefile's IEEE
# flags are compared with the CMake build's, package_uninstall_test.m removes the
# package, and no file of it may be left in the home.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DOCTAVE_CLI=... -DREADELF=...
#         -DOCTAVE_DIR=<build's Octave modules> "-DIEEE_FLAGS=f1;f2" -P package_test.cmake
cmake_minimum_required(VERSION 3.18)
foreach(tool OCTAVE_CLI READELF)
  if(NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "${tool} not found ('${${tool}}'): this test needs it")
  endif()
endforeach()
if(NOT IEEE_FLAGS)
  message(FATAL_ERROR "IEEE_FLAGS not given: the CMake build's list is needed")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
set(home ${WORK_DIR}/home)
set(run ${WORK_DIR}/run)
file(MAKE_DIRECTORY ${home} ${run})

execute_process(COMMAND ${SOURCE_DIR}/scripts/octave-package.sh ${WORK_DIR}/dist
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCH "[^\n]+\n?$" tarball "${out}")
string(STRIP "${tarball}" tarball)
file(STRINGS ${SOURCE_DIR}/VERSION version LIMIT_COUNT 1)
if(NOT rc EQUAL 0 OR NOT tarball STREQUAL "${WORK_DIR}/dist/kolvar-${version}.tar.gz"
   OR NOT EXISTS "${tarball}")
  message(FATAL_ERROR "octave-package.sh failed (${rc}) or printed no tarball path last:\n"
                      "${out}\n${err}")
endif()

# The IEEE flags that the package's Makefile uses on this host.
file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${WORK_DIR}/unpacked)
execute_process(COMMAND make -s -C ${WORK_DIR}/unpacked/kolvar-${version}/src ieee-flags
                RESULT_VARIABLE rc OUTPUT_VARIABLE make_flags ERROR_VARIABLE err)
separate_arguments(make_flags UNIX_COMMAND "${make_flags}")
if(NOT rc EQUAL 0 OR NOT make_flags STREQUAL IEEE_FLAGS)
  message(FATAL_ERROR "the package's Makefile has the IEEE flags '${make_flags}', "
                      "the CMake build '${IEEE_FLAGS}' ${err}")
endif()

# A home of its own, and no XDG folders pointing elsewhere.
set(octave ${CMAKE_COMMAND} -E env HOME=${home} --unset=XDG_CONFIG_HOME --unset=XDG_DATA_HOME
    --unset=XDG_CACHE_HOME --unset=OCTAVE_HISTFILE
    KOLVAR_TARBALL=${tarball} KOLVAR_VERSION=${version} KOLVAR_OCTAVE_DIR=${OCTAVE_DIR}
    KOLVAR_EXAMPLES=${SOURCE_DIR}/examples KOLVAR_GLOBAL_LIST=${WORK_DIR}/global_packages
    ${OCTAVE_CLI} --no-gui -q --norc --path ${SOURCE_DIR}/tests/octave)
function(run_octave script)
  execute_process(COMMAND ${octave} ${CMAKE_CURRENT_LIST_DIR}/${script}
                  WORKING_DIRECTORY ${run} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${script} failed (${rc})")
  endif()
endfunction()

run_octave(package_install_test.m)
file(GLOB_RECURSE modules ${home}/*.mex)
list(LENGTH modules n)
if(NOT n EQUAL 2)
  message(FATAL_ERROR "installed modules: '${modules}', expected kolvar.mex and wkolvar.mex")
endif()
foreach(module IN LISTS modules)
  execute_process(COMMAND ${CMAKE_COMMAND} -DREADELF=${READELF} -DMODULE=${module}
                          -P ${SOURCE_DIR}/tests/octave/check_module_file.cmake
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed ${module} fails its checks")
  endif()
endforeach()

# Left behind may be Octave's own empty folders and its history, nothing else.
run_octave(package_uninstall_test.m)
file(GLOB_RECURSE left RELATIVE ${home} LIST_DIRECTORIES true ${home}/*)
list(FILTER left INCLUDE REGEX "kolvar")
file(GLOB_RECURSE files RELATIVE ${home} ${home}/*)
list(FILTER files EXCLUDE REGEX "^\\.local/share/octave/history$")
if(left OR files)
  message(FATAL_ERROR "left in the home after pkg uninstall: ${left} ${files}")
endif()
message(STATUS "package ${tarball}: installed, loaded, tested, uninstalled")
