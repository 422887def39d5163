# Runs one call script through the Linux test host on the .mexa64 module and through
# matlab.exe under Wine on the .dll build of the same module, then compares the two
# outputs line by line with compare_outputs (numbers within the relative bounds
# BOUNDS, a list of KEY=BOUND).
#   cmake -DLINUX_HOST=... -DLINUX_MODULE=... -DWINE=... -DWINEPREFIX=... -DWINE_RUN=...
#         -DWINDOWS_HOST=... -DWINDOWS_MODULE=... -DSCRIPT=... -DCOMPARE=...
#         "-DBOUNDS=R=1e-13;beta=1e-11" -DWORK_DIR=dir -P compare_hosts.cmake
# A host that reports a failed expectation does not stop the comparison: its line
# then reads "FAIL" where the other may read "PASS", which the comparison reports;
# and the Linux host's summary must count no failure, so that both failing alike is
# not agreement.

cmake_minimum_required(VERSION 3.18)

file(MAKE_DIRECTORY "${WORK_DIR}")
set(linux_out "${WORK_DIR}/linux.txt")
set(windows_out "${WORK_DIR}/windows.txt")

foreach(file LINUX_HOST LINUX_MODULE SCRIPT COMPARE)
  if(NOT EXISTS "${${file}}")
    message(FATAL_ERROR "${file} '${${file}}' does not exist")
  endif()
endforeach()
execute_process(COMMAND ${LINUX_HOST} ${LINUX_MODULE} ${SCRIPT}
  OUTPUT_FILE "${linux_out}" ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc MATCHES "^[0-9]+$")
  message(FATAL_ERROR "the Linux host did not run to its end (${rc}):\n${err}")
endif()

file(STRINGS "${linux_out}" summary REGEX "^summary: ")
if(NOT summary MATCHES "^summary: [0-9]+ checks, 0 failed$")
  message(FATAL_ERROR "the Linux host met not every expectation of ${SCRIPT} "
                      "('${summary}'; output in ${linux_out})")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DWINE=${WINE} -DWINEPREFIX=${WINEPREFIX}
                        -DPROGRAM=${WINDOWS_HOST} "-DARGS=${WINDOWS_MODULE}|${SCRIPT}"
                        -DOUTPUT=${windows_out} -DANY_STATUS=ON -P ${WINE_RUN}
  OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Windows host did not run under Wine:\n${err}")
endif()

execute_process(COMMAND ${COMPARE} ${linux_out} ${windows_out} ${BOUNDS}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Linux and Windows results differ (outputs in ${WORK_DIR})")
endif()
