function varargout = ggd_common_size(fname, names, varargin)
% GGD_COMMON_SIZE  Arguments of a ggd function checked and brought to one size.
%   [cls, A, B, ...] = ggd_common_size(FNAME, NAMES, A, B, ...)
%
%   Each argument must be a real numeric or logical array.  Scalars expand to
%   the size of the non-scalar arguments, which must all have the same size.
%   The arguments come back as double arrays of that size; cls is 'single'
%   when any argument was single (the class of the result, as in the host's
%   statistics functions) and 'double' otherwise.  FNAME names the calling
%   function and NAMES its arguments in the error messages.
sz = [1 1];
sized = false;
cls = 'double';
for k = 1:numel(varargin)
  v = varargin{k};
  if ~(isnumeric(v) || islogical(v)) || ~isreal(v)
    error('%s: %s must be real numeric arrays.', fname, names);
  end
  if isa(v, 'single')
    cls = 'single';
  end
  if ~isscalar(v)
    if ~sized
      sz = size(v);
      sized = true;
    elseif ~isequal(size(v), sz)
      error('%s: %s must be of common size or scalars.', fname, names);
    end
  end
end
varargout = cell(1, numel(varargin) + 1);
varargout{1} = cls;
for k = 1:numel(varargin)
  v = full(double(varargin{k}));
  if isscalar(v) && sized
    v = repmat(v, sz);
  end
  varargout{k + 1} = v;
end
end
