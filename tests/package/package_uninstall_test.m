% pkg uninstall -local removes the package installed by package_install_test.m:
% afterwards pkg list is empty and the names are gone.  package_test.cmake then
% checks that no file of it is left in the throwaway home.
pkg('global_list', getenv('KOLVAR_GLOBAL_LIST'));
problems = {};
pkg('uninstall', '-local', 'kolvar');
[installed] = pkg('list');
if ~isempty(installed)
  problems{end + 1} = sprintf('pkg list after pkg uninstall:\n%s', evalc('pkg list'));
end
if ~isempty(which('kolvar')) || ~isempty(which('wkolvar'))
  problems{end + 1} = sprintf('after pkg uninstall: kolvar "%s", wkolvar "%s"', ...
                              which('kolvar'), which('wkolvar'));
end
report_problems('package_uninstall_test', problems);
