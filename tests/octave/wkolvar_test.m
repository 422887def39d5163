% The module wkolvar loaded by Octave: every refusal with its message and the order
% of the checks, the argument kinds it takes and refuses, the weights beyond the
% samples, the call without weights, and the shape of its results.
addpath(module_dir());

x = [-2.5; -1; -0.25; 0.5; 1.25; 3; -0.125; 0.75];   % exact binary fractions
g = [1; 2; 0.5; 1; 3; 1; 0.25; 2];
[R0, beta0] = wkolvar(x, g);

texts = gateway_messages('wkolvar');
input_count = texts.input_count;
output_count = texts.output_count;
x_vector = texts.x;
g_vector = texts.g;
tolerance = texts.tolerance;
g_short = texts.g_short;

% label, results asked for (0: the statement form), arguments, message
refused = {
  'no argument, statement',             0, {},                         input_count
  'no argument, one result',            1, {},                         input_count
  'no argument, two results',           2, {},                         input_count
  'valid x and g, statement',           0, {x, g},                     output_count
  'valid x alone, statement',           0, {x},                        output_count
  'invalid x and g, statement',         0, {{x}, {g}},                 output_count
  'single x',                           1, {single(x), g},             x_vector
  'int32 x',                            1, {int32(x), g},              x_vector
  'logical x',                          1, {x > 0, g},                 x_vector
  'char x',                             1, {'abc', g},                 x_vector
  'complex x',                          1, {x + 1i, g},                x_vector
  'complex x with zero imaginary part', 1, {complex(x, 0), g},         x_vector
  'sparse x',                           2, {sparse(x), g},             x_vector
  'cell x',                             1, {{x}, g},                   x_vector
  'struct x',                           1, {struct('x', x), g},        x_vector
  'empty 0x0 x',                        1, {[], g},                    x_vector
  'empty 1x0 x',                        1, {zeros(1, 0), g},           x_vector
  'empty 0x1 x alone',                  2, {zeros(0, 1)},              x_vector
  '2x3 x',                              1, {reshape(x(1:6), 2, 3), g}, x_vector
  'x and g both invalid',               1, {{x}, {g}},                 x_vector
  'x, g and TOL all invalid',           1, {ones(2), [], []},          x_vector
  'single g',                           1, {x, single(g)},             g_vector
  'int32 g',                            1, {x, int32(g)},              g_vector
  'logical g',                          1, {x, g > 0},                 g_vector
  'char g',                             1, {x, 'abcdefgh'},            g_vector
  'complex g',                          2, {x, g + 1i},                g_vector
  'sparse g',                           1, {x, sparse(g)},             g_vector
  'cell g',                             1, {x, num2cell(g)},           g_vector
  'struct g',                           1, {x, struct('g', g)},        g_vector
  'empty 0x0 g',                        1, {x, []},                    g_vector
  'empty 0x1 g',                        1, {x, zeros(0, 1)},           g_vector
  '2x2 g',                              1, {x, [1 2; 3 4]},            g_vector
  'g and TOL both invalid',             1, {x, [1 2; 3 4], [1 2]},     g_vector
  'g shorter than x',                   1, {x, g(1:end - 1)},          g_short
  '1x1 g for 8 samples',                2, {x, 1},                     g_short
  'g short, TOL invalid',               1, {x, g(1:2), []},            g_short
  'empty 0x0 TOL',                      1, {x, g, []},                 tolerance
  '1x2 TOL',                            1, {x, g, [1e-10 1e-10]},      tolerance
  'single TOL',                         2, {x, g, single(1e-10)},      tolerance
  'int32 TOL',                          1, {x, g, int32(0)},           tolerance
  'logical TOL',                        1, {x, g, true},               tolerance
  'complex TOL',                        1, {x, g, 1e-10 + 1i},         tolerance
  'sparse TOL',                         1, {x, g, sparse(1e-10)},      tolerance
  'cell TOL',                           1, {x, g, {1e-10}},            tolerance
};

problems = {};
for k = 1:size(refused, 1)
  [label, nout, args, message] = refused{k, :};
  p = refusal_problem(nout, @() wkolvar(args{:}), message);
  if ~isempty(p)
    problems{end + 1} = sprintf('%s: %s', label, p);
  end
end

% Calls that are accepted, each with the results it must give.
% label, arguments; each must give R0 and beta0 bit for bit.
same_as_first = {
  'x row, g column',                  {x.', g}
  'x column, g row',                  {x, g.'}
  'x row, g row',                     {x.', g.'}
  'g longer than x (NaN, Inf after)', {x, [g; NaN; Inf; -1]}
  'g a longer row',                   {x, [g.', 7, 8]}
  'a fourth argument is ignored',     {x, g, 2^-52, {'ignored'}}
  'TOL 2^-52 given explicitly',       {x, g, 2^-52}
};
for k = 1:size(same_as_first, 1)
  [label, args] = same_as_first{k, :};
  [R, b] = wkolvar(args{:});
  if ~(same_bits(R, R0) && same_bits(b, beta0))
    problems{end + 1} = sprintf('%s: R %.17g beta %.17g, expected %.17g %.17g', ...
                                label, R, b, R0, beta0);
  end
end

R1 = wkolvar(x, g);
if ~same_bits(R1, R0)
  problems{end + 1} = 'one result differs from the first of two';
end
[R3, b3, ~] = wkolvar(x, g);
if ~(same_bits(R3, R0) && same_bits(b3, beta0))
  problems{end + 1} = 'three results asked for: the first two differ';
end
try
  [R3, b3, c3] = wkolvar(x, g);
  problems{end + 1} = 'a third result was set';
catch err
  if isempty(strfind(lower(err.message), 'undefined'))
    problems{end + 1} = ['three results: unexpected error ' err.message];
  end
end
[Rs, bs] = wkolvar(1.5, 2);     % one weighted sample
if ~(isa(Rs, 'double') && isscalar(Rs) && isreal(Rs) && isa(bs, 'double') && isscalar(bs))
  problems{end + 1} = '1x1 x and g: results are not real double scalars';
end
[Rz, bz] = wkolvar(x, g, 0);
if ~(abs(Rz - R0) <= 16 * eps(R0) && abs(bz - beta0) <= 1e-12 * beta0)
  problems{end + 1} = sprintf('TOL 0: R %.17g beta %.17g, default %.17g %.17g', Rz, bz, R0, beta0);
end

% Integer weights count repeated samples: weight 2 is the sample listed twice.
% The weighted sums differ from the repeated ones only by rounding.
xr = [x; x(g == 2)];
gi = g; gi(g ~= 2) = 1;
[Rw, bw] = wkolvar(x, gi);
[Rk, bk] = kolvar(xr);
if ~(abs(Rw - Rk) <= 1e-13 * Rk && abs(bw - bk) <= 1e-13 * bk)
  problems{end + 1} = sprintf('weights 2 vs repeated samples: %.17g %.17g vs %.17g %.17g', ...
                              Rw, bw, Rk, bk);
end

% Without g every sample weighs 1: the result of kolvar up to rounding, over data
% sets of several kinds and sizes.
rand('seed', 1); randn('seed', 1);
data = {x, randn(1000, 1), rand(1, 500) - 0.5, sign(randn(2000, 1)) .* -log(rand(2000, 1)), 1.5};
for k = 1:numel(data)
  [Rw, bw] = wkolvar(data{k});
  [Rk, bk] = kolvar(data{k});
  [Rg, bg] = wkolvar(data{k}, ones(size(data{k})));
  if ~(same_bits(Rw, Rg) && same_bits(bw, bg))
    problems{end + 1} = sprintf('data set %d: no g differs from g of ones', k);
  end
  if ~(abs(Rw - Rk) <= 1e-13 * Rk && abs(bw - bk) <= 1e-13 * bk)
    problems{end + 1} = sprintf('data set %d: wkolvar(x) %.17g %.17g, kolvar(x) %.17g %.17g', ...
                                k, Rw, bw, Rk, bk);
  end
end

% After all the refusals the module still works and gives the same results.
[Ra, ba] = wkolvar(x, g);
if ~(same_bits(Ra, R0) && same_bits(ba, beta0))
  problems{end + 1} = 'a valid call after the refusals gives other results';
end

report_problems('wkolvar_test', problems);
