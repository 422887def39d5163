% Loading and calling each module leaves subnormal numbers alone: realmin/4 is not
% flushed to zero afterwards.  The modules come from the folder KOLVAR_OCTAVE_DIR.
dir = getenv('KOLVAR_OCTAVE_DIR');
addpath(dir);
calls = {'kolvar', @() kolvar([1 2 3])
         'wkolvar', @() wkolvar([1 2 3], [1 1 1])
         'ggdcore', @() ggdcore(0)};
problems = {};
for k = 1:size(calls, 1)
  if ~exist(fullfile(dir, [calls{k, 1} '.mex']), 'file')
    problems{end + 1} = sprintf('%s.mex is not in %s', calls{k, 1}, dir);
    continue;
  end
  result = feval(calls{k, 2});  %#ok<NASGU> the call loads the module
  tiny = realmin / 4;
  if tiny == 0 || tiny * 2 == 0
    problems{end + 1} = sprintf('after %s, realmin/4 is flushed to zero', calls{k, 1});
  end
end
if ~isempty(problems)
  fprintf('%s\n', problems{:});
  error('flush_to_zero_test: %d problem(s)', numel(problems));
end
fprintf('realmin/4 = %g after every module\n', realmin / 4);
