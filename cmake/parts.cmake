# The optional parts of the build, each a tri-state cache entry:
#   AUTO (the default)  built when its tools are found;
#   ON                  built, and the configuration fails when a tool is missing;
#   OFF                 left out.
# Each entry then holds ON or OFF as a normal variable for the rest of the
# configuration, and one status line says which parts are on and why.
#   KOLVAR_OCTAVE   the GNU Octave modules and their tests: mkoctfile and octave-cli
#                   (Debian octave, liboctave-dev)
#   KOLVAR_WINDOWS  the Windows DLLs, cross-built, and their tests under Wine:
#                   x86_64-w64-mingw32-g++ and wine (Debian mingw-w64, wine)
#   KOLVAR_BENCH    the benchmark: Google Benchmark (Debian libbenchmark-dev)
#   KOLVAR_FUZZ     the libFuzzer targets, run as timed tests: clang++ with its
#                   libFuzzer runtime (Debian clang, libclang-rt-14-dev)
#   KOLVAR_PYTHON   the tests of the Python package, installed into a virtual
#                   environment: Debian's /usr/bin/python3 with venv, setuptools,
#                   pybind11, numpy, pytest and scipy (Debian python3-venv,
#                   python3-pybind11, python3-numpy, python3-pytest, python3-scipy,
#                   python3-dev)

find_program(KOLVAR_MKOCTFILE mkoctfile)
find_program(KOLVAR_OCTAVE_CLI octave-cli)
find_program(KOLVAR_MINGW_CXX NAMES x86_64-w64-mingw32-g++)
# The bare loader first: the "wine" wrapper script adds notes of its own to the output.
find_program(KOLVAR_WINE NAMES wine64 wine HINTS /usr/lib/wine)
find_package(benchmark QUIET)
find_program(KOLVAR_FUZZ_CXX NAMES clang++ clang++-14)
# Debian's own Python, not one that may come first on PATH.
find_program(KOLVAR_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)

set(_kolvar_fuzz_runtime "")
if(KOLVAR_FUZZ_CXX)
  execute_process(COMMAND ${KOLVAR_FUZZ_CXX} -print-runtime-dir
                  OUTPUT_VARIABLE _kolvar_rt_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  file(GLOB _kolvar_fuzz_runtime "${_kolvar_rt_dir}/libclang_rt.fuzzer-*.a"
                                 "${_kolvar_rt_dir}/libclang_rt.fuzzer.a")
endif()

# kolvar_part(VAR LABEL FOUND MISSING): decides VAR; FOUND is true when the tools are
# there, MISSING names what is not.
set(_kolvar_parts_on "")
set(_kolvar_parts_off "")
function(kolvar_part var label found missing)
  string(TOUPPER "${${var}}" value)
  if(value STREQUAL "AUTO")
    if(found)
      set(enabled ON)
      set(why "found")
    else()
      set(enabled OFF)
      set(why "${missing} not found")
    endif()
  elseif(value)
    if(NOT found)
      message(FATAL_ERROR "${var} is ON but ${missing} was not found: install it "
                          "(scripts/deps.sh), or configure with -D${var}=OFF or AUTO.")
    endif()
    set(enabled ON)
    set(why "asked for")
  else()
    set(enabled OFF)
    set(why "${var}=OFF")
  endif()
  set(${var} ${enabled} PARENT_SCOPE)
  if(enabled)
    set(_kolvar_parts_on "${_kolvar_parts_on}, ${label} (${why})" PARENT_SCOPE)
  else()
    set(_kolvar_parts_off "${_kolvar_parts_off}, ${label} (${why})" PARENT_SCOPE)
  endif()
endfunction()

foreach(part OCTAVE WINDOWS BENCH FUZZ PYTHON)
  set(KOLVAR_${part} AUTO CACHE STRING "ON, OFF or AUTO (built when its tools are found)")
  set_property(CACHE KOLVAR_${part} PROPERTY STRINGS AUTO ON OFF)
endforeach()
set(_kolvar_have_octave FALSE)
if(KOLVAR_MKOCTFILE AND KOLVAR_OCTAVE_CLI)
  set(_kolvar_have_octave TRUE)
endif()
set(_kolvar_have_windows FALSE)
if(KOLVAR_MINGW_CXX AND KOLVAR_WINE)
  set(_kolvar_have_windows TRUE)
endif()
set(_kolvar_have_fuzz FALSE)
if(KOLVAR_FUZZ_CXX AND _kolvar_fuzz_runtime)
  set(_kolvar_have_fuzz TRUE)
endif()
set(_kolvar_have_python FALSE)
if(KOLVAR_PYTHON3)
  execute_process(COMMAND ${KOLVAR_PYTHON3} -c "import venv, setuptools, pybind11, numpy, pytest, scipy"
                  RESULT_VARIABLE _kolvar_python_rc OUTPUT_QUIET ERROR_QUIET)
  if(_kolvar_python_rc EQUAL 0)
    set(_kolvar_have_python TRUE)
  endif()
endif()
kolvar_part(KOLVAR_OCTAVE "Octave" "${_kolvar_have_octave}" "mkoctfile or octave-cli")
kolvar_part(KOLVAR_WINDOWS "Windows" "${_kolvar_have_windows}" "x86_64-w64-mingw32-g++ or wine")
kolvar_part(KOLVAR_BENCH "benchmark" "${benchmark_FOUND}" "Google Benchmark")
kolvar_part(KOLVAR_FUZZ "fuzz" "${_kolvar_have_fuzz}" "clang++ with libFuzzer")
kolvar_part(KOLVAR_PYTHON "Python" "${_kolvar_have_python}"
            "/usr/bin/python3 with venv, setuptools, pybind11, numpy, pytest and scipy")

string(REGEX REPLACE "^, " "" _kolvar_parts_on "${_kolvar_parts_on}")
string(REGEX REPLACE "^, " "" _kolvar_parts_off "${_kolvar_parts_off}")
if(NOT _kolvar_parts_on)
  set(_kolvar_parts_on "none")
endif()
if(NOT _kolvar_parts_off)
  set(_kolvar_parts_off "none")
endif()
message(STATUS "kolvar parts on: ${_kolvar_parts_on}; off: ${_kolvar_parts_off}")
