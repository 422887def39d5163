# The sources of the core and of each plug-in module, relative to the project root:
# the one list that every build reads.  CMake includes this file; the in-host build
# script matlab/build_kolvar.m, the Octave package's Makefile (written by
# scripts/octave-package.sh) and python/setup.py read its lines as text.  So keep
# each list on one line, as set(NAME items...), where an item is a path, a pattern
# DIR/*.cpp that stands for the units of DIR (in the order of their names), or a
# whole ${NAME} of a list set above it.
#   KOLVAR_CORE_NUMERICS, KOLVAR_CORE_ESTIMATOR, KOLVAR_CORE_MODEL  every unit of
#                        numerics/, estimator/ and model/
#   KOLVAR_MODULES       the plug-in modules, each with gateways/<name>_gateway.cpp
#   KOLVAR_MODULE_<NAME> the units of module <name> besides the interface-version tag
#                        (gateways/mexversion.cpp on Linux and in Octave and MATLAB,
#                        gateways/windows/mexversion.rc in the Windows DLLs)
# A new unit of the core is in the core and in ggdcore by rule; kolvar and wkolvar
# take it when it goes onto their lines.
set(KOLVAR_CORE_NUMERICS numerics/*.cpp)
set(KOLVAR_CORE_ESTIMATOR estimator/*.cpp)
set(KOLVAR_CORE_MODEL model/*.cpp)
set(KOLVAR_MODULES kolvar wkolvar ggdcore)
set(KOLVAR_MODULE_KOLVAR gateways/kolvar_gateway.cpp estimator/kolvar.cpp numerics/psi.cpp numerics/zeroin.cpp)
set(KOLVAR_MODULE_WKOLVAR gateways/wkolvar_gateway.cpp estimator/wkolvar.cpp numerics/psi.cpp numerics/zeroin.cpp)
set(KOLVAR_MODULE_GGDCORE gateways/ggdcore_gateway.cpp ${KOLVAR_CORE_MODEL} ${KOLVAR_CORE_ESTIMATOR} ${KOLVAR_CORE_NUMERICS})
# The interface-version tag of the shared-object modules.
set(KOLVAR_MODULE_TAG gateways/mexversion.cpp)

# The patterns replaced by the units they stand for, relative to the root; a new
# unit reconfigures the build.
get_filename_component(KOLVAR_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(_kolvar_lists KOLVAR_CORE_NUMERICS KOLVAR_CORE_ESTIMATOR KOLVAR_CORE_MODEL)
foreach(_kolvar_module IN LISTS KOLVAR_MODULES)
  string(TOUPPER ${_kolvar_module} _kolvar_module)
  list(APPEND _kolvar_lists KOLVAR_MODULE_${_kolvar_module})
endforeach()
set(_kolvar_glob_flags CONFIGURE_DEPENDS)
if(CMAKE_SCRIPT_MODE_FILE)
  set(_kolvar_glob_flags "")
endif()
foreach(_kolvar_list IN LISTS _kolvar_lists)
  set(_kolvar_units "")
  foreach(_kolvar_item IN LISTS ${_kolvar_list})
    if(_kolvar_item MATCHES "\\*")
      file(GLOB _kolvar_found RELATIVE ${KOLVAR_SOURCE_ROOT} ${_kolvar_glob_flags}
           ${KOLVAR_SOURCE_ROOT}/${_kolvar_item})
      list(SORT _kolvar_found)
      list(APPEND _kolvar_units ${_kolvar_found})
    else()
      list(APPEND _kolvar_units ${_kolvar_item})
    endif()
  endforeach()
  set(${_kolvar_list} ${_kolvar_units})
endforeach()

# Read as a script the lists are all there is.
if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# kolvar_module_sources(NAME OUT): the units of module NAME, as absolute paths.
function(kolvar_module_sources name out)
  string(TOUPPER ${name} upper)
  if(NOT DEFINED KOLVAR_MODULE_${upper})
    message(FATAL_ERROR "cmake/sources.cmake has no list KOLVAR_MODULE_${upper}")
  endif()
  list(TRANSFORM KOLVAR_MODULE_${upper} PREPEND ${KOLVAR_SOURCE_ROOT}/ OUTPUT_VARIABLE units)
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# kolvar_boost: the Boost headers (Debian libboost-dev), which numerics/special.cpp
# alone includes.  Natively they are found in the compiler's own include path; a
# cross-build is given KOLVAR_BOOST_INCLUDE, a folder that holds the Boost tree
# alone (cmake/windows.cmake), so that no other header of the build machine can
# stand in for one of the target's.
if(NOT KOLVAR_BOOST_INCLUDE)
  find_path(KOLVAR_BOOST_INCLUDE boost/math/special_functions/gamma.hpp)
endif()
if(NOT KOLVAR_BOOST_INCLUDE OR NOT EXISTS ${KOLVAR_BOOST_INCLUDE}/boost/math/special_functions/gamma.hpp)
  message(FATAL_ERROR "the Boost.Math headers were not found: install them (Debian "
                      "libboost-dev, scripts/deps.sh)")
endif()
add_library(kolvar_boost INTERFACE)
if(CMAKE_CROSSCOMPILING)
  target_include_directories(kolvar_boost SYSTEM INTERFACE ${KOLVAR_BOOST_INCLUDE})
endif()
