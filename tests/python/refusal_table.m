% The Octave side of test_front_ends.py: ggdfit on every row of refusal_table.txt
% (its path in the environment's KOLVAR_REFUSAL_TABLE), one line per row on standard
% output: label, identifier and message, separated by tabs.
addpath(getenv('KOLVAR_MATLAB_DIR'));
addpath(getenv('KOLVAR_OCTAVE_DIR'));
text = fileread(getenv('KOLVAR_REFUSAL_TABLE'));
lines = strsplit(text, "\n");
numbers = @(f) str2double(strsplit(strtrim(f)))';
for k = 1:numel(lines)
  row = strtrim(lines{k});
  if isempty(row) || row(1) == '#'
    continue
  end
  f = strsplit(row, ';');
  args = {numbers(f{2}), [], [], []};
  for j = 3:4
    if ~isempty(strtrim(f{j}))
      args{j} = numbers(f{j});
    end
  end
  if ~isempty(strtrim(f{6}))
    args{2} = str2double(f{6});
  end
  if ~isempty(strtrim(f{5}))
    args(end + 1:end + 2) = {'Resolution', str2double(f{5})};
  end
  try
    ggdfit(args{:});
    printf('%s\taccepted\t\n', strtrim(f{1}));
  catch err
    printf('%s\t%s\t%s\n', strtrim(f{1}), err.identifier, err.message);
  end
end
