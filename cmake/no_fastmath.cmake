# Refuses a linked binary that holds crtfastmath.o: its constructor set_fast_math
# turns on flush-to-zero and denormals-are-zero for the whole process that loads the
# module or runs the program.  GCC adds it at the link for -ffast-math, -Ofast or
# -funsafe-math-optimizations in any spelling and from any source (LDFLAGS, CXX, the
# linker flags of a configuration), so the check reads the symbol table of what was
# built, not the flags.  A binary without a symbol table cannot be checked and is
# refused too.  The refused file is removed, so that no later step installs it.
#   cmake -DNM=... -DFILE=... -P no_fastmath.cmake
cmake_minimum_required(VERSION 3.18)
if(NOT EXISTS "${NM}")
  message(FATAL_ERROR "nm not found ('${NM}', Debian package binutils): cannot check ${FILE}")
endif()
execute_process(COMMAND ${NM} ${FILE} RESULT_VARIABLE rc OUTPUT_VARIABLE symbols ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR symbols STREQUAL "")
  file(REMOVE ${FILE})
  message(FATAL_ERROR "refusing ${FILE}: it has no symbol table in which to look for "
                      "crtfastmath.o (${err})")
endif()
if(symbols MATCHES "[ \t]set_fast_math\r?\n")
  file(REMOVE ${FILE})
  message(FATAL_ERROR "refusing to build with crtfastmath.o in ${FILE}: a flag such as "
                      "-ffast-math, -Ofast or -funsafe-math-optimizations reached the link "
                      "(LDFLAGS, CXX, CMAKE_*_LINKER_FLAGS*, CMAKE_CXX_FLAGS*), and its "
                      "constructor set_fast_math would flush subnormal numbers to zero in the "
                      "whole process")
endif()
