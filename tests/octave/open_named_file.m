function fid = open_named_file(variable, what)
% OPEN_NAMED_FILE  Opens for reading the file that the environment variable names;
% an error that says what the file should hold when it cannot.
path = getenv(variable);
fid = -1;
if ~isempty(path)
  fid = fopen(path, 'r');
end
if fid < 0
  error('%s does not name a readable %s: "%s"', variable, what, path);
end
end
