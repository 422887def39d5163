function p = refusal_problem_of(fname, call, limit)
% REFUSAL_PROBLEM_OF  How the function fname answers call(), asked for two results
% (the most that ggdfit and ggdlike give): {} when it returns them, real, of class
% double or single, within limit seconds; {identifier, message} when it raises an
% error whose message begins with 'fname: '; {'', what went wrong} otherwise.
started = tic;
try
  [a, b] = call();
  p = {};
  if ~(isreal(a) && isreal(b) && (isa(a, 'double') || isa(a, 'single')) ...
       && strcmp(class(a), class(b)))
    p = {'', sprintf('results of class %s and %s', class(a), class(b))};
  end
catch err
  p = {err.identifier, err.message};
  if ~strncmp(err.message, [fname ': '], numel(fname) + 2)
    p = {'', sprintf('a message not of %s: [%s] %s', fname, err.identifier, err.message)};
  elseif isempty(err.identifier)
    p = {'', ['no identifier: ' err.message]};
  end
end
seconds = toc(started);
if seconds > limit
  p = {'', sprintf('%.1f s, more than %g s', seconds, limit)};
end
end
