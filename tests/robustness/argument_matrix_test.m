% Every kind of argument Octave can pass, in every argument slot of one module
% (KOLVAR_MODULE: kolvar or wkolvar), and every count of arguments and results from
% 0 to 4, as the case table KOLVAR_CASES lists them with the outcome that the
% gateways' rules predict (written by make_matrix_calls).  Each case is compared with
% what the call does: results of the right size, or exactly the module's message
% predicted; never another error, results on a refused call, or a module that no
% longer works after a refusal.
1;  % a script: the helpers below are defined before the cases run

function v = make_value(text)
% The value of one argument of the case table: FORM|CLASS|COMPLEX|SPARSE|DIMS|RE|IM.
% regexp's split keeps empty fields and is far cheaper than strsplit in Octave,
% which matters under valgrind: the table has thousands of fields.
f = regexp(text, '\|', 'split');
[form, cls] = f{1:2};
is_complex = strcmp(f{3}, '1');
is_sparse = strcmp(f{4}, '1');
d = str2double(regexp(f{5}, 'x', 'split'));
re = numbers(f{6});
im = numbers(f{7});
switch form
  case 'array'
    if strcmp(cls, 'logical')
      v = logical(re);
    elseif strcmp(cls, 'char')
      v = char(re);
    else
      v = cast(re, cls);
    end
    % Shaped before complex() is applied: reshaping a complex array whose
    % imaginary parts are all zero would make it real.
    v = reshape(v, [d 1]);
    if is_complex
      v = complex(v, reshape(cast(im, cls), [d 1]));
    end
    if is_sparse
      v = sparse(v);
    end
  case 'cell'
    v = reshape(num2cell(re), [d 1]);
  case 'struct'
    v = struct('a', cell([d 1]));
  case 'struct0'
    v = struct();
  case 'handle'
    v = @sin;
  case 'anonymous'
    v = @(t) t + 1;
  case 'map'
    v = containers.Map();
  case 'range'
    v = re(1):re(2):re(3);
  case 'indexed'
    v = subsref(re, substruct('()', {1 + (1:prod(d))}));
  otherwise
    error('case table: unknown form "%s"', form);
end
end

function v = numbers(text)
if isempty(text)
  v = zeros(1, 0);
else
  v = str2double(regexp(text, ' ', 'split'));
end
end

function [outcome, detail] = run_case(name, nout, ignore_rest, args, texts)
% Calls the module for nout results (0: as a statement; with ignore_rest, results
% after the second are taken by ~) and names what happened: 'results' when every
% result asked for is a real 1x1 double, the kind of the module's message, 'unset
% output' for Octave's refusal to assign a result the module left unset, or 'bad
% results' / 'other error' with the detail.
detail = '';
try
  switch nout
    case 0
      feval(name, args{:});
      out = {};
    case 1
      r = feval(name, args{:});
      out = {r};
    case 2
      [r, b] = feval(name, args{:});
      out = {r, b};
    case 3
      if ignore_rest
        [r, b, ~] = feval(name, args{:});
        out = {r, b};
      else
        [r, b, c] = feval(name, args{:});
        out = {r, b, c};
      end
    otherwise
      if ignore_rest
        [r, b, ~, ~] = feval(name, args{:});
        out = {r, b};
      else
        [r, b, c, d] = feval(name, args{:});
        out = {r, b, c, d};
      end
  end
catch err
  kinds = fieldnames(texts);
  for k = 1:numel(kinds)
    if strcmp(err.message, [name ': ' texts.(kinds{k})])
      outcome = kinds{k};
      return
    end
  end
  if nout >= 3 && ~isempty(regexp(err.message, 'element number [34] undefined in return list', 'once'))
    outcome = 'unset output';
  else
    outcome = 'other error';
  end
  detail = err.message;
  return
end
outcome = 'results';
for k = 1:numel(out)
  v = out{k};
  if ~(isa(v, 'double') && isreal(v) && ~issparse(v) && isequal(size(v), [1 1]))
    outcome = 'bad results';
    detail = sprintf('result %d is a %s %s', k, class(v), mat2str(size(v)));
    return
  end
end
if nout == 0
  outcome = 'bad results';
  detail = 'a statement call was accepted';
end
end

function [problems, seen, tried] = record(problems, seen, tried, label, expected, got, detail)
tried = tried + 1;
key = strrep(got, ' ', '_');
if isfield(seen, key)
  seen.(key) = seen.(key) + 1;
else
  seen.(key) = 1;
end
if ~strcmp(expected, got)
  if isempty(detail)
    problems{end + 1} = sprintf('%s: expected %s, got %s', label, expected, got);
  else
    problems{end + 1} = sprintf('%s: expected %s, got %s (%s)', label, expected, got, detail);
  end
end
end

function problems = check_still_works(problems, name, base, R0, beta0, label)
% After a call that gave no results the module must still give the same results
% for the valid arguments.
try
  [R, beta] = feval(name, base{:});
  if ~(same_bits(R, R0) && same_bits(beta, beta0))
    problems{end + 1} = sprintf('after %s: valid call gives %.17g %.17g, first gave %.17g %.17g', ...
                                label, R, beta, R0, beta0);
  end
catch err
  problems{end + 1} = sprintf('after %s: valid call refused: %s', label, err.message);
end
end

addpath(module_dir());
name = getenv('KOLVAR_MODULE');
if ~any(strcmp(name, {'kolvar', 'wkolvar'}))
  error('KOLVAR_MODULE must be kolvar or wkolvar, not "%s"', name);
end
% In a sanitizer build the runtimes must really be in the process, or the run
% would prove nothing about the module's memory use.
if strcmp(getenv('KOLVAR_SANITIZED'), '1') && isempty(strfind(fileread('/proc/self/maps'), 'libasan'))
  error('KOLVAR_SANITIZED is set but no AddressSanitizer runtime is loaded');
end
% The run under valgrind leaves ranges out: Octave 7 loses 16 bytes in a call that
% reads a range's dimensions and then its data (the dimensions of the range's
% wrapper are dropped when it becomes a matrix), and valgrind counts every loss in
% a module call.
no_ranges = strcmp(getenv('KOLVAR_NO_RANGES'), '1');

% The module's messages, as Octave reports them after the function name and ': '.
texts = gateway_messages(name);

table = getenv('KOLVAR_CASES');
fid = open_named_file('KOLVAR_CASES', 'case table');
tab = sprintf('\t');
problems = {};
tried = 0;
seen = struct();       % outcome -> number of cases that ended in it
base = {};
line = fgetl(fid);
while ischar(line)
  fields = regexp(line, tab, 'split');
  switch fields{1}
    case 'base'
      base = cellfun(@make_value, fields(2:end), 'UniformOutput', false);
      [R0, beta0] = feval(name, base{:});
    case 'case'
      [label, nout, ignored, expected] = fields{2:5};
      nout = str2double(nout);
      ignored = strcmp(ignored, '1');
      arg_texts = fields(6:end);
      if no_ranges && any(strncmp(arg_texts, 'range|', 6))
        line = fgetl(fid);
        continue
      end
      if nout >= 3 && ~ignored && strcmp(expected, 'results')
        % The module sets two results at most: Octave refuses to assign a third.
        expected = 'unset output';
      end
      args = cellfun(@make_value, arg_texts, 'UniformOutput', false);
      [got, detail] = run_case(name, nout, ignored, args, texts);
      [problems, seen, tried] = record(problems, seen, tried, label, expected, got, detail);
      if ~strcmp(got, 'results')
        problems = check_still_works(problems, name, base, R0, beta0, label);
      end
    otherwise
      if ~strncmp(line, '#', 1)
        error('%s: not a case table line: %s', table, line);
      end
  end
  line = fgetl(fid);
end
fclose(fid);
if isempty(base) || tried == 0
  error('%s holds no valid arguments or no cases', table);
end

fprintf('%s argument matrix: %d cases\n', name, tried);
outcomes = sort(fieldnames(seen));
for k = 1:numel(outcomes)
  fprintf('  %-14s %d\n', outcomes{k}, seen.(outcomes{k}));
end
report_problems([name ' argument matrix'], problems);
