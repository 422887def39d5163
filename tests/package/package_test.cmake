# The Octave package end to end, in a throwaway home: scripts/octave-package.sh writes
# the tarball, package_install_test.m installs, loads and tests it in Octave, the
# installed modules (those of cmake/sources.cmake) are checked for their exports and
# IEEE flags, package_uninstall_test.m removes the package, and no file of it may be
# left in the home.  (What the package's Makefile compiles, and with which flags, the
# test build.module_lists.package compares with the lists.)
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DOCTAVE_CLI=... -DREADELF=...
#         -DOCTAVE_DIR=<build's Octave modules> -P package_test.cmake
cmake_minimum_required(VERSION 3.18)
foreach(tool OCTAVE_CLI READELF)
  if(NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "${tool} not found ('${${tool}}'): this test needs it")
  endif()
endforeach()
include(${SOURCE_DIR}/cmake/sources.cmake)
include(${SOURCE_DIR}/tests/build/package_source.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(home ${WORK_DIR}/home)
set(run ${WORK_DIR}/run)
file(MAKE_DIRECTORY ${home} ${run})

kolvar_package_source(${SOURCE_DIR} ${WORK_DIR} tarball src)
file(STRINGS ${SOURCE_DIR}/VERSION version LIMIT_COUNT 1)
if(NOT tarball STREQUAL "${WORK_DIR}/dist/kolvar-${version}.tar.gz")
  message(FATAL_ERROR "octave-package.sh wrote ${tarball}, not kolvar-${version}.tar.gz")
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
set(names ${modules})
list(TRANSFORM names REPLACE ".*/([^/]+)\\.mex$" "\\1")
list(SORT names)
set(want ${KOLVAR_MODULES})
list(SORT want)
if(NOT names STREQUAL want)
  message(FATAL_ERROR "installed modules: '${modules}', expected those of [${want}]")
endif()
foreach(module IN LISTS modules)
  # The number of units with debugging information: the module's and the tag unit.
  get_filename_component(name ${module} NAME_WE)
  string(TOUPPER ${name} upper)
  list(LENGTH KOLVAR_MODULE_${upper} units)
  math(EXPR units "${units} + 1")
  execute_process(COMMAND ${CMAKE_COMMAND} -DREADELF=${READELF} -DMODULE=${module}
                          -DUNITS=${units} -P ${SOURCE_DIR}/tests/octave/check_module_file.cmake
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
