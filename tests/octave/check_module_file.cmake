# Checks a built Octave module MODULE with READELF: it exports mexFunction and
# mexVersion as functions, and each of its UNITS compilation units was compiled
# with -ffp-contract=off and -fno-fast-math (GCC records the options in the
# DW_AT_producer of each unit's debugging information).
if(NOT EXISTS "${READELF}")
  message(FATAL_ERROR "readelf not found (Debian package binutils)")
endif()
if(NOT EXISTS "${MODULE}")
  message(FATAL_ERROR "${MODULE} was not built")
endif()

execute_process(COMMAND ${READELF} --wide --dyn-syms ${MODULE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "readelf --dyn-syms ${MODULE} failed")
endif()
foreach(entry mexFunction mexVersion)
  if(NOT symbols MATCHES "FUNC +GLOBAL +DEFAULT +[0-9]+ ${entry}\n")
    message(FATAL_ERROR "${MODULE} does not export the function ${entry}:\n${symbols}")
  endif()
endforeach()

execute_process(COMMAND ${READELF} --wide --debug-dump=info ${MODULE}
                OUTPUT_VARIABLE info RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "readelf --debug-dump=info ${MODULE} failed")
endif()
string(REGEX MATCHALL "DW_AT_producer[^\n]*" producers "${info}")
set(units 0)
foreach(p IN LISTS producers)
  if(p MATCHES "GNU C\\+\\+")
    math(EXPR units "${units} + 1")
    if(NOT p MATCHES " -ffp-contract=off" OR NOT p MATCHES " -fno-fast-math"
       OR p MATCHES " -ffast-math")
      message(FATAL_ERROR "${MODULE}: a unit compiled without the IEEE flags:\n${p}")
    endif()
  endif()
endforeach()
if(NOT units EQUAL UNITS)
  message(FATAL_ERROR "${MODULE}: ${units} C++ units with debugging information, expected ${UNITS}")
endif()
message(STATUS "${MODULE}: exports mexFunction, mexVersion; ${units} units with the IEEE flags")
