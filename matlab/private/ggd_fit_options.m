function [rest, options, given] = ggd_fit_options(fname, rest)
% GGD_FIT_OPTIONS  The name-value pairs 'Location', 'R' and 'Beta' taken out of the arguments.
%   [REST, OPTIONS, GIVEN] = ggd_fit_options(FNAME, REST): REST holds what follows
%   alpha, the pairs beginning at its first text argument.  OPTIONS = {loc, R, beta}
%   as ggdcore's ops 15 and 17 take them: loc 0 where absent and [] for 'fit', R and
%   beta [] where free; the last pair of a name counts.  GIVEN is true where any of
%   them was given.  REST comes back without those pairs.  The core judges the values.
options = {0, [], []};
given = false;
named = find(cellfun(@ischar, rest), 1);
if isempty(named)
  return
end
names = {'Location', 'R', 'Beta'};
keep = true(size(rest));
for k = named:2:numel(rest)
  if ~ischar(rest{k})
    continue
  end
  slot = find(strcmpi(rest{k}, names));
  if isempty(slot)
    continue
  end
  if k == numel(rest)
    error([fname ':BadOption'], '%s: ''%s'' needs a value.', fname, names{slot});
  end
  v = rest{k + 1};
  if slot == 1 && ischar(v) && strcmpi(v, 'fit')
    v = [];
  elseif ~((isnumeric(v) || islogical(v)) && isreal(v) && isscalar(v))
    what = 'a real number';
    if slot == 1
      what = 'a real number or ''fit''';
    end
    error([fname ':BadOption'], '%s: the value of ''%s'' must be %s.', fname, names{slot}, what);
  else
    v = double(full(v));
  end
  options{slot} = v;
  given = true;
  keep(k:k + 1) = false;
end
rest = rest(keep);
end
