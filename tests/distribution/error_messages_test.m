% Every refused call of a distribution function raises an error whose message
% begins with the name of the function that was called and whose identifier is
% NAME:Mnemonic: bad types, sizes, tails and dimensions, too few arguments
% (which show the usage lines of the help), and, with matlab/ alone on the path,
% the missing module.  No host message (of rand, gammainc, indexing, memory)
% may come through.
%
% Usage: octave-cli error_messages_test.m MATLAB_DIR (with the modules on the path).
1;

function problems = scan(problems, calls)
% Runs each call {name, arguments, identifier expected (or '' for any of the
% form name:Mnemonic)} and records what is wrong with its error.
for k = 1:size(calls, 1)
  [name, args, expected] = calls{k, :};
  what = sprintf('%s(%s)', name, strjoin(cellfun(@(a) strtrim(disp(a)), args, ...
                 'UniformOutput', false), ', '));
  what = regexprep(what, '\s+', ' ');
  try
    feval(name, args{:});
    problems{end + 1} = sprintf('%s: no error', what);
    continue
  catch err
  end
  if ~strncmp(err.message, [name ': '], numel(name) + 2)
    problems{end + 1} = sprintf('%s: message "%s" does not begin with "%s: "', ...
                                what, err.message, name);
  end
  if isempty(regexp(err.identifier, ['^' name ':[A-Z]\w+$'], 'once'))
    problems{end + 1} = sprintf('%s: identifier "%s"', what, err.identifier);
  elseif ~isempty(expected) && ~strcmp(err.identifier, expected)
    problems{end + 1} = sprintf('%s: identifier "%s", not "%s"', what, err.identifier, expected);
  end
end
end

args = argv();
if isempty(args)
  error('error_messages_test: give the folder matlab/ as the argument');
end
matlab_dir = args{1};
problems = {};

% Values that are no real numeric array.
odd = {1i, 'a', {1}, struct('a', 1), @sin};
calls = {};
for f = {'ggdpdf', 'ggdcdf', 'ggdinv'}
  name = f{1};
  first = 'BadX';
  if strcmp(name, 'ggdinv')
    first = 'BadP';
  end
  for j = 1:numel(odd)
    calls(end + 1, :) = {name, {odd{j}, 2, 1}, [name ':' first]};
    calls(end + 1, :) = {name, {0.5, odd{j}, 1}, [name ':BadR']};
    calls(end + 1, :) = {name, {0.5, 2, odd{j}}, [name ':BadBeta']};
  end
  calls(end + 1, :) = {name, {ones(2), ones(3), 1}, [name ':SizeMismatch']};
  calls(end + 1, :) = {name, {ones(2, 3), 1, ones(3, 2)}, [name ':SizeMismatch']};
  calls(end + 1, :) = {name, {}, [name ':Usage']};
  calls(end + 1, :) = {name, {0.5, 2}, [name ':Usage']};
end
for tail = {'up', 3, {'upper', 'lower'}, {'upper'}, {'lower'}, '', [], @sin}
  calls(end + 1, :) = {'ggdcdf', {1, 2, 1, tail{1}}, 'ggdcdf:BadTail'};
end
for j = 1:numel(odd)
  calls(end + 1, :) = {'ggdstat', {odd{j}, 1}, 'ggdstat:BadR'};
  calls(end + 1, :) = {'ggdstat', {1, odd{j}}, 'ggdstat:BadBeta'};
  calls(end + 1, :) = {'ggdrnd', {odd{j}, 1}, 'ggdrnd:BadR'};
  calls(end + 1, :) = {'ggdrnd', {1, odd{j}, 3}, 'ggdrnd:BadBeta'};
end
calls(end + 1, :) = {'ggdstat', {[1 2], [1 2 3]}, 'ggdstat:SizeMismatch'};
calls(end + 1, :) = {'ggdstat', {1}, 'ggdstat:Usage'};
% The dimensions of ggdrnd, among them the calls that once gave the host's
% messages ("invalid range", "out of memory or dimension too large", ...).
for dims = {{1e10}, {1:1000}, {@sin}, {2^31}, {-1}, {2.5, 1}, {[2 3], 1}, {NaN}, ...
            {Inf, 1}, {{2}}, {'a'}, {[]}, {1i, 2}, {int8(3), 2.5}, {2, [3; 4]}, ...
            {1e8, 1e8}, {0, 1e20}, {[1e10 1e10 1e10]}}
  calls(end + 1, :) = {'ggdrnd', [{2, 0.5}, dims{1}], ''};
end
calls(end + 1, :) = {'ggdrnd', {[1 2], 1, 3, 1}, 'ggdrnd:SizeMismatch'};
calls(end + 1, :) = {'ggdrnd', {[1 2], [1 2 3]}, 'ggdrnd:SizeMismatch'};
calls(end + 1, :) = {'ggdrnd', {1}, 'ggdrnd:Usage'};
% Extreme arguments that once reached the host's gammainc and indexing.
calls(end + 1, :) = {'ggdinv', {rand(5, 1), 1e12i, 0.5}, 'ggdinv:BadR'};
problems = scan(problems, calls);

% Calls that must not fail at all.
quiet = {
  'ggdinv', {rand(5, 1), 1e12, 0.5}
  'ggdinv', {1e-12, 1e300, [0.5 2 20]}
  'ggdrnd', {1e-309, 1}
  'ggdrnd', {2, 0.5, 0, 3}
  'ggdcdf', {1, 2, 1, 'Upper'}
  'ggdcdf', {1, 2, 1, 'lower'}
};
for k = 1:size(quiet, 1)
  try
    feval(quiet{k, 1}, quiet{k, 2}{:});
  catch err
    problems{end + 1} = sprintf('%s: "%s"', quiet{k, 1}, err.message);
  end
end

% The usage lines of the help in the message for too few arguments.
usage = {'ggdcdf', {1, 2}, {'p = ggdcdf(x, R, beta)', 'p = ggdcdf(x, R, beta, ''upper'')'}
         'ggdrnd', {1}, {'r = ggdrnd(R, beta)', 'r = ggdrnd(R, beta, [m n ...])'}};
for k = 1:size(usage, 1)
  try
    feval(usage{k, 1}, usage{k, 2}{:});
  catch err
    for j = 1:numel(usage{k, 3})
      if isempty(strfind(err.message, usage{k, 3}{j}))
        problems{end + 1} = sprintf('%s usage: "%s" lacks "%s"', usage{k, 1}, err.message, ...
                                    usage{k, 3}{j});
      end
    end
  end
end

% Without the module: matlab/ alone, the help-only ggdcore.m first on the path.
restore = path();
addpath(matlab_dir, '-begin');
nomodule = {};
for f = {'ggdpdf', 'ggdcdf', 'ggdinv'}
  nomodule(end + 1, :) = {f{1}, {0.5, 2, 1}, [f{1} ':NoModule']};
  nomodule(end + 1, :) = {f{1}, {single([0.5 0.2]), 2, [1 2]}, [f{1} ':NoModule']};
end
nomodule(end + 1, :) = {'ggdrnd', {0.5, 2, 3, 1}, 'ggdrnd:NoModule'};
nomodule(end + 1, :) = {'ggdrnd', {[0.5 -1], 2}, 'ggdrnd:NoModule'};
nomodule(end + 1, :) = {'ggdstat', {0.5, 2}, 'ggdstat:NoModule'};
nomodule(end + 1, :) = {'ggdprob', {0, 1, 2, 1}, 'ggdprob:NoModule'};
problems = scan(problems, nomodule);
path(restore);

if ~isempty(problems)
  printf('%s\n', problems{:});
  error('error_messages_test: %d problem(s)', numel(problems));
end
printf('error_messages_test: %d refused calls, %d quiet ones\n', ...
       size(calls, 1) + size(nomodule, 1), size(quiet, 1));
