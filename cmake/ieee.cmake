# IEEE semantics everywhere: no value-changing optimisations, no fused multiply-add,
# SSE2 arithmetic (not x87) on 32-bit x86.  These flags are part of the results.
# The in-host build script matlab/build_kolvar.m carries the one other copy of the
# lists; the test ieee_flags_agree compares the two.
set(KOLVAR_IEEE_FLAGS_ALL -fno-fast-math -ffp-contract=off)
set(KOLVAR_IEEE_FLAGS_X86_32 -msse2 -mfpmath=sse)

# Read as a script (the test), the lists are all there is.
if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# kolvar_ieee: the flags as usage requirements; every target of the project links it,
# and kolvar_check_ieee() checks that none is left out.
add_library(kolvar_ieee INTERFACE)
target_compile_options(kolvar_ieee INTERFACE ${KOLVAR_IEEE_FLAGS_ALL})
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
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
