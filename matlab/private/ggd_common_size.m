function [cls, sz] = ggd_common_size(fname, names, varargin)
% GGD_COMMON_SIZE  Arguments of a ggd function checked for their type and size.
%   [cls, sz] = ggd_common_size(FNAME, NAMES, A, B, ...)
%
%   Each argument must be a real numeric or logical array, and the non-scalar
%   ones must all have one size, which the module's core decides (ggdcore op
%   10); scalars stand for every element and are not expanded (the module
%   ggdcore takes them as they are).  sz is that size,
%   [1 1] when every argument is a scalar.  cls is 'single' when any argument
%   is single and 'double' otherwise: the class of the result, as in the
%   host's statistics functions.  FNAME names the calling function and NAMES
%   (a cell of names) its arguments, for the errors FNAME:BadNAME (x gives
%   FNAME:BadX) and FNAME:SizeMismatch.
cls = 'double';
sizes = cell(1, numel(varargin));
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
  sizes{k} = size(v);
end
% the module's core decides whether the sizes go together
try
  verdict = ggdcore(10, sizes{:});
catch err
  ggd_module_failure(fname, err);
end
if verdict(1) ~= 0
  [mnemonic, text] = ggdcore(9, 0, verdict(1), []);
  k = verdict(2);
  others = setdiff(1:numel(sizes), k);
  list = strjoin(cellfun(@(j) sprintf('%s %s', names{j}, ggd_dims(sizes{j})), ...
                         num2cell(others), 'UniformOutput', false), ', ');
  error([fname ':' char(mnemonic)], '%s: %s is %s against %s; %s.', fname, names{k}, ...
        ggd_dims(sizes{k}), list, char(text));
end
sz = [1 1];
first = find(cellfun(@(d) prod(d) ~= 1, sizes), 1);
if ~isempty(first)
  sz = sizes{first};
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
