% `help kolvar`, `help wkolvar` and `help ggdcore` show the usage text of the help
% files that sit beside the modules, while the names still call the modules; the
% help of ggdfit and ggdlike shows every call form and the three kinds of
% observation, and every help says what a censored sample is.
[~, ~, root] = tool_paths();
addpath(fullfile(root, 'matlab'));
addpath(module_dir());
censored = 'away from 0 (abs(X) >= abs(x)';

% name, texts its help must show (white space runs count as one blank)
expected = {
  'kolvar',  {'[R, beta] = kolvar(x, TOL)', 'R = kolvar(x)', 'Default 2^-52', ...
              'Arguments:', 'Results:', 'Example:', 'Special data:', 'ggdfit', censored}
  'wkolvar', {'[R, beta] = wkolvar(x, g, TOL)', 'R = wkolvar(x, g)', 'Default 2^-52', ...
              'wkolvar(x) without g gives every sample the weight 1', ...
              'ignored', 'Example:', 'Special data:', 'ggdfit', censored, ...
              'negative ones too'}
  'ggdcore', {'ggdcore(0)', 'ggdfit'}
  'ggdfit',  {'[phat, pci] = ggdfit(x, alpha, censoring, freq)', ...
              '[phat, pci] = ggdfit(..., ''Resolution'', delta)', ...
              'exact', '[x - delta/2, x + delta/2]', censored, 'ggdfit:NoModule'}
  'ggdlike', {'nlogL = ggdlike(params, x, censoring, freq)', ...
              'nlogL = ggdlike(..., ''Resolution'', delta)', '[nlogL, avar] = ggdlike(...)', ...
              'exact', '[x - delta/2, x + delta/2]', censored, 'observed information'}
};
modules = {'kolvar', 'wkolvar', 'ggdcore'};
% The "Errors" list of each help text names every message of its module.
expected{1, 2} = [expected{1, 2}, struct2cell(gateway_messages('kolvar'))'];
expected{2, 2} = [expected{2, 2}, struct2cell(gateway_messages('wkolvar'))'];

problems = {};
for k = 1:size(expected, 1)
  [name, texts] = expected{k, :};
  shown = regexprep(evalc(['help ' name]), '\s+', ' ');
  for j = 1:numel(texts)
    if isempty(strfind(shown, texts{j}))
      problems{end + 1} = sprintf('help %s does not show "%s"', name, texts{j});
    end
  end
  [~, ~, ext] = fileparts(which(name));
  if any(strcmp(name, modules)) && ~strcmp(ext, '.mex')
    problems{end + 1} = sprintf('%s resolves to "%s", not the module', name, which(name));
  end
end
report_problems('help_test', problems);
