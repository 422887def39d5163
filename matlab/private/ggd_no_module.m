function ggd_no_module(caller, module)
% GGD_NO_MODULE  The error raised when a compiled module is not on the path.
%   ggd_no_module(CALLER, MODULE) raises CALLER:NoModule, saying that MODULE
%   (kolvar, wkolvar or ggdcore) must be built or installed: the one wording
%   of this error for every function of the toolbox.
error([caller ':NoModule'], ['%s: the compiled module %s is not on the path; ' ...
      'build it with build_kolvar or install the package.'], caller, module);
end
