# scripts/demo.sh, run as a newcomer would, into a folder of its own: it ends with
# status 0, prints no "error" line (Octave's harmless exit line included), prints the
# figure's path as its last line, and that file is a PNG of at least 1200 x 800.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P demo_test.cmake
cmake_minimum_required(VERSION 3.18)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${SOURCE_DIR}/scripts/demo.sh ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "demo.sh ended with status ${rc}:\n${err}")
endif()
if("${out}\n${err}" MATCHES "(^|\n)error")
  message(FATAL_ERROR "demo.sh printed an error line:\n${err}")
endif()
set(png ${WORK_DIR}/kolvar-demo.png)
string(REGEX MATCH "[^\n]+\n$" last "${out}")
if(NOT last STREQUAL "${png}\n")
  message(FATAL_ERROR "the last line is '${last}', not the figure's path ${png}")
endif()

# The PNG signature, then the IHDR chunk: width and height as 32-bit big-endian.
file(READ ${png} head LIMIT 24 HEX)
string(SUBSTRING "${head}" 0 32 signature)
if(NOT signature STREQUAL "89504e470d0a1a0a0000000d49484452")
  message(FATAL_ERROR "${png} is not a PNG file: ${head}")
endif()
string(SUBSTRING "${head}" 32 8 width)
string(SUBSTRING "${head}" 40 8 height)
math(EXPR width "0x${width}")
math(EXPR height "0x${height}")
if(width LESS 1200 OR height LESS 800)
  message(FATAL_ERROR "${png} is ${width} x ${height}, less than 1200 x 800")
endif()
message(STATUS "${png}: ${width} x ${height}")
