% The module ggdcore loaded by Octave: the wrong calls and their messages, the
% shapes of the results, and a few right calls against the mpmath values of
% ggd_kernels_reference.inc (the same exact arguments, written in decimal).  The
% draws of op 7 are checked in draws_test.m.
d = getenv('KOLVAR_OCTAVE_DIR');
if isempty(d) || ~exist(fullfile(d, 'ggdcore.mex'), 'file')
  error('KOLVAR_OCTAVE_DIR does not name a folder holding ggdcore.mex: "%s"', d);
end
addpath(d);

op = 'ggdcore: the first argument must be an operation code 0 to 12 or 15 to 20.';
arity = 'ggdcore: wrong number of arguments for the operation.';
outputs = 'ggdcore: too many outputs for the operation.';
arrays = 'ggdcore: the arguments must be real double arrays.';
sizes = 'ggdcore: the non-scalar arguments must have the same number of elements.';
params = 'ggdcore: params must be a real double array [R beta].';
xvec = 'ggdcore: x must be a real double array.';
cens = 'ggdcore: censoring must be a real double array.';
freq = 'ggdcore: freq must be a real double array.';
delta = 'ggdcore: delta must be [] or a real double scalar.';
alpha = 'ggdcore: alpha must be a real double scalar.';
dims = 'ggdcore: m and n must be real double scalars holding whole numbers from 0 to 2^53.';
parameters = 'ggdcore: R and beta must be positive finite real double arrays of 1 or m*n elements.';
too_long = 'ggdcore: an argument has too many elements.';

x = [-1.5; 0.25; 2];
% label, results asked for, arguments, message
refused = {
  'no argument',            1, {},                                  op
  'op 13',                  1, {13},                                op
  'op 11 with three',       1, {11, 1, 2, 1},                       arity
  'op 12 with five',        1, {12, x, [], [], []},                 arity
  'op 12, five results',    5, {12, x, [], [], [], 0.05},           outputs
  'op 12, alpha [1 2]',     1, {12, x, [], [], [], [1 2]},          alpha
  'op 9, no facts',         1, {9, 0, 1},                           arity
  'op 1.5',                 1, {1.5},                               op
  'op as text',             1, {'1', 1, 1, 1},                      op
  'op single',              1, {single(1), 1, 1, 1},                op
  'op [1 2]',               1, {[1 2], 1, 1, 1},                    op
  'op 0 with an argument',  1, {0, 1},                              arity
  'op 1 with two',          1, {1, 1, 1},                           arity
  'op 5 with five',         1, {5, [1 1], x, [], []},               arity
  'op 7 with four',         1, {7, 1, 1, 3},                        arity
  'op 7 with six',          1, {7, 1, 1, 3, 1, 1},                  arity
  'op 1, two results',      2, {1, x, 1, 1},                        outputs
  'op 5, four results',     4, {5, [1 1], x, [], [], 0},            outputs
  'op 6, eight results',    8, {6, x, [], [], 0, 0.05},             outputs
  'op 7, three results',    3, {7, 1, 1, 3, 1},                     outputs
  'm negative',             1, {7, 1, 1, -1, 1},                    dims
  'm 2.5',                  1, {7, 1, 1, 2.5, 1},                   dims
  'n NaN',                  1, {7, 1, 1, 3, NaN},                   dims
  'n Inf',                  1, {7, 1, 1, 3, Inf},                   dims
  'm 2^53 + 2',             1, {7, 1, 1, 2^53 + 2, 1},              dims
  'm single',               1, {7, 1, 1, single(3), 1},             dims
  'n [1 1]',                1, {7, 1, 1, 3, [1 1]},                 dims
  'm*n 2^54',               1, {7, 1, 1, 2^53, 2},                  too_long
  'R of 2 for 3 draws',     1, {7, [1 2], 1, 3, 1},                 parameters
  'R 0',                    1, {7, 0, 1, 3, 1},                     parameters
  'beta Inf',               1, {7, 1, Inf, 3, 1},                   parameters
  'one R NaN',              1, {7, [1; NaN; 2], 1, 3, 1},           parameters
  'beta negative',          1, {7, 1, -2, 3, 1},                    parameters
  'R single',               1, {7, single(1), 1, 3, 1},             parameters
  'beta complex',           1, {7, 1, 1i, 3, 1},                    parameters
  'single x',               1, {1, single(x), 1, 1},                arrays
  'complex R',              1, {2, x, 1i, 1},                       arrays
  'sparse beta',            1, {3, x, 1, sparse(1)},                arrays
  'logical p',              1, {4, true, 1, 1},                     arrays
  'cell beta',              1, {1, x, 1, {1}},                      arrays
  'sizes 3 and 2',          1, {1, x, [1 2], 1},                    sizes
  'sizes 3 and 0',          1, {2, x, zeros(0, 1), 1},              sizes
  'op 8 with three',        1, {8, 1, 1, 1},                        arity
  'op 8, two results',      2, {8, 1, 1},                           outputs
  'op 8, R of 2, beta of 3', 1, {8, [1 2], x},                      sizes
  'op 8, single beta',      1, {8, 1, single(1)},                   arrays
  'params of 3',            1, {5, [1 1 1], x, [], [], 0},          params
  'params single',          1, {5, single([1 1]), x, [], [], 0},    params
  'x int8, fit',            1, {6, int8(x), [], [], 0, 0.05},       xvec
  'censoring logical',      1, {6, x, x > 0, [], 0, 0.05},          cens
  'freq logical',           1, {5, [1 1], x, [], x > 0, 0},         freq
  'delta of 2',             1, {6, x, [], [], [0 0], 0.05},         delta
  'alpha text',             1, {6, x, [], [], 0, 'a'},              alpha
};
problems = {};
for k = 1:size(refused, 1)
  [label, nout, args, message] = refused{k, :};
  got = '';
  try
    out = cell(1, nout);
    [out{:}] = ggdcore(args{:});
  catch err
    got = err.message;
  end
  % Octave puts the module's name in front of the text handed to mexErrMsgTxt.
  if isempty(got) || numel(got) < numel(message) || ...
     ~strcmp(got(end - numel(message) + 1:end), message)
    problems{end + 1} = sprintf('%s: got "%s", want "%s"', label, got, message);
  end
end

% Right calls.  Scalars stand for every element, the result is shaped like the
% first non-scalar argument; empty arrays give empty results.
check = @(ok, label) ok || error('ggdcore: %s', label);
check(isequal(ggdcore(0), [20 0.05]), 'fit constants');
check(isequal(size(ggdcore(1, zeros(2, 3), 2, 1)), [2 3]), 'shape of x');
check(isequal(size(ggdcore(2, 1, [1 2; 3 4], 1)), [2 2]), 'shape of R');
check(isequal(size(ggdcore(4, zeros(0, 3), 2, 1)), [0 3]), 'empty p');
check(isequal(size(ggdcore(3, 1, 2, 1)), [1 1]), 'all scalars');

% x R beta density F(x) 1-F(x)
kernel = [
  0.1701254279852589   1.3 7 1.2010644269775987     0.8100389526298074     0.1899610473701926
  -34.17076127850978   1.3 7 5.2526677180490314e-300 2.0003091648158722e-301 1.0
  -0.0001              100 1 0.5028532642501925     0.49994971467357496    0.500050285326425
];
% p R beta quantile
quantile = [
  0.8100389526298074   1.3 7 0.1701254279852589
  0.49994971467357496  100 1 -0.00010000000000003512
];
rel = @(got, want) max(abs(got(:) - want(:)) ./ abs(want(:)));
for f = 1:3
  y = ggdcore(f, kernel(:, 1)', kernel(:, 2)', kernel(:, 3)');
  check(isequal(size(y), [1 3]), 'row shape');
  check(rel(y, kernel(:, 3 + f)) < 1e-12, sprintf('op %d against mpmath', f));
end
check(rel(ggdcore(4, quantile(:, 1), quantile(:, 2), quantile(:, 3)), quantile(:, 4)) < 1e-12, ...
      'op 4 against mpmath');

% The likelihood and the fit: results of the documented shapes.
[nlogL, avar] = ggdcore(5, [2 1], x, [], [], 0);
check(isscalar(nlogL) && isequal(size(avar), [2 2]), 'shapes of op 5');
[phat, pci, status, nlogL, avar, counts, verdict] = ggdcore(6, x, [0; 0; 1], [1; 2; 1], [], 0.05);
check(isequal(size(phat), [1 2]) && isequal(size(pci), [2 2]) && isscalar(status) && ...
      isscalar(nlogL) && isequal(size(avar), [2 2]), 'shapes of op 6');
% the core's counts and verdicts: the kinds' frequencies; a rule with its element from 1
check(isequal(counts(1:3), [0 1 0]) && all(isnan(counts(4:5))) && isequal(verdict(1:4), [0 0 0 0]), ...
      'counts and verdict of op 6');
% the grid check: [rule index warning grid_warning off_count off_example]
[~, ~, ~, ~, ~, ~, verdict] = ggdcore(6, [1; 3; -5; 7], [], [], 2, 0.05);
check(verdict(4) == 6 && isequal(verdict(5:6), [4 1]), 'op 6: odd integers off the grid of step 2');
[mnemonic, text] = ggdcore(9, 1, verdict(4), [verdict(5) 2 verdict(6)]);
check(strcmp(char(mnemonic), 'offGrid') && strncmp(char(text), '4 observations are not whole', 28), ...
      'words of the grid warning');
check(isequal(ggdcore(18, 2, 0.5, 2, 0.5), 0), 'op 18: KL of one law');
[~, ~, ~, ~, ~, counts] = ggdcore(6, [0; 1; 2; 0], [0; 0; 0; 1], [2; 1; 1; 5], [], 0.05);
check(isequal(counts(1:3), [2 5 0]), 'exact zeros, not the censored one');
[~, ~, verdict] = ggdcore(5, [2 1], x, [0; 3; 0], [], []);
check(isequal(verdict, [5 2]), 'a bad mark, the second element');
[~, ~, ~, ~, ~, ~, verdict] = ggdcore(6, x, [0 0 0], [], [], 0.05);
check(verdict(1) == 4 && verdict(2) == 0, 'marks of another shape');
[mnemonic, text, slot] = ggdcore(9, 0, 5, []);
check(strcmp(char(mnemonic), 'BadCensoring') && slot == 2 && ...
      strncmp(char(text), 'censoring marks are 0 (exact) or 1', 34), 'words of a refusal');
[mnemonic, text] = ggdcore(9, 1, 2, [0.01 7]);
check(strcmp(char(mnemonic), 'zeros') && strncmp(char(text), '7 exact zeros drove R', 21), ...
      'words of a warning');
check(isequal(ggdcore(10, [2 3], [1 1], [2 3]), [0 0]), 'sizes that agree');
% op 12: op 6 on each column, the index within the column
m = [x, -2 * x, [0; 0; 0]];
marks = [0 0 1; 1 0 0; 0 0 0];
[phat, pci, counts, verdict] = ggdcore(12, m, marks, [], [], 0.05);
check(isequal(size(phat), [2 3]) && isequal(size(pci), [4 3]) && ...
      isequal(size(counts), [5 3]) && isequal(size(verdict), [3 3]), 'shapes of op 12');
for j = 1:2
  [p6, c6, ~, ~, ~, n6, v6] = ggdcore(6, m(:, j), marks(:, j), [], [], 0.05);
  check(isequal(phat(:, j), p6') && isequal(pci(:, j), c6(:)) && isequaln(counts(:, j), n6') && ...
        isequal(verdict(:, j), v6(1:3)'), sprintf('op 12, column %d, is op 6', j));
end
check(verdict(1, 3) == 12, 'op 12: the column of zeros has nothing to fit');
[~, ~, ~, verdict] = ggdcore(12, [1 2; NaN 3], [], [], [], 0.05);
check(isequal(verdict(1:2, :), [3 0; 2 0]), 'op 12: the element within its column');
[~, ~, ~, verdict] = ggdcore(12, m, [], [1 1 1], [], 0.05);
check(all(verdict(1, :) == 6), 'op 12: frequencies of another shape, every column');
check(isequal(ggdcore(10, [2 3], [1 1], [3 2]), [13 3]), 'sizes that differ');
% P(a < X <= b) of the Laplace law: 1 - e^-1 across 0, 1/2 beyond 0, a far cell
want = [1 - exp(-1), 1 / 2, exp(-40) * (1 - exp(-1)) / 2];
check(all(abs(ggdcore(11, [-1 0 40], [1 Inf 41], 1, 1) - want) <= 4 * eps * want), ...
      'interval masses');

if ~isempty(problems)
  error('ggdcore refused calls wrongly:\n  %s', strjoin(problems, sprintf('\n  ')));
end
disp('ggdcore_gateway_test: passed');
