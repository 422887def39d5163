function [cls, x, censoring, freq, delta] = ggd_observations(fname, fitting, x, args)
% GGD_OBSERVATIONS  The observations of ggdfit and ggdlike, checked and converted for ggdcore.
%   [cls, x, censoring, freq, delta] = ggd_observations(FNAME, FITTING, X, ARGS)
%
%   ARGS holds what follows x (ggdlike) or alpha (ggdfit) in the call: up to
%   two positional arguments, censoring and freq, then the name-value pair
%   'Resolution', delta; the pairs begin at the first text argument.  FNAME
%   names the caller in the messages and identifiers.  FITTING: x must also be
%   non-empty and finite.
%
%   Results: x a double column (from any real numeric, logical or sparse
%   array); censoring [] or a double 0/1 column, [] too when nothing is
%   censored; freq [] or a double column; delta the grid step, 0 for exact
%   values; cls 'single' when x is single, 'double' otherwise.  A failed
%   allocation in the checks or conversions is FNAME:NoMemory.
try
  [cls, x, censoring, freq, delta] = observations(fname, fitting, x, args);
catch err
  ggd_no_memory(fname, err);
  rethrow(err);
end
end

function [cls, x, censoring, freq, delta] = observations(fname, fitting, x, args)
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
if fitting && isempty(x)
  error([fname ':BadX'], '%s: x is empty; give the observations to fit.', fname);
end
if fitting && ~all(isfinite(x(:)))
  error([fname ':BadX'], '%s: x holds NaN or Inf; leave them out, e.g. %s(x(isfinite(x))).', ...
        fname, fname);
end
cls = class(x);
if ~strcmp(cls, 'single')
  cls = 'double';
end

if isempty(censoring)
  censoring = [];
else
  if ~(isnumeric(censoring) || islogical(censoring)) || ~isreal(censoring) ...
     || ~isequal(size(censoring), size(x))
    error([fname ':BadCensoring'], ['%s: censoring must be a logical or 0/1 array ' ...
          'of the size of x, true where the true value lies at or beyond x, away ' ...
          'from 0.'], fname);
  end
  if ~all(censoring(:) == 0 | censoring(:) == 1)
    error([fname ':BadCensoring'], ['%s: censoring must hold only 0 and 1 (or false ' ...
          'and true); frequencies go into the next argument, freq.'], fname);
  end
  censoring = double(full(censoring(:)));
  % All observations exact: the plain fit, whose results are kolvar's.
  if ~any(censoring)
    censoring = [];
  end
end
if isempty(freq)
  freq = [];
else
  if ~(isnumeric(freq) || islogical(freq)) || ~isreal(freq) || numel(freq) ~= numel(x) ...
     || ~all(freq(:) >= 0 & freq(:) < Inf)
    error([fname ':BadFreq'], ['%s: freq must be finite and non-negative, one element ' ...
          'per element of x.'], fname);
  end
  freq = double(full(freq(:)));
end
delta = resolution(fname, args(named:end));
x = double(full(x(:)));
end

function delta = resolution(fname, pairs)
% The grid step from the name-value pairs, 0 for none; the last pair counts.
delta = 0;
for k = 1:2:numel(pairs)
  if ~ischar(pairs{k}) || ~strcmpi(pairs{k}, 'Resolution')
    name = '';
    if ischar(pairs{k})
      name = [' ''' pairs{k} ''''];
    end
    error([fname ':BadOption'], '%s: unknown option%s; the one option is ''Resolution''.', ...
          fname, name);
  end
  if k == numel(pairs)
    error([fname ':BadOption'], '%s: ''Resolution'' needs a value, the step delta of the grid.', ...
          fname);
  end
  delta = pairs{k + 1};
  if ~((isnumeric(delta) || islogical(delta)) && isreal(delta) && isscalar(delta) ...
       && delta > 0 && delta < Inf)
    error([fname ':BadResolution'], ['%s: the resolution delta must be a positive finite ' ...
          'number, the step of the grid (1 for integers).'], fname);
  end
  delta = double(full(delta));
end
end
