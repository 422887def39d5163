# A build started with a value-changing flag in the environment stops and names the
# flag: for each of CXXFLAGS=-ffast-math, LDFLAGS=-ffast-math and CFLAGS=-Ofast.
#   KIND=cmake    configuring the project
#   KIND=package  make in the Octave package's src/ (scripts/octave-package.sh)
#   KIND=script   matlab/build_kolvar.m in Octave
#   KIND=python   python/setup.py
#   cmake -DROOT=... -DKIND=... -DWORK_DIR=... [-DOCTAVE_CLI=...] [-DPYTHON=...]
#         -P check_refusal.cmake
cmake_minimum_required(VERSION 3.18)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
if(KIND STREQUAL "package")
  include(${CMAKE_CURRENT_LIST_DIR}/package_source.cmake)
  kolvar_package_source(${ROOT} ${WORK_DIR} tarball src)
endif()

set(failures "")
foreach(case "CXXFLAGS;-ffast-math" "LDFLAGS;-ffast-math" "CFLAGS;-Ofast")
  list(GET case 0 var)
  list(GET case 1 flag)
  set(env ${CMAKE_COMMAND} -E env "${var}=-O2 ${flag}")
  if(KIND STREQUAL "cmake")
    set(command ${env} ${CMAKE_COMMAND} -S ${ROOT} -B ${WORK_DIR}/${var} -DBUILD_TESTING=OFF
                -DKOLVAR_OCTAVE=OFF -DKOLVAR_WINDOWS=OFF -DKOLVAR_BENCH=OFF
                -DKOLVAR_FUZZ=OFF -DKOLVAR_PYTHON=OFF)
  elseif(KIND STREQUAL "package")
    set(command ${env} make -C ${src} all)
  elseif(KIND STREQUAL "script")
    set(command ${env} ${OCTAVE_CLI} --no-gui -q --norc
                --eval "addpath('${ROOT}/matlab'), build_kolvar('${WORK_DIR}/out')")
  elseif(KIND STREQUAL "python")
    set(command ${env} ${PYTHON} ${ROOT}/python/setup.py --version)
  else()
    message(FATAL_ERROR "KIND must be cmake, package, script or python")
  endif()
  execute_process(COMMAND ${command} WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    string(APPEND failures "  ${var}='-O2 ${flag}': the build went on\n")
  elseif(NOT "${out}${err}" MATCHES "refusing to build with ${flag} ")
    string(APPEND failures "  ${var}='-O2 ${flag}': stopped without naming ${flag}:\n${out}${err}\n")
  endif()
endforeach()
file(GLOB built ${WORK_DIR}/out/*.mex ${src}/*.mex)
if(built)
  string(APPEND failures "  modules were built: ${built}\n")
endif()
if(failures)
  message(FATAL_ERROR "the ${KIND} build:\n${failures}")
endif()
message(STATUS "the ${KIND} build refuses -ffast-math in CXXFLAGS and LDFLAGS, -Ofast in CFLAGS")
