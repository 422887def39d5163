function tf = ggd_out_of_memory(err)
% GGD_OUT_OF_MEMORY  True when the error ERR is a failed allocation of the host:
%   Octave's bad-alloc (also raised for a dimension beyond its index type) or
%   MATLAB's out-of-memory and array-size-limit errors.
tf = any(strcmp(err.identifier, {'Octave:bad-alloc', 'MATLAB:nomem', ...
                                'MATLAB:array:SizeLimitExceeded'}));
end
