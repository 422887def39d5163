function ggd_usage(fname)
% GGD_USAGE  The error raised when FNAME is called with too few arguments.
%   ggd_usage(FNAME) raises FNAME:Usage with the usage lines of FNAME: the
%   lines of the form "y = FNAME(...)" that open its help text, so that the
%   usage is written once, in the help.
lines = regexp(help(fname), '[^\n]*', 'match');
call = ['^\s*(\[[^\]]*\]|\w+)\s*=\s*' fname '\('];
first = find(~cellfun('isempty', regexp(lines, call, 'once')), 1);
usage = {};
for k = first:numel(lines)
  if isempty(regexp(lines{k}, call, 'once'))
    break
  end
  usage{end + 1} = ['  ' strtrim(lines{k})];
end
if isempty(usage)
  usage = {['  see help ' fname]};
end
text = sprintf('\n%s', usage{:});
error([fname ':Usage'], '%s: too few arguments.  Usage:%s', fname, text);
end
