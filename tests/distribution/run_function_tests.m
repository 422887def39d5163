% Runs the %! test blocks of the named functions with Octave's test command and
% fails unless every block of every function ran and passed.
%
% Usage: octave-cli run_function_tests.m NAME...
% (with the folders of the functions and of the modules on the path).
names = argv();
if isempty(names)
  error('run_function_tests: name the functions to test');
end
failed = {};
for k = 1:numel(names)
  [passed, total] = test(names{k}, 'quiet', stdout);
  printf('%s: %d of %d tests passed\n', names{k}, passed, total);
  if total == 0 || passed < total
    failed{end + 1} = names{k};
  end
end
if ~isempty(failed)
  error('run_function_tests: tests failed or missing in %s', strjoin(failed, ', '));
end
