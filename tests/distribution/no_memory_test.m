% A failed allocation in a distribution function is its error NAME:NoMemory
% (ggdrnd's: ggdrnd:TooLarge, no memory holds the result), whichever allocation
% fails: Octave's own (a sparse argument made full, 8e12 bytes), the module's result
% from the host (Octave's "ggdcore: failed to allocate N bytes of memory", which has
% no identifier), or the module's working arrays (ggdcore's refusal "not enough
% memory for the working arrays").  kolvar and wkolvar, modules themselves, refuse
% with their message.  Runs under a limit of the address space (ulimit -v, set by
% CTest), so that the module's allocations fail at sizes this process can hold as
% arguments: the samples take 0.6 of the room left below the limit, and a second
% array of their size does not fit.
%
% Usage: octave-cli no_memory_test.m (with the modules and matlab/ on the path).
1;

function bytes = room()
% The bytes left below the soft limit of the address space.
limits = fileread('/proc/self/limits');
limit = regexp(limits, 'Max address space\s+(\d+)', 'tokens', 'once');
if isempty(limit)
  error('no_memory_test: no limit of the address space; run it under ulimit -v (CTest does)');
end
used = regexp(fileread('/proc/self/status'), 'VmSize:\s+(\d+) kB', 'tokens', 'once');
bytes = str2double(limit{1}) - 1024 * str2double(used{1});
end

function problems = expect(problems, expected, what, f)
% Runs f() and records what is wrong with its error: none, or not the identifier
% expected with a message that begins with the function's name.
name = strtok(expected, ':');
try
  f();
  problems{end + 1} = sprintf('%s: no error', what);
  return
catch err
end
if ~strcmp(err.identifier, expected) || ~strncmp(err.message, [name ': '], numel(name) + 2)
  problems{end + 1} = sprintf('%s: [%s] %s, not %s', what, err.identifier, err.message, ...
                              expected);
end
end

function problems = refuses(problems, name, what, f)
% f(), a call of the module name, must end with its refusal for memory.
text = [name ': not enough memory for the working arrays.'];
try
  r = f();  % one result: the module refuses a call that asks for none
  problems{end + 1} = sprintf('%s: no error', what);
catch err
  if isempty(strfind(err.message, text))
    problems{end + 1} = sprintf('%s: "%s", not "%s"', what, err.message, text);
  end
end
end

problems = {};
huge = sparse(1e6, 1e6);  % 8e12 bytes when full
for name = {'ggdpdf', 'ggdcdf', 'ggdinv'}
  problems = expect(problems, [name{1} ':NoMemory'], [name{1} '(sparse)'], ...
                    @() feval(name{1}, huge, 2, 1));
end
problems = expect(problems, 'ggdstat:NoMemory', 'ggdstat(sparse)', @() ggdstat(huge, 1));
problems = expect(problems, 'ggdlike:NoMemory', 'ggdlike(sparse)', ...
                  @() ggdlike([2 1], huge));
problems = expect(problems, 'ggdfit:NoMemory', 'ggdfit(sparse)', @() ggdfit(huge));
problems = expect(problems, 'ggdprob:NoMemory', 'ggdprob(sparse)', @() ggdprob(huge, 1, 2, 1));
problems = expect(problems, 'ggdkl:NoMemory', 'ggdkl(sparse)', @() ggdkl(huge, 1, 2, 1));
problems = expect(problems, 'ggdentropy:NoMemory', 'ggdentropy(sparse)', @() ggdentropy(huge, 1));
problems = expect(problems, 'ggdlrtest:NoMemory', 'ggdlrtest(sparse)', @() ggdlrtest(huge, 2));
problems = expect(problems, 'ggdgof:NoMemory', 'ggdgof(sparse)', @() ggdgof(huge));
problems = expect(problems, 'ggdrnd:TooLarge', 'ggdrnd 1e6 x 1e6', ...
                  @() ggdrnd(2, 1, 1e6, 1e6));
problems = expect(problems, 'ggdrnd:TooLarge', 'ggdrnd [1e6 1e6]', ...
                  @() ggdrnd(2, 1, [1e6 1e6]));

n = floor(0.6 * room() / 8);
x = ones(n, 1);
what = sprintf('(%d samples)', n);
for name = {'ggdpdf', 'ggdcdf', 'ggdinv'}
  problems = expect(problems, [name{1} ':NoMemory'], [name{1} what], ...
                    @() feval(name{1}, x, 2, 1));
end
problems = expect(problems, 'ggdstat:NoMemory', ['ggdstat' what], @() ggdstat(x, 1));
problems = expect(problems, 'ggdlike:NoMemory', ['ggdlike' what], @() ggdlike([2 1], x));
problems = expect(problems, 'ggdfit:NoMemory', ['ggdfit' what], @() ggdfit(x));
problems = expect(problems, 'ggdprob:NoMemory', ['ggdprob' what], @() ggdprob(x, 2, 2, 1));
problems = expect(problems, 'ggdkl:NoMemory', ['ggdkl' what], @() ggdkl(x, 1, 2, 1));
problems = expect(problems, 'ggdentropy:NoMemory', ['ggdentropy' what], @() ggdentropy(x, 1));
problems = expect(problems, 'ggdlrtest:NoMemory', ['ggdlrtest' what], @() ggdlrtest(x, 2));
problems = expect(problems, 'ggdgof:NoMemory', ['ggdgof' what], @() ggdgof(x));
problems = expect(problems, 'ggdrnd:TooLarge', ['ggdrnd' what], @() ggdrnd(2, 1, 2 * n, 1));
problems = refuses(problems, 'kolvar', ['kolvar' what], @() kolvar(x));
problems = refuses(problems, 'wkolvar', ['wkolvar' what], @() wkolvar(x));
% And the arguments still fit after the failures: nothing was left behind.
problems = expect(problems, 'ggdfit:NoMemory', ['ggdfit again' what], @() ggdfit(x));

if ~isempty(problems)
  error('no_memory_test: %d problems:\n  %s', numel(problems), strjoin(problems, '\n  '));
end
printf('no_memory_test: every failed allocation reported as NAME:NoMemory (ggdrnd:TooLarge)\n');
