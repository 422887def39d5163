function y = ggd_elementwise(fname, op, varargin)
% GGD_ELEMENTWISE  y = ggdcore(op, a, ..., R, beta) for any arguments FNAME accepts.
%   The body of ggdpdf (op 1, x), ggdcdf (ops 2 and 3, x), ggdinv (op 4, p)
%   and ggdprob (op 11, a and b); the last two arguments are R and beta.  The
%   module takes real double arrays and shapes the result like the first
%   non-scalar argument: a call of 2-D arrays of one size (or scalars) with
%   scalar R and beta goes straight to it.  Any other call (single or integer
%   arguments, arrays of parameters, N-d arrays, bad arguments, a missing
%   module) goes the long way: the arguments are checked (ggd_common_size,
%   with FNAME for the messages) and converted to full double arrays, and the
%   result has their common size and is single when any of them is.
switch op
  case 4
    names = {'p', 'R', 'beta'};
  case 11
    names = {'a', 'b', 'R', 'beta'};
  otherwise
    names = {'x', 'R', 'beta'};
end
if isscalar(varargin{end}) && isscalar(varargin{end - 1}) && direct(varargin(1:end - 2))
  try
    y = ggdcore(op, varargin{:});
    return
  catch
  end
end
[cls, sz] = ggd_common_size(fname, names, varargin{:});
try
  args = cellfun(@(v) full(double(v)), varargin, 'UniformOutput', false);
  y = ggdcore(op, args{:});
  y = cast(reshape(y, sz), cls);
catch err
  ggd_module_failure(fname, err);
end
end

function ok = direct(points)
% Whether the point arguments are 2-D and of one size where they are not scalars.
ok = true;
sz = [];
for k = 1:numel(points)
  v = points{k};
  if ndims(v) ~= 2
    ok = false;
    return
  end
  if ~isscalar(v)
    if isempty(sz)
      sz = size(v);
    elseif ~isequal(size(v), sz)
      ok = false;
      return
    end
  end
end
end
