function y = ggd_elementwise(fname, op, a, R, beta, b)
% GGD_ELEMENTWISE  y = ggdcore(op, a, R, beta) for any arguments FNAME accepts.
%   The body of ggdpdf (op 1), ggdcdf (ops 2 and 3) and ggdinv (op 4, where a
%   is p); with b, of ggdprob (op 11: y = ggdcore(11, a, b, R, beta)).  The
%   module takes real double arrays and shapes the result like the first
%   non-scalar point argument when R and beta are scalars: such a call (of 2-D
%   points of one size where two are not scalars) goes straight to it.  Any
%   other call (single or integer arguments, arrays of parameters, N-d arrays,
%   bad arguments, a missing module) goes the long way: the arguments are
%   checked (ggd_common_size, with FNAME for the messages) and converted to
%   full double arrays, and the result has their common size and is single
%   when any of them is.
if nargin < 6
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
  points = {a};
else
  if isscalar(R) && isscalar(beta) && ndims(a) == 2 && ndims(b) == 2 && ...
      (isscalar(a) || isscalar(b) || isequal(size(a), size(b)))
    try
      y = ggdcore(op, a, b, R, beta);
      return
    catch
    end
  end
  names = {'a', 'b', 'R', 'beta'};
  points = {a, b};
end
[cls, sz] = ggd_common_size(fname, names, points{:}, R, beta);
try
  args = cellfun(@(v) full(double(v)), [points, {R, beta}], 'UniformOutput', false);
  y = ggdcore(op, args{:});
  y = cast(reshape(y, sz), cls);
catch err
  ggd_module_failure(fname, err);
end
end
