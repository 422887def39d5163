# The host functions a module may call, for the checks of its dynamic symbols
# (check_module_symbols.cmake) and of its import table (check_pe_tables.cmake);
# gateways/windows/matlab.def, from which the Windows modules' import library is
# made, lists all thirteen, and the Windows test host exports exactly those.
# Every module takes its arguments and makes its results with the nine array
# functions; ggdcore, which draws from the host's randn and rand, also calls the
# host and takes working memory from it.
set(host_api_arrays mxGetM mxGetN mxIsNumeric mxIsComplex mxIsSparse mxIsDouble mxGetPr
                    mxCreateDoubleMatrix mexErrMsgTxt)
set(host_api_calls mxDestroyArray mxMalloc mxFree mexCallMATLAB)

# host_api_of(OUT FILE): the functions the module built as FILE (MODULE.mexa64,
# MODULE.dll) may call, by the module's name; all of them for any other name.
function(host_api_of out file)
  get_filename_component(module "${file}" NAME_WE)
  if(module STREQUAL "kolvar" OR module STREQUAL "wkolvar")
    set(${out} ${host_api_arrays} PARENT_SCOPE)
  else()
    set(${out} ${host_api_arrays} ${host_api_calls} PARENT_SCOPE)
  endif()
endfunction()
