function ggd_module_failure(fname, err)
% GGD_MODULE_FAILURE  The error of FNAME when its call of ggdcore failed.
%   ggd_module_failure(FNAME, ERR) for the error ERR that the call raised,
%   after FNAME has checked its arguments: the module missing from the path
%   gives the error of ggd_no_module; a failed allocation FNAME:NoMemory; any
%   other failure, a fault, FNAME:ModuleFailed with the module's message.
if exist('ggdcore') ~= 3
  ggd_no_module(fname, 'ggdcore');
end
if ggd_out_of_memory(err)
  error([fname ':NoMemory'], ...
        '%s: not enough memory for the result; pass fewer elements.', fname);
end
error([fname ':ModuleFailed'], '%s: the module ggdcore failed (%s); please report this.', ...
      fname, err.message);
end
