# The command-line fitter prints the same results whatever floating-point state a
# library loaded into it set before main (the library fp_state, preloaded with
# KOLVAR_TEST_MXCSR): flush-to-zero, denormals-are-zero, directed roundings.  The
# samples are subnormal, so a flushed power sum would change R.
#   cmake -DCLI=... -DLIBRARY=... -DWORK_DIR=... -P check_cli_fp_state.cmake
cmake_minimum_required(VERSION 3.18)
file(MAKE_DIRECTORY ${WORK_DIR})
set(samples ${WORK_DIR}/subnormal.txt)
set(weights ${WORK_DIR}/weights.txt)
file(WRITE ${samples} "3e-310\n-1e-309\n2e-308\n-5e-309\n1e-310\n4e-309\n")
file(WRITE ${weights} "1\n2\n0.5\n1\n3\n1\n")

# MXCSR with every exception masked (0x1F80) and flush-to-zero (0x8000),
# denormals-are-zero (0x0040), rounding down (0x2000), up (0x4000), toward zero (0x6000).
set(states 0x9F80 0x1FC0 0x3F80 0x5F80 0xFFC0)
set(failures "")
foreach(args "${samples}" "-w;${weights};${samples}" "--alpha;0.05;${samples}")
  execute_process(COMMAND ${CLI} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE expected
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "kolvar ${args} failed (${rc}): ${err}")
  endif()
  foreach(state IN LISTS states)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_PRELOAD=${LIBRARY}
                            KOLVAR_TEST_MXCSR=${state} ${CLI} ${args}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE got ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT got STREQUAL expected)
      string(APPEND failures "  MXCSR ${state}, kolvar ${args} (${rc}):\n${got}${err}"
                             "  instead of\n${expected}")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "the fitter's results depend on the floating-point state:\n${failures}")
endif()
message(STATUS "the same results in the states ${states}")
