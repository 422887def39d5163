function ggd_module_failure(fname, err)
% GGD_MODULE_FAILURE  The error of FNAME when its call of ggdcore failed.
%   ggd_module_failure(FNAME, ERR) for the error ERR that the call raised,
%   after FNAME has checked its arguments: the module missing from the path
%   gives the error of ggd_no_module; a failed allocation, of the host's or of
%   the module's, FNAME:NoMemory; any other failure, a fault,
%   FNAME:ModuleFailed with the module's message.
if exist('ggdcore') ~= 3
  ggd_no_module(fname, 'ggdcore');
end
ggd_no_memory(fname, err);
error([fname ':ModuleFailed'], '%s: the module ggdcore failed (%s); please report this.', ...
      fname, err.message);
end
