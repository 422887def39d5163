% The in-host build script builds the modules from source with Octave's own mex
% into a new folder, passing the IEEE flags to the compiler, and the modules it
% builds work: they refuse with their messages, agree bit for bit with the
% command-line fitter, and the functions beside them fit through ggdcore.  The
% modules of the CMake build are not on the path here.
[cli, examples, root] = tool_paths();
out = tempname();
addpath(fullfile(root, 'matlab'));
log = evalc('build_kolvar(out, ''-v'')');
rmpath(fullfile(root, 'matlab'));
addpath(out);

problems = {};
% Each compiler command writes one object, which one link command reads: every
% object file name comes twice.
compiles = regexp(log, 'g\+\+ -c .*?-o \S+\.o', 'match');
objects = regexp(log, '\S+\.o(?=\s)', 'match');
if isempty(compiles) || numel(objects) ~= 2 * numel(compiles)
  problems{end + 1} = sprintf('%d compiler commands and %d object names in the build log:\n%s', ...
                              numel(compiles), numel(objects), log);
end
for k = 1:numel(compiles)
  if isempty(strfind(compiles{k}, '-ffp-contract=off')) ...
     || isempty(strfind(compiles{k}, '-fno-fast-math')) || ~isempty(strfind(compiles{k}, '-ffast-math'))
    problems{end + 1} = ['compiled without the IEEE flags: ' compiles{k}];
  end
end
% Beside the modules: every function of matlab/ but the build script, and private/.
shipped = {'kolvar.mex', 'wkolvar.mex', 'ggdcore.mex', 'kolvar.m', 'wkolvar.m', 'ggdcore.m'};
for f = dir(fullfile(root, 'matlab', '*.m'))'
  shipped{end + 1} = f.name;
end
for f = dir(fullfile(root, 'matlab', 'private', '*.m'))'
  shipped{end + 1} = fullfile('private', f.name);
end
for name = shipped
  if ~exist(fullfile(out, name{1}), 'file') && ~strcmp(name{1}, 'build_kolvar.m')
    problems{end + 1} = ['not in the output folder: ' name{1}];
  end
end
if exist(fullfile(out, 'build_kolvar.m'), 'file')
  problems{end + 1} = 'build_kolvar.m copied into the output folder';
end
for name = {'kolvar', 'wkolvar', 'ggdcore'}
  if ~strcmp(which(name{1}), fullfile(out, [name{1} '.mex']))
    problems{end + 1} = sprintf('%s resolves to "%s"', name{1}, which(name{1}));
  end
end

normal = fullfile(examples, 'normal.txt');
laplace = fullfile(examples, 'laplace.txt');
xn = load(normal);
xl = load(laplace);
fones = write_numbers(ones(size(xn)));
[Rc, bc] = cli_fit(cli, sprintf('"%s"', laplace));
[Ro, bo] = kolvar(xl);
if ~(same_bits(Ro, Rc) && same_bits(bo, bc))
  problems{end + 1} = sprintf('kolvar: %.17g %.17g, fitter %.17g %.17g', Ro, bo, Rc, bc);
end
[Rc, bc] = cli_fit(cli, sprintf('-w "%s" "%s"', fones, normal));
[Ro, bo] = wkolvar(xn, ones(size(xn)));
if ~(same_bits(Ro, Rc) && same_bits(bo, bc))
  problems{end + 1} = sprintf('wkolvar: %.17g %.17g, fitter %.17g %.17g', Ro, bo, Rc, bc);
end
delete(fones);
% The toolbox in the folder alone: the fit through ggdcore is kolvar's.
phat = ggdfit(xl);
[Ro, bo] = kolvar(xl);
if ~(same_bits(phat(1), Ro) && same_bits(phat(2), bo))
  problems{end + 1} = sprintf('ggdfit: %.17g %.17g, kolvar %.17g %.17g', phat, Ro, bo);
end

k_texts = gateway_messages('kolvar');
w_texts = gateway_messages('wkolvar');
refusals = {
  1, @() kolvar(single(xl)),       k_texts.x
  0, @() kolvar(xl),               k_texts.output_count
  1, @() wkolvar(xn, int32(1)),    w_texts.g
  2, @() wkolvar(xn, xn, [1 2]),   w_texts.tolerance
};
for k = 1:size(refusals, 1)
  p = refusal_problem(refusals{k, :});
  if ~isempty(p)
    problems{end + 1} = p;
  end
end

rmpath(out);
clear kolvar wkolvar ggdcore
confirm_recursive_rmdir(false);
rmdir(out, 's');
report_problems('build_script_test', problems);
