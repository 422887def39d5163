% The Octave package as a user meets it, in a throwaway home (HOME, set by
% package_test.cmake): pkg install -local of the tarball, pkg load, pkg list, help and
% news, every function of the INDEX, the three modules (ggdcore, internal, is in no
% INDEX), pkg test (which must run tests and pass them all), and fits of the example
% data through the installed modules, bit for bit the same as the build's modules;
% after the modules are loaded, subnormal numbers are not flushed to zero.  The package stays installed for the checks that
% follow; package_uninstall_test.m removes it.
home = getenv('HOME');
tarball = getenv('KOLVAR_TARBALL');
version = getenv('KOLVAR_VERSION');
examples = getenv('KOLVAR_EXAMPLES');
build_modules = module_dir();
% As root, pkg would use the machine's global list: point it at one of our own.
global_packages = {};
save(getenv('KOLVAR_GLOBAL_LIST'), 'global_packages');
pkg('global_list', getenv('KOLVAR_GLOBAL_LIST'));
problems = {};

pkg('install', '-local', tarball);
pkg('load', 'kolvar');

% pkg list: one package, this version, installed in the throwaway home.
[installed] = pkg('list');
if numel(installed) ~= 1 || ~strcmp(installed{1}.name, 'kolvar') ...
   || ~strcmp(installed{1}.version, version) || ~installed{1}.loaded ...
   || ~strncmp(installed{1}.dir, home, numel(home))
  problems{end + 1} = sprintf('pkg list:\n%s', evalc('pkg list'));
end
if isempty(strfind(evalc('news kolvar'), ['kolvar ' version]))
  problems{end + 1} = sprintf('news kolvar does not name version %s', version);
end

% Every function of the INDEX comes from the package and shows its help; the two
% fitters and ggdcore are the modules.
index = fileread(fullfile(installed{1}.dir, 'packinfo', 'INDEX'));
names = regexp(index, '(?m)^ +(\w+)', 'tokens');
names = [names{:}];
if numel(names) < 2
  problems{end + 1} = sprintf('INDEX lists %d functions:\n%s', numel(names), index);
end
for k = 1:numel(names)
  name = names{k};
  where = which(name);
  if ~strncmp(where, home, numel(home))
    problems{end + 1} = sprintf('%s resolves to "%s", not to the package', name, where);
    continue
  end
  try
    shown = evalc(['help ' name]);
  catch err
    shown = err.message;
  end
  if isempty(strfind(shown, [name '(']))
    problems{end + 1} = sprintf('help %s shows no usage:\n%s', name, shown);
  end
end
for name = {'kolvar', 'wkolvar', 'ggdcore'}
  [where, ~, ext] = fileparts(which(name{1}));
  if ~strcmp(ext, '.mex') || ~strncmp(where, home, numel(home))
    problems{end + 1} = sprintf('%s resolves to "%s", not the module', name{1}, which(name{1}));
  end
end

% pkg test: its summary lines "PASS n" and "FAIL n".  It writes fntests.log into the
% current folder, the test's work folder.
report = evalc('pkg test kolvar');
fprintf('%s\n', report);
passed = regexp(report, '(?m)^ *PASS +(\d+) *$', 'tokens', 'once');
failed = regexp(report, '(?m)^ *FAIL +(\d+) *$', 'tokens', 'once');
if isempty(passed) || isempty(failed)
  problems{end + 1} = 'pkg test printed no PASS and FAIL lines';
elseif str2double(failed{1}) ~= 0 || str2double(passed{1}) == 0
  problems{end + 1} = sprintf('pkg test: PASS %s, FAIL %s', passed{1}, failed{1});
end

% The example fits through the installed package, then through the build's modules.
xn = load(fullfile(examples, 'normal.txt'));
xl = load(fullfile(examples, 'laplace.txt'));
[u, ~, j] = unique(round(100 * xn) / 100);   % rounded samples as distinct values and counts
counts = accumarray(j, 1);
fits = {
  'kolvar, normal.txt',          @() kolvar(xn)
  'kolvar, laplace.txt',         @() kolvar(xl)
  'kolvar, laplace.txt, TOL',    @() kolvar(xl, 1e-6)
  'wkolvar, counts',             @() wkolvar(u, counts)
  'wkolvar, laplace.txt, x.^2',  @() wkolvar(xl, xl .^ 2)
};
from_package = zeros(size(fits, 1), 2);
for k = 1:size(fits, 1)
  [from_package(k, 1), from_package(k, 2)] = fits{k, 2}();
end
constants = ggdcore(0);
if realmin / 4 == 0
  problems{end + 1} = 'after the installed modules ran, realmin/4 is flushed to zero';
end
pkg('unload', 'kolvar');
addpath(build_modules);
clear kolvar wkolvar ggdcore
from_build = ggdcore(0);
if ~isequal(size(from_build), size(constants)) ...
   || any(typecast(from_build(:), 'uint64') ~= typecast(constants(:), 'uint64'))
  problems{end + 1} = 'ggdcore(0) of the package differs from that of the build';
end
if ~strcmp(which('kolvar'), fullfile(build_modules, 'kolvar.mex')) ...
   || ~strcmp(which('wkolvar'), fullfile(build_modules, 'wkolvar.mex'))
  problems{end + 1} = sprintf('the build''s modules are not found: "%s", "%s"', ...
                              which('kolvar'), which('wkolvar'));
end
for k = 1:size(fits, 1)
  [R, beta] = fits{k, 2}();
  if ~(same_bits(R, from_package(k, 1)) && same_bits(beta, from_package(k, 2)))
    problems{end + 1} = sprintf('%s: package %.17g %.17g, build %.17g %.17g', fits{k, 1}, ...
                                from_package(k, :), R, beta);
  end
end
report_problems('package_install_test', problems);
