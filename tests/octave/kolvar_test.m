% The module kolvar loaded by Octave: every refusal with its message and the order
% of the checks, the argument kinds it takes and refuses, and the shape of its
% results.
addpath(module_dir());

x = [-2.5; -1; -0.25; 0.5; 1.25; 3; -0.125; 0.75];   % exact binary fractions
[R0, beta0] = kolvar(x);

texts = gateway_messages('kolvar');
input_count = texts.input_count;
output_count = texts.output_count;
vector = texts.x;
tolerance = texts.tolerance;

% label, results asked for (0: the statement form), arguments, message
refused = {
  'no argument, statement',             0, {},                      input_count
  'no argument, one result',            1, {},                      input_count
  'no argument, two results',           2, {},                      input_count
  'valid x, statement',                 0, {x},                     output_count
  'valid x and TOL, statement',         0, {x, 1e-10},              output_count
  'cell x, statement',                  0, {{x}},                   output_count
  'single x',                           1, {single(x)},             vector
  'int32 x',                            1, {int32(x)},              vector
  'logical x',                          1, {x > 0},                 vector
  'char x',                             1, {'abc'},                 vector
  'complex x',                          1, {x + 1i},                vector
  'complex x with zero imaginary part', 1, {complex(x, 0)},         vector
  'sparse x',                           1, {sparse(x)},             vector
  'sparse 1x1 x',                       2, {sparse(2)},             vector
  'cell x',                             1, {{x}},                   vector
  'struct x',                           2, {struct('x', x)},        vector
  'function handle x',                  1, {@sin},                  vector
  'empty 0x0 x',                        1, {[]},                    vector
  'empty 1x0 x',                        1, {zeros(1, 0)},           vector
  'empty 0x1 x',                        2, {zeros(0, 1)},           vector
  '2x3 x',                              1, {reshape(x(1:6), 2, 3)}, vector
  '3x2 x',                              2, {reshape(x(1:6), 3, 2)}, vector
  'x and TOL both invalid',             1, {{x}, [1 2]},            vector
  'matrix x, valid TOL',                1, {ones(2), 1e-10},        vector
  'empty 0x0 TOL',                      1, {x, []},                 tolerance
  'empty 1x0 TOL',                      1, {x, zeros(1, 0)},        tolerance
  '1x2 TOL',                            1, {x, [1e-10 1e-10]},      tolerance
  '2x1 TOL',                            2, {x, [1e-10; 1e-10]},     tolerance
  'single TOL',                         1, {x, single(1e-10)},      tolerance
  'int32 TOL',                          1, {x, int32(0)},           tolerance
  'logical TOL',                        1, {x, true},               tolerance
  'char TOL',                           1, {x, 'a'},                tolerance
  'complex TOL',                        2, {x, 1e-10 + 1i},         tolerance
  'complex TOL with zero imaginary',    1, {x, complex(1e-10, 0)},  tolerance
  'sparse TOL',                         1, {x, sparse(1e-10)},      tolerance
  'cell TOL',                           1, {x, {1e-10}},            tolerance
  'struct TOL',                         1, {x, struct('t', 1)},     tolerance
};

problems = {};
for k = 1:size(refused, 1)
  [label, nout, args, message] = refused{k, :};
  p = refusal_problem(nout, @() kolvar(args{:}), message);
  if ~isempty(p)
    problems{end + 1} = sprintf('%s: %s', label, p);
  end
end

% Calls that are accepted, each with the results it must give.
[Rrow, brow] = kolvar(x.');
if ~(same_bits(Rrow, R0) && same_bits(brow, beta0))
  problems{end + 1} = sprintf('row and column differ: %.17g %.17g vs %.17g %.17g', ...
                              Rrow, brow, R0, beta0);
end
R1 = kolvar(x);
if ~same_bits(R1, R0)
  problems{end + 1} = 'one result differs from the first of two';
end
[Rr, br] = kolvar(-3:0.5:4);   % a range, handed over as a double row
[Rm, bm] = kolvar([-3:0.5:4]);
if ~(same_bits(Rr, Rm) && same_bits(br, bm))
  problems{end + 1} = 'a range and the same values as a matrix differ';
end
[R3, b3, ~] = kolvar(x);       % three results asked for: the first two are set
if ~(same_bits(R3, R0) && same_bits(b3, beta0))
  problems{end + 1} = 'three results asked for: the first two differ';
end
try
  [R3, b3, c3] = kolvar(x);    % the third is never set, so Octave refuses to assign it
  problems{end + 1} = 'a third result was set';
catch err
  if isempty(strfind(lower(err.message), 'undefined'))
    problems{end + 1} = ['three results: unexpected error ' err.message];
  end
end
[Rt, bt] = kolvar(x, 1e-10);
[Ri, bi] = kolvar(x, 1e-10, {'a third argument', 'is ignored'});
if ~(same_bits(Rt, Ri) && same_bits(bt, bi))
  problems{end + 1} = 'a third argument changed the result';
end
[Rs, bs] = kolvar(1.5);         % one sample
if ~(isa(Rs, 'double') && isscalar(Rs) && isreal(Rs) && isa(bs, 'double') && isscalar(bs))
  problems{end + 1} = '1x1 x: results are not real double scalars';
end
% TOL = 0 leaves the root finder its relative tolerance of a few ulps of R.
[Rz, bz] = kolvar(x, 0);
if ~(abs(Rz - R0) <= 16 * eps(R0) && abs(bz - beta0) <= 1e-12 * beta0)
  problems{end + 1} = sprintf('TOL 0: R %.17g beta %.17g, default %.17g %.17g', Rz, bz, R0, beta0);
end
if ~(isa(R0, 'double') && isreal(R0) && isequal(size(R0), [1 1]) && isequal(size(beta0), [1 1]))
  problems{end + 1} = 'results are not 1x1 real doubles';
end

% After all the refusals the module still works and gives the same results.
[Ra, ba] = kolvar(x);
if ~(same_bits(Ra, R0) && same_bits(ba, beta0))
  problems{end + 1} = 'a valid call after the refusals gives other results';
end

report_problems('kolvar_test', problems);
