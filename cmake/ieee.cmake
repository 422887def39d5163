# IEEE semantics everywhere: no value-changing optimisations, no fused multiply-add,
# SSE2 arithmetic (not x87) on 32-bit x86.  These flags are part of the results.
# Every build reads them from here: CMake includes this file; matlab/build_kolvar.m,
# the Octave package's Makefile (scripts/octave-package.sh) and python/setup.py read
# its lines as text, so keep each list on one line, as set(NAME items...).  The
# test sources_agree checks what each build then compiles.
#   KOLVAR_IEEE_FLAGS_ALL     on every machine
#   KOLVAR_IEEE_FLAGS_X86_32  added on 32-bit x86, which KOLVAR_X86_32 tells from the
#                             name each build has for its target: CMake's processor,
#                             Octave's host type, MATLAB's computer(), Python's machine
#   KOLVAR_MODULE_FLAGS       the other code-generation flags of the plug-in modules
#                             built by the host's own compiler (mkoctfile, mex)
#   KOLVAR_UNSAFE_FLAGS       flags that change values; a build refuses them in CFLAGS,
#                             CXXFLAGS or LDFLAGS.  At the link, -ffast-math and
#                             -mdaz-ftz add crtfastmath.o, which sets flush-to-zero
#                             for the whole process that loads the module.
set(KOLVAR_IEEE_FLAGS_ALL -fno-fast-math -ffp-contract=off)
set(KOLVAR_IEEE_FLAGS_X86_32 -msse2 -mfpmath=sse)
set(KOLVAR_X86_32 "^(i[3-6]86(-.*)?|x86|GLNX86|PCWIN)$")
set(KOLVAR_MODULE_FLAGS -O2 -g -std=c++17 -fvisibility=hidden -fvisibility-inlines-hidden)
set(KOLVAR_UNSAFE_FLAGS -ffast-math -Ofast -funsafe-math-optimizations -ffinite-math-only -fno-signed-zeros -freciprocal-math -fassociative-math -fno-trapping-math -fcx-limited-range -ffp-contract=fast -ffp-contract=on -mrecip -mdaz-ftz)

# kolvar_unsafe_flags(OUT TEXT...): the words of TEXT (flags as a shell would split
# them) that KOLVAR_UNSAFE_FLAGS lists, in OUT.
function(kolvar_unsafe_flags out)
  set(found "")
  foreach(text IN LISTS ARGN)
    separate_arguments(words UNIX_COMMAND "${text}")
    foreach(word IN LISTS words)
      if(word IN_LIST KOLVAR_UNSAFE_FLAGS)
        list(APPEND found ${word})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Read as a script (the test), the lists are all there is.
if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# Flags of the environment and of the cache that would reach the compiler or the
# linker (CFLAGS, CXXFLAGS, CPPFLAGS and LDFLAGS also reach mkoctfile), for every
# configuration that a generator may build: one that changes values stops the
# configuration.  This reads spellings; what decides is what was built: the compile-time
# check of numerics/fp_environment.hpp and the link check below.
set(_kolvar_configs Debug Release RelWithDebInfo MinSizeRel)
list(APPEND _kolvar_configs ${CMAKE_BUILD_TYPE} ${CMAKE_CONFIGURATION_TYPES})
list(REMOVE_DUPLICATES _kolvar_configs)
foreach(_kolvar_var CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
  kolvar_unsafe_flags(_kolvar_unsafe "$ENV{${_kolvar_var}}")
  if(_kolvar_unsafe)
    message(FATAL_ERROR "refusing to build with ${_kolvar_unsafe} in the environment "
                        "variable ${_kolvar_var}: it changes the results of floating-point "
                        "arithmetic (and at the link makes the host flush subnormals to zero)")
  endif()
endforeach()
foreach(_kolvar_base CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS CMAKE_SHARED_LINKER_FLAGS
                     CMAKE_MODULE_LINKER_FLAGS)
  set(_kolvar_vars ${_kolvar_base})
  foreach(_kolvar_config IN LISTS _kolvar_configs)
    string(TOUPPER "${_kolvar_config}" _kolvar_config)
    list(APPEND _kolvar_vars ${_kolvar_base}_${_kolvar_config})
  endforeach()
  foreach(_kolvar_var IN LISTS _kolvar_vars)
    kolvar_unsafe_flags(_kolvar_unsafe "${${_kolvar_var}}")
    if(_kolvar_unsafe)
      message(FATAL_ERROR "refusing to build with ${_kolvar_unsafe} in ${_kolvar_var}: it "
                          "changes the results of floating-point arithmetic")
    endif()
  endforeach()
endforeach()

# Every program and library that the project links is checked for crtfastmath.o
# (no_fastmath.cmake) by a last command of each link rule, and removed when it holds
# it: the rule covers every target, whatever flags reached its link.  The Octave
# modules that mkoctfile links run the same check (matlab/CMakeLists.txt).
set(KOLVAR_NO_FASTMATH_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/no_fastmath.cmake)
if(NOT CMAKE_NM)
  message(FATAL_ERROR "nm not found (Debian package binutils): it checks the linked "
                      "binaries for crtfastmath.o")
endif()
foreach(_kolvar_rule CMAKE_CXX_LINK_EXECUTABLE CMAKE_CXX_CREATE_SHARED_LIBRARY
                     CMAKE_CXX_CREATE_SHARED_MODULE)
  list(APPEND ${_kolvar_rule}
       "\"${CMAKE_COMMAND}\" -DNM=${CMAKE_NM} -DFILE=<TARGET> -P ${KOLVAR_NO_FASTMATH_SCRIPT}")
endforeach()

# kolvar_ieee: the flags as usage requirements; every target of the project links it,
# and kolvar_check_ieee() checks that none is left out.
add_library(kolvar_ieee INTERFACE)
target_compile_options(kolvar_ieee INTERFACE ${KOLVAR_IEEE_FLAGS_ALL})
if(CMAKE_SYSTEM_PROCESSOR MATCHES "${KOLVAR_X86_32}")
  target_compile_options(kolvar_ieee INTERFACE ${KOLVAR_IEEE_FLAGS_X86_32})
endif()

# True in out when target links kolvar_ieee, directly or through the libraries it
# links.
function(_kolvar_links_ieee target out)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY" OR NOT libs)
    get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
  endif()
  set(found FALSE)
  foreach(lib IN LISTS libs)
    if(lib STREQUAL "kolvar_ieee")
      set(found TRUE)
    elseif(TARGET ${lib})
      _kolvar_links_ieee(${lib} found)
    endif()
    if(found)
      break()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# kolvar_check_ieee(): stops the configuration when a target that compiles sources
# in this directory or below does not link kolvar_ieee.  Called last by each project.
function(kolvar_check_ieee)
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  set(missing "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        _kolvar_links_ieee(${target} found)
        if(NOT found)
          list(APPEND missing ${target})
        endif()
      endif()
    endforeach()
  endwhile()
  if(missing)
    message(FATAL_ERROR "targets that do not link kolvar_ieee: ${missing}")
  endif()
endfunction()
