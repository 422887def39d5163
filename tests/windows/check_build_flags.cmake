# Checks that every source of the Windows cross-build is compiled with IEEE
# semantics: the IEEE flags of cmake/ieee.cmake, ending with -ffp-contract=off (no
# fused multiply-add), and none of its unsafe flags (fast-math and its parts,
# -Ofast), nor instructions that a plain x86-64 lacks; and that every unit of every
# module (cmake/sources.cmake) is among them.  The results of the modules depend on
# these flags, and they must match the native build's.
#   cmake -DROOT=<source tree> -DCOMMANDS=<sub-build>/compile_commands.json
#         -P check_build_flags.cmake

cmake_minimum_required(VERSION 3.19)
include(${ROOT}/cmake/ieee.cmake)
include(${ROOT}/cmake/sources.cmake)

if(NOT EXISTS "${COMMANDS}")
  message(FATAL_ERROR "${COMMANDS} does not exist (is the Windows cross-build configured?)")
endif()
file(READ "${COMMANDS}" json)
string(JSON count LENGTH "${json}")
if(count EQUAL 0)
  message(FATAL_ERROR "${COMMANDS} lists no compilations")
endif()

set(forbidden ${KOLVAR_UNSAFE_FLAGS} -mfma -march=native)
set(failures "")
set(sources "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${json}" ${i} file)
  string(JSON command GET "${json}" ${i} command)
  get_filename_component(name "${file}" NAME)
  list(APPEND sources ${name})
  list(APPEND files ${file})
  separate_arguments(args UNIX_COMMAND "${command}")
  # The last -ffp-contract= wins; it must say off.
  set(contract "")
  foreach(arg IN LISTS args)
    if(arg MATCHES "^-ffp-contract=")
      set(contract "${arg}")
    endif()
    if(arg IN_LIST forbidden)
      string(APPEND failures "  ${name}: ${arg}\n")
    endif()
  endforeach()
  foreach(flag IN LISTS KOLVAR_IEEE_FLAGS_ALL)
    if(NOT flag IN_LIST args)
      string(APPEND failures "  ${name}: compiled without ${flag}\n")
    endif()
  endforeach()
  if(NOT contract STREQUAL "-ffp-contract=off")
    string(APPEND failures "  ${name}: ends with '${contract}', not -ffp-contract=off\n")
  endif()
endforeach()
# The modules' own sources must be among them.
foreach(module IN LISTS KOLVAR_MODULES)
  string(TOUPPER ${module} upper)
  foreach(unit IN LISTS KOLVAR_MODULE_${upper})
    if(NOT "${ROOT}/${unit}" IN_LIST files)
      string(APPEND failures "  ${unit} (of ${module}): not compiled in this build\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "compilations without IEEE semantics:\n${failures}")
endif()
message(STATUS "${count} compilations with -ffp-contract=off and no value-changing flags: ${sources}")
