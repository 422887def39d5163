function [cls, sz] = ggd_common_size(fname, names, varargin)
% GGD_COMMON_SIZE  Arguments of a ggd function checked for their type and size.
%   [cls, sz] = ggd_common_size(FNAME, NAMES, A, B, ...)
%
%   Each argument must be a real numeric or logical array, and the non-scalar
%   ones must all have one size; scalars stand for every element and are not
%   expanded (the module ggdcore takes them as they are).  sz is that size,
%   [1 1] when every argument is a scalar.  cls is 'single' when any argument
%   is single and 'double' otherwise: the class of the result, as in the
%   host's statistics functions.  FNAME names the calling function and NAMES
%   (a cell of names) its arguments, for the errors FNAME:BadNAME (x gives
%   FNAME:BadX) and FNAME:SizeMismatch.
cls = 'double';
sz = [1 1];
sized = 0;
for k = 1:numel(varargin)
  v = varargin{k};
  name = names{k};
  if ~(isnumeric(v) || islogical(v)) || ~isreal(v)
    error([fname ':Bad' upper(name(1)) name(2:end)], ...
          '%s: %s must be a real numeric array, not %s; pass real numbers.', ...
          fname, name, ggd_kind(v));
  end
  if isa(v, 'single')
    cls = 'single';
  end
  if ~isscalar(v)
    if sized == 0
      sized = k;
      sz = size(v);
    elseif ~isequal(size(v), sz)
      error([fname ':SizeMismatch'], ['%s: %s is %s but %s is %s; the non-scalar ' ...
            'arguments must have one size (a scalar stands for every element).'], ...
            fname, names{sized}, ggd_dims(sz), name, ggd_dims(size(v)));
    end
  end
end
end

function text = ggd_kind(v)
% What v is, for a message: 'a complex double array', 'a char array', ...
if isnumeric(v) && ~isreal(v)
  text = ['a complex ' class(v) ' array'];
elseif isa(v, 'function_handle')
  text = 'a function handle';
else
  text = ['a ' class(v) ' array'];
end
end
