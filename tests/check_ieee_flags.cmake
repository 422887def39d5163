# The IEEE flags of the CMake build (cmake/ieee.cmake) and of the in-host build script
# (matlab/build_kolvar.m) are the same lists in the same order: the flags for every
# machine, and those added on 32-bit x86.
#   cmake -DROOT=<source tree> -P check_ieee_flags.cmake
include(${ROOT}/cmake/ieee.cmake)

file(STRINGS ${ROOT}/matlab/build_kolvar.m lines REGEX "^ieee_flags(_x86_32)? = ")
set(failures "")
foreach(pair "ieee_flags;KOLVAR_IEEE_FLAGS_ALL" "ieee_flags_x86_32;KOLVAR_IEEE_FLAGS_X86_32")
  list(GET pair 0 name)
  list(GET pair 1 cmake_name)
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^${name} = '([^']*)';$")
      list(APPEND found "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(LENGTH found n)
  if(NOT n EQUAL 1)
    string(APPEND failures "  build_kolvar.m: ${n} assignments \"${name} = '...';\", expected 1\n")
    continue()
  endif()
  separate_arguments(script_flags UNIX_COMMAND "${found}")
  if(NOT script_flags OR NOT script_flags STREQUAL ${cmake_name})
    string(APPEND failures "  ${name}: build_kolvar.m has '${script_flags}', "
                           "cmake/ieee.cmake ${cmake_name} has '${${cmake_name}}'\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "the IEEE flags differ:\n${failures}")
endif()
message(STATUS "IEEE flags agree: ${KOLVAR_IEEE_FLAGS_ALL}; on 32-bit x86 also ${KOLVAR_IEEE_FLAGS_X86_32}")
