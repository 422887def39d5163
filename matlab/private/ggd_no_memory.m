function ggd_no_memory(fname, err)
% GGD_NO_MEMORY  The error FNAME:NoMemory when the error ERR is a failed
%   allocation (ggd_out_of_memory); nothing otherwise.
if ggd_out_of_memory(err)
  error([fname ':NoMemory'], ['%s: not enough memory for the result or the working ' ...
        'arrays; pass fewer elements.'], fname);
end
end
