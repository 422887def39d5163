# Checks the dynamic symbol table and the dependencies of a shared-object module.
#   cmake -DNM=... -DREADELF=... -DFILE=x.mexa64 [-DSANITIZED=ON] -P check_module_symbols.cmake
# Defined exports: exactly mexFunction and mexVersion.  Undefined symbols: the host
# functions this module may call (host_api.cmake: the nine array functions for
# kolvar and wkolvar, all thirteen for ggdcore), or symbols of the C and C++
# runtimes (versioned GLIBC_, GLIBCXX_, CXXABI_, GCC_ references, and the weak
# hooks of the startup code).  Needed libraries: the C, math, C++ and gcc runtimes
# only.  A sanitized build may also use the sanitizer runtimes, and then binds
# operator new and delete to them, and any function they intercept (strlen,
# memmove, __cxa_throw, ...): what the runtimes the module loads (ldd) define.
cmake_minimum_required(VERSION 3.18)

foreach(tool NM READELF)
  if(NOT ${tool} OR NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "tool ${tool} not found ('${${tool}}'): install binutils")
  endif()
endforeach()
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "${FILE} does not exist")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/host_api.cmake)
host_api_of(host_api "${FILE}")
set(weak_hooks __gmon_start__ _ITM_deregisterTMCloneTable _ITM_registerTMCloneTable
               __cxa_finalize)
set(runtime_libs libc.so.6 libm.so.6 libstdc++.so.6 libgcc_s.so.1)
if(SANITIZED)
  list(APPEND runtime_libs libasan.so.8 libubsan.so.1)
endif()

set(failures "")
macro(fail)
  string(APPEND failures "  ${ARGN}\n")
endmacro()

# Lines of a tool's output as a list.
function(run_lines out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${err}")
  endif()
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Defined dynamic symbols.
run_lines(defined ${NM} -D --defined-only ${FILE})
set(exports "")
foreach(line IN LISTS defined)
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
    list(APPEND exports "${CMAKE_MATCH_2}")
    if(NOT CMAKE_MATCH_1 STREQUAL "T")
      fail("export ${CMAKE_MATCH_2} is of type ${CMAKE_MATCH_1}, not a function (T)")
    endif()
  endif()
endforeach()
list(SORT exports)
if(NOT exports STREQUAL "mexFunction;mexVersion")
  fail("exports are [${exports}], not [mexFunction;mexVersion]")
endif()

# The functions the sanitizer runtimes define, to which a sanitized module's
# unversioned references bind.
set(intercepted "")
set(sanitizer_runtimes "")
if(SANITIZED)
  find_program(LDD ldd)
  if(NOT LDD)
    message(FATAL_ERROR "tool ldd not found: install libc-bin")
  endif()
  run_lines(loaded ${LDD} ${FILE})
  foreach(line IN LISTS loaded)
    if(line MATCHES "^[ \t]*lib(asan|ubsan)\.so[.0-9]* => ([^ ]+) ")
      list(APPEND sanitizer_runtimes "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()
foreach(runtime IN LISTS sanitizer_runtimes)
  run_lines(runtime_defined ${NM} -D --defined-only ${runtime})
  foreach(line IN LISTS runtime_defined)
    if(line MATCHES "^[0-9a-fA-F]+ [TWiV] ([^@]+)$")
      list(APPEND intercepted "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()

# Undefined dynamic symbols.
run_lines(undefined ${NM} -D -u ${FILE})
set(count 0)
foreach(line IN LISTS undefined)
  if(NOT line MATCHES "^ *([UwvV]) (.+)$")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  set(kind ${CMAKE_MATCH_1})
  set(sym ${CMAKE_MATCH_2})
  if(sym IN_LIST host_api)
    if(NOT kind STREQUAL "U")
      fail("host function ${sym} is referenced weakly")
    endif()
  elseif(sym MATCHES "@(GLIBC|GLIBCXX|CXXABI|GCC)_[0-9.]+$")
  elseif(kind MATCHES "^[wv]$" AND sym IN_LIST weak_hooks)
  elseif(SANITIZED AND sym MATCHES "^__(asan|ubsan|sanitizer|lsan)_")
    # the sanitizer runtime's own entry points
  elseif(SANITIZED AND sym MATCHES "^_Z(nw|na|dl|da)[A-Za-z]*$")
    # operator new and delete, which the sanitizer runtime replaces unversioned
  elseif(SANITIZED AND kind STREQUAL "U" AND sym IN_LIST intercepted)
    # a function the sanitizer runtime intercepts
  else()
    fail("undefined symbol ${sym} (${kind}) is neither a host function of the module nor the runtime's")
  endif()
endforeach()
if(count EQUAL 0)
  fail("no undefined symbols read: is ${FILE} a shared object?")
endif()

# Needed libraries.
run_lines(dynamic ${READELF} -d ${FILE})
foreach(line IN LISTS dynamic)
  if(line MATCHES "\\(NEEDED\\)[^[]*\\[(.+)\\]")
    if(NOT CMAKE_MATCH_1 IN_LIST runtime_libs)
      fail("needs ${CMAKE_MATCH_1}, which is no C or C++ runtime library")
    endif()
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${FILE}:\n${failures}")
endif()
message(STATUS "${FILE}: exports [${exports}], ${count} undefined symbols, all allowed")
