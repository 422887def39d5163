% Every .m file of matlab/ (and matlab/private/) must run in MATLAB as well as
% Octave: no Octave-only syntax, no Octave-only or statistics-package functions.
%
% Scanned: every line outside comments and outside single-quoted strings.
% Comment text (the help texts) is free, and so are the %! test blocks at the
% end of a function file: MATLAB reads them as comments, and only Octave's
% test command runs them.
%
% Usage: octave-cli matlab_syntax_test.m MATLAB_DIR
1;  % a script file: the helper comes first

function code = code_part(line)
% The line with its comment cut and the text of its single-quoted strings
% blanked.  A quote opens a string unless it follows something that can be
% transposed (a name, a number, a closing bracket, a dot or another quote).
if regexp(line, '^\s*%', 'once')
  code = '';
  return
end
code = line;
in_string = false;
k = 1;
while k <= numel(code)
  ch = code(k);
  if in_string
    if ch == ''''
      if k < numel(code) && code(k + 1) == ''''
        code(k:k + 1) = '  ';
        k = k + 1;
      else
        in_string = false;
      end
    else
      code(k) = ' ';
    end
  elseif ch == ''''
    before = strtrim(code(1:k - 1));
    in_string = isempty(before) || isempty(regexp(before(end), '[\w)\]}.'']', 'once'));
  elseif ch == '%'
    code = code(1:k - 1);
    break
  end
  k = k + 1;
end
if isempty(strtrim(code))
  code = '';
end
end

args = argv();
if isempty(args)
  error('matlab_syntax_test: give the folder matlab/ as the argument');
end
root = args{1};
files = [dir(fullfile(root, '*.m')); dir(fullfile(root, 'private', '*.m'))];
if numel(files) < 2
  error('matlab_syntax_test: no .m files found in %s', root);
end

% pattern, what it is (patterns match the code with strings and comments cut)
rules = {
  '#',                                       '# (an Octave comment or directive)'
  '!',                                       '! or != (use ~ and ~=)'
  '\+\+|--(?=\s*[;,)\]]|\s*$)',             '++ or -- (increment)'
  '[-+*/^|&]=',                              'an assignment operator such as +='
  '"',                                       'a double-quoted string'
  '\<(endfunction|endif|endfor|endwhile|endswitch|end_try_catch|end_unwind_protect|unwind_protect|until)\>', ...
                                             'an Octave block keyword'
  '(?<![\w.])(printf|puts|fputs|fdisp|print_usage|common_size|columns|rows|postpad|prepad|nthargout|isargout|merge|ifelse|randg|rande|randp|gampdf|gamcdf|gaminv|gamrnd|gamfit|gamlike|gamstat|normpdf|normcdf|norminv|normrnd)\s*\(', ...
                                             'a function MATLAB lacks in its core'
};

problems = {};
scanned = 0;
for f = files'
  path = fullfile(f.folder, f.name);
  lines = strsplit(fileread(path), "\n");
  for n = 1:numel(lines)
    code = code_part(lines{n});
    if isempty(code)
      continue
    end
    scanned = scanned + 1;
    for r = 1:size(rules, 1)
      if ~isempty(regexp(code, rules{r, 1}, 'once'))
        problems{end + 1} = sprintf('%s:%d: %s: %s', f.name, n, rules{r, 2}, strtrim(lines{n}));
      end
    end
  end
end

if scanned < 100
  error('matlab_syntax_test: only %d lines of code found', scanned);
end
if ~isempty(problems)
  printf('%s\n', problems{:});
  error('matlab_syntax_test: %d line(s) use Octave-only syntax', numel(problems));
end
printf('matlab_syntax_test: %d files, %d lines of code, all MATLAB syntax\n', numel(files), scanned);
