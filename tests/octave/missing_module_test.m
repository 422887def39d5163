% kolvar.m, wkolvar.m and ggdcore.m are function files whose body says that the
% compiled module is missing, and so do ggdfit and ggdlike, which call ggdcore.
% Alone on the path (matlab/ without a build), every call form raises that
% message with the identifier NAME:NoModule; beside the module (a fresh folder
% holding both files), the module is called and the body never runs, and `help`
% shows the help either way.
[~, examples, root] = tool_paths();
x = load(fullfile(examples, 'laplace.txt'));
names = {'kolvar', 'wkolvar', 'ggdcore'};
problems = {};

% Without the module: function, the module it names, its help's first call form,
% and calls (label, results asked for, arguments).
forms = {
  'kolvar',  'kolvar',  'kolvar(x',  {'statement', 0, {}; 'one result', 1, {x}; 'two results', 2, {x, 1e-10}}
  'wkolvar', 'wkolvar', 'wkolvar(x', {'statement', 0, {}; 'one result', 1, {x}; 'two results', 2, {x, x}}
  'ggdcore', 'ggdcore', 'ggdcore(0)', {'statement', 0, {}; 'constants', 1, {0}; 'fit', 2, {6, x, [], [], 0, 0.05}}
  'ggdfit',  'ggdcore', 'ggdfit(x)', {'one result', 1, {x}; 'two results', 2, {x, 0.05, [], [], 'Resolution', 1}}
  'ggdlike', 'ggdcore', 'ggdlike(params, x)', {'one result', 1, {[1 1], x}; 'two results', 2, {[1 1], x, x > 2}}
};
addpath(fullfile(root, 'matlab'));
for k = 1:size(forms, 1)
  [name, module, usage, calls] = forms{k, :};
  expected = [name ': the compiled module ' module ' is not on the path; ' ...
              'build it with build_kolvar or install the package.'];
  f = str2func(name);
  for c = 1:size(calls, 1)
    [label, nout, args] = calls{c, :};
    msg = '';
    try
      switch nout
        case 0
          f(args{:});
        case 1
          r = f(args{:});
        otherwise
          [r, b] = f(args{:});
      end
    catch err
      msg = err.message;
      if ~strcmp(err.identifier, [name ':NoModule'])
        problems{end + 1} = sprintf('%s, %s: identifier "%s"', name, label, err.identifier);
      end
    end
    if ~strcmp(msg, expected)
      problems{end + 1} = sprintf('%s without the module, %s: message "%s"', name, label, msg);
    end
  end
  if isempty(strfind(evalc(['help ' name]), usage))
    problems{end + 1} = sprintf('help %s without the module shows no usage', name);
  end
end
rmpath(fullfile(root, 'matlab'));
clear kolvar wkolvar ggdcore ggdfit ggdlike

% With the module beside the function file.
both = tempname();
mkdir(both);
for k = 1:numel(names)
  copyfile(fullfile(root, 'matlab', [names{k} '.m']), both);
  copyfile(fullfile(module_dir(), [names{k} '.mex']), both);
end
addpath(both);
for k = 1:numel(names)
  name = names{k};
  if ~strcmp(which(name), fullfile(both, [name '.mex']))
    problems{end + 1} = sprintf('%s resolves to "%s", not the module', name, which(name));
  end
  try
    if strcmp(name, 'ggdcore')
      v = ggdcore(0);
      if ~isequal(v, [20 0.05])   % the cap and the first trial of the fit
        problems{end + 1} = sprintf('ggdcore(0) beside the module: %s', mat2str(v));
      end
    else
      [R, beta] = feval(name, x);
      if ~(R > 0.5 && R < 2 && beta > 0.5 && beta < 2)   % Laplace data: R = 1, beta = 1
        problems{end + 1} = sprintf('%s beside the module: R = %g, beta = %g', name, R, beta);
      end
    end
  catch err
    problems{end + 1} = sprintf('%s beside the module: "%s"', name, err.message);
  end
  if isempty(strfind(evalc(['help ' name]), [name '(']))
    problems{end + 1} = sprintf('help %s beside the module shows no usage', name);
  end
end
rmpath(both);
clear kolvar wkolvar ggdcore
confirm_recursive_rmdir(false);
rmdir(both, 's');
report_problems('missing_module_test', problems);
