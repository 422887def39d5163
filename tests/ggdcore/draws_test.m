% Op 7 of ggdcore, the random draws, with stand-ins for the host's randn and rand
% (first on the path) that hand out prescribed trials and log each call: which
% generator is called with which size and in which order, the draw each trial
% gives by the closed form of Marsaglia and Tsang's method, the rounds for
% rejected trials, the blocks, and what a generator that fails or misbehaves
% leaves.  With a = 1/R and the shape b = a (a + 1 for R > 1), d = b - 1/3 and
% c = 1/sqrt(9 d): a trial (n, u) is accepted at once when u < q = 1 - 0.0331 n^4
% (negative when 2 u < q) and always rejected when c n <= -1; the accepted one
% gives +-(d (1 + c n)^3 / beta)^(1/R), times one more rand for R > 1.
d = getenv('KOLVAR_OCTAVE_DIR');
if isempty(d) || ~exist(fullfile(d, 'ggdcore.mex'), 'file')
  error('KOLVAR_OCTAVE_DIR does not name a folder holding ggdcore.mex: "%s"', d);
end
addpath(d);

global stand_in
fakes = tempname();
mkdir(fakes);
% Each stand-in takes its values from the front of stand_in.(name), which an
% exhausted queue makes an index error; stand_in.class is the class it returns.
for name = {'randn', 'rand'}
  f = fopen(fullfile(fakes, [name{1} '.m']), 'w');
  fprintf(f, ['function x = %s(m, n)\n' ...
              'global stand_in\n' ...
              'stand_in.calls{end + 1} = sprintf(''%%s(%%d,%%d)'', ''%s'', m, n);\n' ...
              'x = reshape(stand_in.%s(1:m * n), m, n);\n' ...
              'stand_in.%s(1:m * n) = [];\n' ...
              'x = cast(x, stand_in.class);\n' ...
              'end\n'], name{1}, name{1}, name{1}, name{1});
  fclose(f);
end
addpath(fakes);

% The message of the error that the call ggdcore(args{:}) raises, '' for none.
function got = refusal(varargin)
  got = '';
  try
    ggdcore(varargin{:});
  catch err
    got = err.message;
  end
end

problems = {};
rel = @(got, want) max(abs(got(:) - want(:)) ./ abs(want(:)));

% R = 1, beta = 2: d = 2/3, c = 1/sqrt(6).  Element 2's trial (-3, 0.5) has c n < -1;
% it gets two more, of which the second is accepted (2 u = 0.2 < q: negative).
c = 1 / sqrt(6);
stand_in = struct('randn', [0.5; -3; 1; -3; 1], 'rand', [0.9; 0.5; 0.1; 0.5; 0.1], ...
                  'class', 'double', 'calls', {{}});
[y, drawn] = ggdcore(7, 1, 2, 3, 1);
want = (2/3) * (1 + c * [0.5; 1; 1]) .^ 3 / 2 .* [1; -1; -1];
if ~(isequal(size(y), [3 1]) && drawn == 1 && rel(y, want) < 1e-15)
  problems{end + 1} = sprintf('R = 1: got %s, drawn %d', mat2str(y', 17), drawn);
end
if ~isequal(stand_in.calls, {'randn(3,1)', 'rand(3,1)', 'randn(2,1)', 'rand(2,1)'})
  problems{end + 1} = ['R = 1: calls ' strjoin(stand_in.calls, ' ')];
end

% R = 2, beta = 3, a 1x2 result: b = 3/2, d = 7/6, c = 1/sqrt(10.5); both trials are
% squeezed, then one rand each: x = +-sqrt(d (1 + c n)^3 / 3) U.
c = 1 / sqrt(10.5);
stand_in = struct('randn', [0.5; 1], 'rand', [0.9; 0.1; 0.25; 0.64], 'class', 'double', ...
                  'calls', {{}});
y = ggdcore(7, 2, 3, 1, 2);
want = sqrt((7/6) * (1 + c * [0.5 1]) .^ 3 / 3) .* [0.25 -0.64];
if ~(isequal(size(y), [1 2]) && rel(y, want) < 1e-15)
  problems{end + 1} = sprintf('R = 2: got %s', mat2str(y, 17));
end
if ~isequal(stand_in.calls, {'randn(2,1)', 'rand(2,1)', 'rand(2,1)'})
  problems{end + 1} = ['R = 2: calls ' strjoin(stand_in.calls, ' ')];
end

% Parameters per element: the extra rand only for the element with R > 1.
stand_in = struct('randn', [0.5; 1], 'rand', [0.9; 0.1; 0.64], 'class', 'double', ...
                  'calls', {{}});
y = ggdcore(7, [1; 2], [2; 3], 2, 1);
want = [(2/3) * (1 + [0.5] / sqrt(6)) ^ 3 / 2; -sqrt((7/6) * (1 + c) ^ 3 / 3) * 0.64];
if ~(rel(y, want) < 1e-15 && isequal(stand_in.calls, {'randn(2,1)', 'rand(2,1)', 'rand(1,1)'}))
  problems{end + 1} = sprintf('R per element: got %s, calls %s', mat2str(y', 17), ...
                              strjoin(stand_in.calls, ' '));
end

% Blocks of 65536: n = 0 and u = 0.3 are accepted and negative, -(d / beta)^(1/R).
stand_in = struct('randn', zeros(65537, 1), 'rand', 0.3 * ones(65537, 1), 'class', 'double', ...
                  'calls', {{}});
y = ggdcore(7, 0.5, 4, 65537, 1);
if ~(rel(y, -((5/3) / 4) ^ 2 * ones(65537, 1)) < 1e-15 && ...
     isequal(stand_in.calls, {'randn(65536,1)', 'rand(65536,1)', 'randn(1,1)', 'rand(1,1)'}))
  problems{end + 1} = ['blocks: calls ' strjoin(stand_in.calls, ' ')];
end

% No element: no call of either generator.
stand_in = struct('randn', [], 'rand', [], 'class', 'double', 'calls', {{}});
[y, drawn] = ggdcore(7, 1, 1, 0, 4);
if ~(isequal(size(y), [0 4]) && drawn == 1 && isempty(stand_in.calls))
  problems{end + 1} = 'no element: a generator was called or the shape is wrong';
end

% Trials that are never accepted: the first round and 64 more, then drawn = 0 and
% NaN where no trial was accepted (element 1 was accepted in the first round).
stand_in = struct('randn', [0; 100 * ones(1 + 128, 1)], 'rand', 0.3 * ones(130, 1), ...
                  'class', 'double', 'calls', {{}});
[y, drawn] = ggdcore(7, 1, 1, 2, 1);
if ~(drawn == 0 && rel(y(1), -2/3) < 1e-15 && isnan(y(2)) && numel(stand_in.calls) == 130 && ...
     isempty(stand_in.randn))
  problems{end + 1} = sprintf('exhausted: drawn %d, y %s, %d calls', drawn, mat2str(y'), ...
                              numel(stand_in.calls));
end

% A generator that gives another class: refused before its values are read.
stand_in = struct('randn', [0; 0], 'rand', [0.3; 0.3], 'class', 'single', 'calls', {{}});
message = 'ggdcore: randn(k, 1) and rand(k, 1) must give real double arrays of k elements.';
got = refusal(7, 1, 1, 2, 1);
if isempty(strfind(got, message))
  problems{end + 1} = sprintf('single randn: "%s"', got);
end

% A generator that fails (its queue is short): its own error ends the call, and
% the next call works.
stand_in = struct('randn', 0, 'rand', 0.3, 'class', 'double', 'calls', {{}});
got = refusal(7, 1, 1, 2, 1);
stand_in = struct('randn', 0, 'rand', 0.3, 'class', 'double', 'calls', {{}});
if isempty(got) || ~isempty(strfind(got, 'ggdcore')) || rel(ggdcore(7, 1, 1, 1, 1), -2/3) > 1e-15
  problems{end + 1} = sprintf('failing randn: "%s"', got);
end

rmpath(fakes);
confirm_recursive_rmdir(false);
rmdir(fakes, 's');
if ~isempty(problems)
  error('ggdcore op 7:\n  %s', strjoin(problems, sprintf('\n  ')));
end
disp('draws_test: passed');
