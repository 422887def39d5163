% ggdfit and ggdlike answer every call they refuse with an error of their own: a
% message that begins with the function's name, and an identifier NAME:Mnemonic.
% No message of the host (an undefined variable, a matrix of NaN handed to eig,
% the module's own words) may come through.  First a table of calls that once
% let one through or that state a rule; then every argument slot of both
% functions filled in turn with values of every kind, each call either refused
% in those terms or answered with results of the right size and class, within
% seconds.
[~, ~, root] = tool_paths();
addpath(fullfile(root, 'matlab'));
addpath(module_dir());   % the modules before the help files of matlab/
warning('off', 'ggdfit:cap');
warning('off', 'ggdfit:zeros');

randn('state', 41); rand('state', 41);
x = randn(50, 1);
n = numel(x);

% function, identifier expected, call
refused = {
  'ggdfit',  'Usage',         @() ggdfit()
  'ggdfit',  'TooManyInputs', @() ggdfit(x, 0.05, [], [], 1)
  'ggdfit',  'BadX',          @() ggdfit('abc')
  'ggdfit',  'BadX',          @() ggdfit([])
  'ggdfit',  'BadX',          @() ggdfit([1 NaN])
  'ggdfit',  'BadX',          @() ggdfit(x + 1i)
  'ggdfit',  'BadAlpha',      @() ggdfit(x, 0)
  'ggdfit',  'BadAlpha',      @() ggdfit(x, 1)
  'ggdfit',  'BadAlpha',      @() ggdfit(x, [0.1 0.2])
  'ggdfit',  'BadCensoring',  @() ggdfit(x, [], true(n + 1, 1))
  'ggdfit',  'BadCensoring',  @() ggdfit(x, [], true(1, n))
  'ggdfit',  'BadCensoring',  @() ggdfit(x, [], 2 * ones(n, 1))
  'ggdfit',  'BadFreq',       @() ggdfit(x, [], [], Inf(n, 1))
  'ggdfit',  'BadFreq',       @() ggdfit(x, [], [], -ones(n, 1))
  'ggdfit',  'BadFreq',       @() ggdfit(x, [], [], ones(n - 1, 1))
  'ggdfit',  'BadOption',     @() ggdfit(x, 'resolution')
  'ggdfit',  'BadOption',     @() ggdfit(x, 'Precision', 1)
  'ggdfit',  'BadResolution', @() ggdfit(x, 'Resolution', 0)
  'ggdfit',  'BadResolution', @() ggdfit(x, 'Resolution', Inf)
  'ggdfit',  'BadResolution', @() ggdfit(x, 'Resolution', [1 2])
  'ggdfit',  'NothingToFit',  @() ggdfit(zeros(50, 1))
  'ggdfit',  'BadFreq',       @() ggdfit(x, [], [], zeros(n, 1))
  'ggdfit',  'NothingToFit',  @() ggdfit(x / 1e3, 'Resolution', 1)
  'ggdlike', 'Usage',         @() ggdlike()
  'ggdlike', 'Usage',         @() ggdlike([2 0.5])
  'ggdlike', 'TooManyInputs', @() ggdlike([2 0.5], x, [], [], 1)
  'ggdlike', 'BadParams',     @() ggdlike(2, x)
  'ggdlike', 'BadParams',     @() ggdlike([2 0.5] + 1i, x)
  'ggdlike', 'BadX',          @() ggdlike([2 0.5], {x})
  'ggdlike', 'BadCensoring',  @() ggdlike([2 0.5], x, ones(n, 1) / 2)
  'ggdlike', 'BadFreq',       @() ggdlike([2 0.5], x, [], Inf(n, 1))
  'ggdlike', 'BadOption',     @() ggdlike([2 0.5], x, 'Resolution')
  'ggdlike', 'BadResolution', @() ggdlike([2 0.5], x, 'Resolution', -1)
};

% Calls that once raised a message of the host or ran for days, and must now
% return: function, call
accepted = {
  'ggdfit',  @() ggdfit(sparse(x))
  'ggdfit',  @() ggdfit(x, 'Resolution', 1e-300)
  'ggdfit',  @() ggdfit(x, [], [], 1e308 * ones(n, 1))
  'ggdfit',  @() ggdfit(x, 1e-320)
  'ggdfit',  @() ggdfit([0 0 1 2 -3 0.5])
  'ggdlike', @() ggdlike([1e-12 1], [0.5 2])
  'ggdlike', @() ggdlike([2 0.5], sparse(x), sparse(x > 1), sparse(ones(n, 1)))
};

limit = 10;   % seconds for any one call
problems = {};
for k = 1:size(refused, 1)
  [fname, id, call] = refused{k, :};
  p = refusal_problem_of(fname, call, limit);
  if isempty(p)
    p = 'accepted';
  elseif strcmp(p{1}, [fname ':' id])
    p = '';
  else
    p = sprintf('[%s] %s, expected the identifier %s:%s', p{1}, p{2}, fname, id);
  end
  if ~isempty(p)
    problems{end + 1} = sprintf('%s: %s', func2str(call), p);
  end
end
for k = 1:size(accepted, 1)
  [fname, call] = accepted{k, :};
  p = refusal_problem_of(fname, call, limit);
  if ~isempty(p)
    problems{end + 1} = sprintf('%s: refused: [%s] %s', func2str(call), p{:});
  end
end

% Every slot with every kind of value.  Each function with its valid arguments
% in order; the name-value pair counts as one slot, its value.
kinds = {[], {}, {1}, struct('a', 1), @sin, 'abc', true, int8(3), single(2), 1 + 2i, ...
         complex(1, 0), NaN, Inf, -Inf, -1, 0, 0.5, 1, 2, 5e-324, 1e308, sparse(2), ...
         ones(2, 2, 2), zeros(1, 0), [1 2], x, x > 1, -x, single(x), int16(round(10 * x)), ...
         sparse(x), x + 1i, [x; NaN], repmat(x, 1, 2)};
valid = {
  'ggdfit',  {x, 0.05, x > 1, ones(n, 1), 1e-3}
  'ggdlike', {[2 0.5], x, x > 1, ones(n, 1), 1e-3}
};
for v = 1:size(valid, 1)
  [fname, args] = valid{v, :};
  f = str2func(fname);
  for slot = 1:numel(args)
    for k = 1:numel(kinds)
      a = args;
      a{slot} = kinds{k};
      call = @() f(a{1:4}, 'Resolution', a{5});
      p = refusal_problem_of(fname, call, limit);
      if ~isempty(p) && ~isempty(p{1})
        if isempty(regexp(p{1}, ['^' fname ':[A-Z][A-Za-z]+$'], 'once'))
          problems{end + 1} = sprintf('%s, slot %d, kind %d: [%s] %s', fname, slot, k, p{:});
        end
      elseif ~isempty(p)
        problems{end + 1} = sprintf('%s, slot %d, kind %d: %s', fname, slot, k, p{2});
      end
    end
  end
end
report_problems('fit_errors_test', problems);
