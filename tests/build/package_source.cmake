# kolvar_package_source(ROOT WORK_DIR TARBALL SRC): writes the Octave package with
# scripts/octave-package.sh into WORK_DIR/dist and unpacks it into WORK_DIR/unpacked;
# TARBALL gets the tarball's path (the script's last line), SRC the package's src/.
function(kolvar_package_source root work_dir tarball_var src_var)
  execute_process(COMMAND ${root}/scripts/octave-package.sh ${work_dir}/dist
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCH "[^\n]+\n?$" tarball "${out}")
  string(STRIP "${tarball}" tarball)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${tarball}")
    message(FATAL_ERROR "octave-package.sh failed (${rc}) or printed no tarball path last:\n"
                        "${out}\n${err}")
  endif()
  file(REMOVE_RECURSE ${work_dir}/unpacked)
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${work_dir}/unpacked)
  file(GLOB src ${work_dir}/unpacked/*/src)
  set(${tarball_var} ${tarball} PARENT_SCOPE)
  set(${src_var} ${src} PARENT_SCOPE)
endfunction()
