% ggdrnd's draws for a set of states of randn and rand, bit for bit against
% ggdrnd_states.txt: the draws of ggdrnd as it was before its draw moved into the
% module and then into the core (commit 31613d5, version 1.2.0, the draw in ggdrnd.m
% itself; commit e66b51d, the draw in ggdcore's gateway gave the same bits).  Each
% line holds a state, a call, the class and size of its result, the MD5 digest of the
% result's doubles (num2hex, element by element) and its first element.
%
%   octave-cli --path MODULES --path FUNCTIONS ggdrnd_states_test.m          compare
%   octave-cli --path MODULES --path FUNCTIONS ggdrnd_states_test.m write    write
% (write: the table to standard output, with the modules and functions of the commit
% it is to record.)
%
% The calls: scalar R below 1, 1, 2 and above 2 (one more rand each for R > 1), tiny
% and huge R, per-element parameters with an invalid one, a size vector, a square
% and a scalar result, single parameters, and two blocks of 65536 with R > 1.
calls = {{1, 1, 500, 1}, {2, 0.5, 1, 500}, {0.3, 2, 400, 1}, {8, 3, 20, 25}, ...
         {0.05, 1, 200, 1}, {1000, 1, 100, 1}, {0.5, 1e-3, [30 10]}, {1.5, 2, 7}, {3, 2}, ...
         {[0.3 1 2; 4 0.7 1.5], [1 2 3; 0.5 1 1e5]}, {[0.5; -1; 2; NaN], 1}, ...
         {single(2), 1, 100, 1}, {1.3, 1, 65537, 1}};
% randn and rand each set by 'state' (Mersenne twister) or 'seed' (the old generator),
% to different values.
states = [repmat({'state'}, 1, 10), {'seed', 'seed'}; num2cell([0:9, 1, 7])];

lines = {};
for s = 1:columns(states)
  [kind, value] = states{:, s};
  for c = 1:numel(calls)
    randn(kind, value);
    rand(kind, value + 100);
    y = ggdrnd(calls{c}{:});
    bits = num2hex(double(y(:)));
    lines{end + 1} = sprintf('%s %d call %d %s %s %s %s', kind, value, c, class(y), ...
                             strjoin(arrayfun(@num2str, size(y), 'UniformOutput', false), 'x'), ...
                             hash('md5', reshape(bits', 1, [])), bits(1, :));
  end
end

args = argv();
if numel(args) >= 1 && strcmp(args{end}, 'write')
  printf('%s\n', lines{:});
  exit(0);
end

table = fullfile(fileparts(mfilename('fullpath')), 'ggdrnd_states.txt');
want = strsplit(strtrim(fileread(table)), "\n");
want = want(cellfun(@(l) ~isempty(l) && l(1) ~= '%', want));
if numel(want) ~= numel(lines)
  error('ggdrnd_states: %d lines in %s, %d draws made', numel(want), table, numel(lines));
end
differ = find(~strcmp(want, lines));
if ~isempty(differ)
  error('ggdrnd_states: %d of %d draws differ from %s:\n  want %s\n  got  %s', numel(differ), ...
        numel(lines), table, want{differ(1)}, lines{differ(1)});
end
printf('ggdrnd_states: %d draws of %d states the same bits\n', numel(lines), columns(states));
