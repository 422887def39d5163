# A build given a value-changing flag in a spelling or place that the spelled checks do
# not read either refuses (stops, names the reason, and leaves no binary) or builds
# binaries whose results are those of the plain build: no crtfastmath.o, subnormal
# samples fitted as in the reference.  The case decides the flag:
#   ldflags       LDFLAGS=--fast-math (GCC's other spelling of -ffast-math)
#   cxx           CXX='g++ -ffast-math'
#   x87           -mfpmath=387: in CXXFLAGS (cmake), CFLAGS (python), CXX (script,
#                 package)
#   linker_flags  -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-ffast-math (cmake)
#   multi_config  a multi-config generator with CMAKE_CXX_FLAGS_RELEASE=--fast-math,
#                 built as Release (cmake)
# and the kind the build:
#   cmake   the project's CMake build, targets kolvar_cli and kolvar_mex; a module
#           that builds runs the call script CALLS in the test host HOST
#   python  python/setup.py build with PYTHON; an extension that builds is imported
#   script  matlab/build_kolvar.m in OCTAVE_CLI; a module that builds is loaded
#   package make in the Octave package's src/ (scripts/octave-package.sh); the same
# The reference R of the subnormal samples comes from the plain build's fitter CLI.
#   cmake -DROOT=... -DKIND=... -DCASE=... -DWORK_DIR=... -DCLI=... [-DHOST=...
#         -DCALLS=...] [-DPYTHON=...] [-DOCTAVE_CLI=...] -P check_hostile_build.cmake
cmake_minimum_required(VERSION 3.18)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(samples "3e-310, -1e-309, 2e-308, -5e-309, 1e-310, 4e-309")
string(REPLACE ", " "\n" sample_lines "${samples}\n")
file(WRITE ${WORK_DIR}/subnormal.txt "${sample_lines}")
execute_process(COMMAND ${CLI} ${WORK_DIR}/subnormal.txt OUTPUT_VARIABLE reference
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT reference MATCHES "R ([^\n]+)\n")
  message(FATAL_ERROR "the reference fitter ${CLI} failed: ${reference}")
endif()
set(reference_R ${CMAKE_MATCH_1})

set(env "")
set(options "")
set(generator "")
if(CASE STREQUAL "ldflags")
  set(env "LDFLAGS=--fast-math")
elseif(CASE STREQUAL "cxx")
  set(env "CXX=g++ -ffast-math")
elseif(CASE STREQUAL "x87" AND KIND STREQUAL "cmake")
  set(env "CXXFLAGS=-mfpmath=387")
elseif(CASE STREQUAL "x87" AND KIND STREQUAL "python")
  set(env "CFLAGS=-mfpmath=387")
elseif(CASE STREQUAL "x87" AND KIND MATCHES "^(script|package)$")
  set(env "CXX=g++ -mfpmath=387")
elseif(CASE STREQUAL "linker_flags" AND KIND STREQUAL "cmake")
  set(options -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-ffast-math)
elseif(CASE STREQUAL "multi_config" AND KIND STREQUAL "cmake")
  set(generator -G "Ninja Multi-Config")
  set(options -DCMAKE_CXX_FLAGS_RELEASE=--fast-math)
else()
  message(FATAL_ERROR "no case ${CASE} for the ${KIND} build")
endif()
set(run ${CMAKE_COMMAND} -E env ${env})

# refused(WHAT RC OUTPUT FILES OUT): OUT is true when the step failed; it must then
# have named its refusal and left no file of FILES (patterns, at any depth).
set(failures "")
function(refused what rc output files out)
  set(${out} FALSE PARENT_SCOPE)
  if(rc EQUAL 0)
    return()
  endif()
  set(${out} TRUE PARENT_SCOPE)
  if(output MATCHES "[^\n]*refusing[^\n]*")
    message(STATUS "${what}: ${CMAKE_MATCH_0}")
  else()
    string(APPEND failures "  ${what} failed without a refusal:\n${output}\n")
  endif()
  file(GLOB_RECURSE left ${files})
  if(left)
    string(APPEND failures "  ${what} refused but left ${left}\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# passes(WHAT COMMAND...): a check of what was built, run in WORK_DIR; it fails
# when COMMAND does.  (No ";" in the code that COMMAND runs: it would split it.)
function(passes what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND failures "  ${what}:\n${out}${err}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

if(KIND STREQUAL "cmake")
  set(dir ${WORK_DIR}/build)
  execute_process(COMMAND ${run} ${CMAKE_COMMAND} ${generator} -S ${ROOT} -B ${dir} ${options}
                          -DBUILD_TESTING=OFF -DKOLVAR_OCTAVE=OFF -DKOLVAR_WINDOWS=OFF
                          -DKOLVAR_BENCH=OFF -DKOLVAR_FUZZ=OFF -DKOLVAR_PYTHON=OFF
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  refused("configuring" "${rc}" "${out}${err}" "" stopped)
  if(NOT stopped)
    foreach(target kolvar_mex kolvar_cli)
      execute_process(COMMAND ${run} ${CMAKE_COMMAND} --build ${dir} --config Release
                              --target ${target} -j 4
                      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
      if(target STREQUAL "kolvar_mex")
        set(binary ${dir}/kolvar.mexa64)
      else()
        set(binary ${dir}/kolvar)
      endif()
      refused("building ${target}" "${rc}" "${out}${err}" "${binary}" stopped)
      if(stopped)
        continue()
      endif()
      file(GLOB_RECURSE built ${binary})
      if(target STREQUAL "kolvar_mex")
        passes("the built ${built} in the test host" ${HOST} ${built} ${CALLS})
      else()
        execute_process(COMMAND ${built} ${WORK_DIR}/subnormal.txt OUTPUT_VARIABLE out)
        if(NOT out MATCHES "R ${reference_R}\n")
          string(APPEND failures "  the built ${built} gives\n${out}instead of R ${reference_R}\n")
        endif()
      endif()
    endforeach()
  endif()
elseif(KIND STREQUAL "python")
  execute_process(COMMAND ${run} ${PYTHON} setup.py build --build-base ${WORK_DIR}/build
                  WORKING_DIRECTORY ${ROOT}/python
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  refused("setup.py build" "${rc}" "${out}${err}" "${WORK_DIR}/build/_core*.so" stopped)
  if(NOT stopped)
    file(GLOB lib ${WORK_DIR}/build/lib*)
    passes("the built extension" ${CMAKE_COMMAND} -E env PYTHONPATH=${lib} ${PYTHON} -c
           "import numpy as np, kolvar\nR, _ = kolvar.kolvar([${samples}])\nassert np.array([1e-310])[0] * 1.0 != 0, 'flush-to-zero after import kolvar'\nassert R == ${reference_R}, R")
  endif()
elseif(KIND MATCHES "^(script|package)$")
  if(KIND STREQUAL "script")
    set(out_dir ${WORK_DIR}/out)
    execute_process(COMMAND ${run} ${OCTAVE_CLI} --no-gui -q --norc
                            --eval "addpath('${ROOT}/matlab'), build_kolvar('${out_dir}')"
                    WORKING_DIRECTORY ${WORK_DIR}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  else()
    include(${CMAKE_CURRENT_LIST_DIR}/package_source.cmake)
    kolvar_package_source(${ROOT} ${WORK_DIR} tarball out_dir)
    execute_process(COMMAND ${run} make -C ${out_dir} all
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  refused("the ${KIND} build" "${rc}" "${out}${err}" "${out_dir}/*.mex" stopped)
  if(NOT stopped)
    passes("the built modules" ${OCTAVE_CLI} --no-gui -q --norc --eval
           "addpath('${out_dir}'), R = kolvar([${samples}]), assert((realmin / 4) * 2 ~= 0, 'flush-to-zero after kolvar'), assert(R == ${reference_R}, sprintf('R = %.17g', R))")
  endif()
else()
  message(FATAL_ERROR "KIND must be cmake, python, script or package")
endif()
if(failures)
  message(FATAL_ERROR "the ${KIND} build with the case ${CASE}:\n${failures}")
endif()
message(STATUS "the ${KIND} build with the case ${CASE} refused or built the plain results")
