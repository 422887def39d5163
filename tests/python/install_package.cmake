# Makes a fresh virtual environment VENV with PYTHON (seeing the system's packages:
# numpy, pybind11, pytest from Debian) and installs the package in SOURCE into it with
# pip, offline.  pip builds in SOURCE/build, which git ignores.
foreach(var PYTHON VENV SOURCE)
  if(NOT ${var})
    message(FATAL_ERROR "install_package.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT EXISTS "${PYTHON}")
  message(FATAL_ERROR "${PYTHON} not found (Debian packages python3, python3-venv)")
endif()

file(REMOVE_RECURSE "${VENV}")
execute_process(COMMAND "${PYTHON}" -m venv --system-site-packages "${VENV}"
                RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "${PYTHON} -m venv failed (Debian package python3-venv)")
endif()
execute_process(COMMAND "${VENV}/bin/python" -m pip install --no-index --no-build-isolation
                        --no-cache-dir --disable-pip-version-check "${SOURCE}"
                RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "pip install ${SOURCE} failed")
endif()
