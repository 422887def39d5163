% The modules' results do not depend on Octave's floating-point state: with
% flush-to-zero, denormals-are-zero or a directed rounding set by another module
% (fp_state.mex, tests/build/fp_state_module.cpp, from the folder KOLVAR_FP_STATE_DIR),
% kolvar, wkolvar and ggdcore (the kernels, the likelihood, the fit and the draws) give
% the bits they give in the default state, and the state is as it was after each call.
% The modules come from KOLVAR_OCTAVE_DIR.
addpath(getenv('KOLVAR_OCTAVE_DIR'));
addpath(getenv('KOLVAR_FP_STATE_DIR'));
masks = 8064;   % MXCSR 0x1F80: every exception masked, round to nearest
flush = 32832;  % flush-to-zero 0x8000 and denormals-are-zero 0x0040
states = {'flush-to-zero',                masks + 32768
          'denormals-are-zero',           masks + 64
          'downward',                     masks + 8192
          'upward',                       masks + 16384
          'toward zero, FTZ and DAZ',     masks + 24576 + flush};
x = [3e-310, -1e-309, 2e-308, -5e-309, 1e-310, 4e-309];   % subnormal samples
y = [0.3, -1.7, 0.02, -0.05, 1.1, 0.4, -6.5, 0.09, 3.1, -0.6, 0.2, -0.01];
g = [1, 2, 0.5, 1, 3, 1, 2, 1, 0.25, 1, 1.5, 1];
% name, module, arguments, number of results
calls = {'kolvar subnormal',  'kolvar',  {x},                        2
         'kolvar',            'kolvar',  {y},                        2
         'wkolvar subnormal', 'wkolvar', {x, g(1:6)},                2
         'wkolvar',           'wkolvar', {y, g},                     2
         'ggdcore cdf',       'ggdcore', {2, y, 1.3, 0.8},           1
         'ggdcore quantile',  'ggdcore', {4, [0.01 0.3 0.9], 1.3, 0.8}, 1
         'ggdcore fit subnormal', 'ggdcore', {6, x, [], [], 0, 0.05}, 5
         'ggdcore fit',       'ggdcore', {6, y, [], g, 0, 0.05},     5
         'ggdcore nll',       'ggdcore', {5, [1.3 0.8], y, [], g, 0}, 3
         'ggdcore draws',     'seeded_draws', {0.7, 1, 500, 1},      2};

function varargout = seeded_draws(varargin)
  % ggdcore's draws (op 7) from the same states of rand and randn each time
  randn('state', 7);
  rand('state', 7);
  [varargout{1:nargout}] = ggdcore(7, varargin{:});
end

function b = bits_of(module, args, count)
  out = cell(1, count);
  [out{:}] = feval(module, args{:});
  values = cellfun(@(v) double(v(:))', out, 'UniformOutput', false);
  b = typecast([values{:}], 'uint64');
end

expected = cell(size(calls, 1), 1);
for c = 1:size(calls, 1)
  expected{c} = bits_of(calls{c, 2:4});
end
problems = {};
for s = 1:size(states, 1)
  state = states{s, 2};
  original = fp_state(state);
  if ((realmin / 4) * 2 == 0) ~= (bitand(state, flush) ~= 0)
    problems{end + 1} = sprintf('%s: the state is not in force', states{s, 1});
  end
  got = cell(size(calls, 1), 1);
  changed = {};
  for c = 1:size(calls, 1)
    got{c} = bits_of(calls{c, 2:4});
    % The control bits as set; the flags (0x3F) are raised by Octave's own arithmetic.
    if bitand(fp_state(state), 65472) ~= state
      changed{end + 1} = calls{c, 1};
    end
  end
  fp_state(original);
  for c = 1:size(calls, 1)
    if ~isequal(got{c}, expected{c})
      problems{end + 1} = sprintf('%s: %s gives other bits', states{s, 1}, calls{c, 1});
    end
  end
  if ~isempty(changed)
    problems{end + 1} = sprintf('%s: %s left the state changed', states{s, 1}, strjoin(changed, ', '));
  end
end
if ~isempty(problems)
  fprintf('%s\n', problems{:});
  error('fp_state_test: %d problem(s)', numel(problems));
end
fprintf('the same bits in %d floating-point states\n', size(states, 1));
