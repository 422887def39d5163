function [rest, columns] = ggd_columns_option(rest)
% GGD_COLUMNS_OPTION  ggdfit's name-value pair 'Columns' taken out of its arguments.
%   [REST, COLUMNS] = ggd_columns_option(REST): REST holds what follows alpha,
%   the name-value pairs beginning at its first text argument; COLUMNS is the
%   value of the last pair 'Columns' (false where there is none: every element
%   in one fit), a logical or 0/1 scalar, and REST comes back without those pairs.
columns = false;
named = find(cellfun(@ischar, rest), 1);
if isempty(named)
  return
end
keep = true(size(rest));
for k = named:2:numel(rest)
  if ~(ischar(rest{k}) && strcmpi(rest{k}, 'Columns'))
    continue
  end
  if k == numel(rest)
    error('ggdfit:BadOption', 'ggdfit: ''Columns'' needs a value, true or false.');
  end
  v = rest{k + 1};
  if ~((islogical(v) || isnumeric(v)) && isscalar(v) && isreal(v) && (v == 0 || v == 1))
    error('ggdfit:BadOption', 'ggdfit: the value of ''Columns'' must be true or false.');
  end
  columns = logical(v);
  keep(k:k + 1) = false;
end
rest = rest(keep);
end
