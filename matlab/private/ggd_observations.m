function [cls, x, censoring, freq, delta] = ggd_observations(fname, x, args)
% GGD_OBSERVATIONS  The observations of ggdfit and ggdlike, checked and converted for ggdcore.
%   [cls, x, censoring, freq, delta] = ggd_observations(FNAME, X, ARGS)
%
%   ARGS holds what follows x (ggdlike) or alpha (ggdfit) in the call: up to
%   two positional arguments, censoring and freq, then the name-value pair
%   'Resolution', delta; the pairs begin at the first text argument.  FNAME
%   names the caller in the messages and identifiers.  The values are for
%   the module's core to judge (ggd_refuse words its refusals).
%
%   Results: x, censoring and freq full double arrays of their own shapes
%   (from any real numeric, logical or sparse array), censoring and freq []
%   where absent; delta the grid step, [] for exact values; cls 'single' when
%   x is single, 'double' otherwise.  A failed allocation in the conversions
%   is FNAME:NoMemory.
try
  [cls, x, censoring, freq, delta] = observations(fname, x, args);
catch err
  ggd_no_memory(fname, err);
  rethrow(err);
end
end

function [cls, x, censoring, freq, delta] = observations(fname, x, args)
named = find(cellfun(@ischar, args), 1);
if isempty(named)
  named = numel(args) + 1;
end
if named > 3
  error([fname ':TooManyInputs'], ['%s: too many arguments before the option ' ...
        '''Resolution''; help %s shows the calls.'], fname, fname);
end
positional = [args(1:named - 1), {[], []}];
[censoring, freq] = deal(positional{1:2});

if ~(isnumeric(x) || islogical(x))
  error([fname ':BadX'], '%s: x must be a real numeric or logical array.', fname);
end
if ~isreal(x)
  error([fname ':BadX'], ['%s: x is complex; take its real and imaginary parts, ' ...
        'real(x) and imag(x), separately or together as [real(x(:)); imag(x(:))].'], fname);
end
cls = class(x);
if ~strcmp(cls, 'single')
  cls = 'double';
end
censoring = converted(fname, 'BadCensoring', 'censoring', censoring);
freq = converted(fname, 'BadFreq', 'freq', freq);
delta = resolution(fname, args(named:end));
x = double(full(x));
end

function v = converted(fname, id, name, v)
% An optional array as a full double array of its own shape, [] for none; the core
% judges its values and its shape against x's.
if isempty(v)
  v = [];
  return
end
if ~(isnumeric(v) || islogical(v)) || ~isreal(v)
  error([fname ':' id], '%s: %s must be a real numeric or logical array.', fname, name);
end
v = double(full(v));
end

function delta = resolution(fname, pairs)
% The grid step from the name-value pairs, [] for none; the last pair counts.
delta = [];
for k = 1:2:numel(pairs)
  if ~ischar(pairs{k}) || ~strcmpi(pairs{k}, 'Resolution')
    name = '';
    if ischar(pairs{k})
      name = [' ''' pairs{k} ''''];
    end
    error([fname ':BadOption'], '%s: unknown option%s; help %s lists the options.', ...
          fname, name, fname);
  end
  if k == numel(pairs)
    error([fname ':BadOption'], '%s: ''Resolution'' needs a value, the step delta of the grid.', ...
          fname);
  end
  delta = pairs{k + 1};
  if ~((isnumeric(delta) || islogical(delta)) && isreal(delta) && isscalar(delta))
    error([fname ':BadResolution'], '%s: the resolution delta must be a real number.', fname);
  end
  delta = double(full(delta));
end
end
