# Windows cross-build: the plug-in DLLs kolvar.dll and wkolvar.dll, built by the
# sub-project windows/ with mingw-w64, and with the tests the test host matlab.exe
# and the module faulty.dll (tests/host/windows); they are tested under Wine
# (tests/windows).  Included once, from the top level, before the tests.

set(KOLVAR_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(KOLVAR_MINGW_CXX NAMES ${KOLVAR_MINGW_TRIPLET}-g++)
find_program(KOLVAR_MINGW_OBJDUMP NAMES ${KOLVAR_MINGW_TRIPLET}-objdump)
find_program(KOLVAR_MINGW_WINDRES NAMES ${KOLVAR_MINGW_TRIPLET}-windres)
# The bare loader first: the "wine" wrapper script adds notes of its own to the output.
find_program(KOLVAR_WINE NAMES wine64 wine HINTS /usr/lib/wine)

set(KOLVAR_WINDOWS_BIN_DIR ${CMAKE_BINARY_DIR}/windows/bin CACHE INTERNAL
    "Folder of the cross-built kolvar.dll, wkolvar.dll and matlab.exe")

if(NOT KOLVAR_MINGW_CXX)
  # The tests of tests/windows still run, and fail for want of the binaries.
  message(WARNING "${KOLVAR_MINGW_TRIPLET}-g++ not found: the Windows modules are not built "
                  "and their tests will fail (-DKOLVAR_WINDOWS=OFF leaves them out)")
  return()
endif()

set(_kolvar_windows_binaries
    ${KOLVAR_WINDOWS_BIN_DIR}/kolvar.dll ${KOLVAR_WINDOWS_BIN_DIR}/wkolvar.dll)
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
  INSTALL_COMMAND ""
  # The sub-build tracks its own sources; let it look at them on every build.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${_kolvar_windows_binaries})
