# add_host_module(name [NO_INSTALL] SOURCES src...): the plug-in module <name> (target
# <name>_mex) from the given units (those of cmake/sources.cmake for the modules that
# ship), for the platform being built.
# A module exports its entry points and nothing else and takes the host functions
# from the process that loads it.
#   Linux:   <name>.mexa64, a shared object with the tag unit mexversion.cpp; it
#            exports mexFunction and mexVersion (hidden visibility and a version
#            script) and leaves the host functions undefined, to be bound when the
#            host loads it: no host library is linked and undefined symbols are
#            allowed.
#   Windows: <name>.dll, cross-built with mingw-w64 (windows/); it exports mexFunction
#            alone, imports the host functions from matlab.exe (matlab_host_api), has
#            the C++ runtime linked in (KOLVAR_STATIC_RUNTIME) and carries the string
#            table with the interface-version tag as its only resource.
# NO_INSTALL is for modules that only tests load.  Sources include the host interface
# as <mex.h>, from gateways/.
get_filename_component(KOLVAR_GATEWAYS_DIR ${CMAKE_CURRENT_LIST_DIR}/../gateways ABSOLUTE)

function(add_host_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_INSTALL" "" "SOURCES")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "add_host_module(${name}): no SOURCES")
  endif()
  set(target ${name}_mex)
  set(dir ${KOLVAR_GATEWAYS_DIR})
  if(WIN32)
    add_library(${target} SHARED ${arg_SOURCES}
      ${dir}/windows/mexversion.rc ${dir}/windows/mexfunction.def)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} PREFIX "" SUFFIX ".dll")
    target_link_libraries(${target} PRIVATE matlab_host_api)
    target_link_options(${target} PRIVATE ${KOLVAR_STATIC_RUNTIME} -Wl,--exclude-all-symbols)
  else()
    set(map ${dir}/mexa64.map)
    add_library(${target} MODULE ${arg_SOURCES} ${dir}/mexversion.cpp)
    set_target_properties(${target} PROPERTIES
      OUTPUT_NAME ${name} PREFIX "" SUFFIX ".mexa64"
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
      LINK_DEPENDS ${map})
    target_link_options(${target} PRIVATE -Wl,--version-script=${map})
    if(NOT arg_NO_INSTALL)
      install(TARGETS ${target} LIBRARY DESTINATION lib/kolvar)
    endif()
  endif()
  target_include_directories(${target} PRIVATE ${dir})
  target_link_libraries(${target} PRIVATE kolvar_ieee kolvar_boost)
endfunction()
