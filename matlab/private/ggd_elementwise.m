function y = ggd_elementwise(fname, op, a, R, beta)
% GGD_ELEMENTWISE  y = ggdcore(op, a, R, beta) for any arguments FNAME accepts.
%   The body of ggdpdf (op 1), ggdcdf (ops 2 and 3) and ggdinv (op 4, where a
%   is p).  The module takes real double arrays and shapes the result like a
%   when R and beta are scalars: such a call goes straight to it.  Any other
%   call (single or integer arguments, arrays of parameters, N-d arrays, bad
%   arguments, a missing module) goes the long way: the arguments are checked
%   (ggd_common_size, with FNAME for the messages) and converted to full double
%   arrays, and the result has their common size and is single when any of
%   them is.
if isscalar(R) && isscalar(beta) && ndims(a) == 2
  try
    y = ggdcore(op, a, R, beta);
    return
  catch
  end
end
names = {'x', 'R', 'beta'};
if op == 4
  names{1} = 'p';
end
[cls, sz] = ggd_common_size(fname, names, a, R, beta);
try
  y = ggdcore(op, full(double(a)), full(double(R)), full(double(beta)));
  y = cast(reshape(y, sz), cls);
catch err
  ggd_module_failure(fname, err);
end
end
