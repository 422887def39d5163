# Windows cross-build: the plug-in DLLs of KOLVAR_MODULES (kolvar.dll, wkolvar.dll,
# ggdcore.dll), built by the
# sub-project windows/ with mingw-w64, and with the tests the test host matlab.exe
# and the module faulty.dll (tests/host/windows); they are tested under Wine
# (tests/windows).  Included once, from the top level, before the tests.

# The compiler and Wine are found by cmake/parts.cmake; the tests read the PE tables
# with these.
find_program(KOLVAR_MINGW_OBJDUMP NAMES x86_64-w64-mingw32-objdump)
find_program(KOLVAR_MINGW_WINDRES NAMES x86_64-w64-mingw32-windres)

set(KOLVAR_WINDOWS_BIN_DIR ${CMAKE_BINARY_DIR}/windows/bin CACHE INTERNAL
    "Folder of the cross-built modules and matlab.exe")

# The Boost headers are the one library the modules take from the build machine;
# the cross-compiler gets a folder that holds that tree alone (a link to it), never
# the build machine's whole include folder.
set(_kolvar_boost_stage ${CMAKE_BINARY_DIR}/windows-boost)
file(MAKE_DIRECTORY ${_kolvar_boost_stage})
file(CREATE_LINK ${KOLVAR_BOOST_INCLUDE}/boost ${_kolvar_boost_stage}/boost SYMBOLIC)

list(TRANSFORM KOLVAR_MODULES PREPEND ${KOLVAR_WINDOWS_BIN_DIR}/ OUTPUT_VARIABLE _kolvar_windows_binaries)
list(TRANSFORM _kolvar_windows_binaries APPEND .dll)
if(BUILD_TESTING)
  list(APPEND _kolvar_windows_binaries
       ${KOLVAR_WINDOWS_BIN_DIR}/faulty.dll ${KOLVAR_WINDOWS_BIN_DIR}/matlab.exe)
endif()

include(ExternalProject)
ExternalProject_Add(kolvar_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/windows
  BINARY_DIR ${CMAKE_BINARY_DIR}/windows
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DKOLVAR_ROOT=${PROJECT_SOURCE_DIR}
    -DBUILD_TESTING=${BUILD_TESTING}
    -DKOLVAR_WERROR=${KOLVAR_WERROR}
    -DKOLVAR_BOOST_INCLUDE=${_kolvar_boost_stage}
  INSTALL_COMMAND ""
  # The sub-build tracks its own sources; let it look at them on every build.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${_kolvar_windows_binaries})
