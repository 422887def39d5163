# No module links crtfastmath.o (which -ffast-math, -Ofast or -mdaz-ftz at the link
# adds): its constructor set_fast_math would set flush-to-zero for the whole host.  No
# module holds a fused multiply-add instruction either: the core calls no fma, so one
# would be a contraction (-ffp-contract=fast or on, with a target that has FMA), which
# rounds a*b+c once instead of twice and shows in no predefined macro.
#   cmake -DREADELF=... -DOBJDUMP=... "-DFILES=a;b" -P check_no_fastmath.cmake   (each
#   FILES entry a path or a glob pattern)
cmake_minimum_required(VERSION 3.18)
foreach(tool READELF OBJDUMP)
  if(NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "${tool} not found ('${${tool}}', Debian package binutils)")
  endif()
endforeach()
file(GLOB files ${FILES})
if(NOT files)
  message(FATAL_ERROR "no module found among ${FILES}")
endif()
set(failures "")
foreach(file IN LISTS files)
  execute_process(COMMAND ${READELF} --wide --syms ${file}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE symbols ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND failures "  readelf --syms ${file} failed: ${err}\n")
  elseif(symbols MATCHES "crtfastmath|set_fast_math")
    string(APPEND failures "  ${file} links crtfastmath.o\n")
  elseif(NOT symbols MATCHES "FILE")
    string(APPEND failures "  ${file} has no symbol table to look in\n")
  endif()
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${file}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE code ERROR_VARIABLE err)
  # x86 FMA3 (vfmadd132sd ...) and FMA4 (vfmaddsd ...) mnemonics.
  string(REGEX MATCH "[ \t]vfn?m(add|sub)(sub|add)?([0-9][0-9][0-9])?[sp][sd][ \t][^\n]*"
         fused "${code}")
  if(NOT rc EQUAL 0)
    string(APPEND failures "  objdump -d ${file} failed: ${err}\n")
  elseif(fused)
    string(APPEND failures "  ${file} holds a fused multiply-add:${fused}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "no crtfastmath.o and no fused multiply-add in ${files}")
