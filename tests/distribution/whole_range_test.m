% Every distribution function returns quickly and sensibly for parameters drawn
% over the whole range of the doubles: R and beta log-uniform from 5e-324 to
% 1e308 (with the edges themselves), x of every magnitude and both signs, p
% from 5e-324 to 1 - eps/2, sizes from 0 to a few thousand.  Each call must
% return within the time limit, and its answer must be
%   - NaN exactly where a parameter is not valid (or x or p is NaN);
%   - ggdpdf: >= 0, finite where the log density (a crude independent form,
%     log(R) + log(beta)/R - log(2) - gammaln(1/R) - beta*|x|^R) is clearly
%     below the overflow, Inf where clearly above, 0 where clearly below the
%     smallest double;
%   - ggdcdf: in [0, 1], the two tails adding to 1 where both exceed 1e-3,
%     F(-x) equal to the upper tail at x, nondecreasing in x;
%   - ggdinv: of the sign of p - 1/2, nondecreasing in p, -Inf, 0 and Inf at
%     p = 0, 1/2 and 1;
%   - ggdrnd: no NaN, the size asked for;
%   - ggdstat: m = 0 and v >= 0.
%
% Usage: octave-cli whole_range_test.m (with the modules and matlab/ on the path).
1;

limit = 5;          % seconds a call may take
rand('state', 20261224);
randn('state', 20261224);
problems = {};

function v = log_uniform(n, lo, hi)
v = exp(log(lo) + (log(hi) - log(lo)) * rand(n, 1));
end

% Parameters: log-uniform, the edges of the range, and invalid values.
edges = [5e-324; 1e-308; 1e-300; 1e-16; 1; 1e16; 1e300; 1e308; realmax];
R = [log_uniform(40, 5e-324, 1e308); edges; 0.05; 0.5; 1.3; 2; 8; 100; 1000];
beta = [log_uniform(numel(R) - numel(edges), 5e-324, 1e308); flipud(edges)];
bad = [0 1; -1 1; NaN 1; Inf 1; 1 0; 1 -2; 1 NaN; 1 Inf];
params = [R beta; R(end:-1:1) beta; bad];
% Points and probabilities of every magnitude.
mags = log_uniform(300, 5e-324, realmax);
x = [mags .* sign(rand(300, 1) - 0.5); 0; -0; Inf; -Inf; NaN; realmin; -realmax];
p = sort([log_uniform(200, 5e-324, 1); 1 - log_uniform(60, eps / 2, 0.5); 0; 0.5; 1]);

for k = 1:size(params, 1)
  [Rk, bk] = deal(params(k, 1), params(k, 2));
  label = sprintf('R = %.17g, beta = %.17g', Rk, bk);
  valid = Rk > 0 && Rk < Inf && bk > 0 && bk < Inf;

  t0 = tic;
  y = ggdpdf(x, Rk, bk);
  F = ggdcdf(x, Rk, bk);
  U = ggdcdf(x, Rk, bk, 'upper');
  Fm = ggdcdf(-x, Rk, bk);
  q = ggdinv(p, Rk, bk);
  n = floor(3000 * rand());
  r = ggdrnd(Rk, bk, n, 1);
  [m, v] = ggdstat(Rk, bk);
  took = toc(t0);
  if took > limit
    problems{end + 1} = sprintf('%s: the calls took %.1f s', label, took);
  end
  if ~isequal(size(r), [n 1])
    problems{end + 1} = sprintf('%s: ggdrnd gave %s draws for %d', label, mat2str(size(r)), n);
  end

  if ~valid
    if ~all(isnan([y; F; U; q; r; m; v]))
      problems{end + 1} = sprintf('%s (not valid): a result is not NaN', label);
    end
    continue
  end
  known = ~isnan(x);
  if any(isnan(y(known))) || any(isnan(F(known))) || any(isnan(U(known))) ...
     || any(isnan(q)) || any(isnan(r)) || isnan(m) || isnan(v)
    problems{end + 1} = sprintf('%s: NaN for valid parameters', label);
    continue
  end
  if ~all(isnan([y(~known); F(~known); U(~known)]))
    problems{end + 1} = sprintf('%s: x = NaN gives a number', label);
  end

  % ggdpdf against the log density, where that is clearly on one side.
  % (trusted where its terms are small enough for their rounding not to matter)
  logp = log(Rk) + log(bk) / Rk - log(2) - gammaln(1 / Rk) - exp(log(bk) + Rk * log(abs(x)));
  trusted = abs(log(bk) / Rk) < 1e12 && gammaln(1 / Rk) < 1e12;
  if any(y(known) < 0) || trusted && (any(isfinite(logp) & logp < 700 & ~isfinite(y)) ...
     || any(logp > 712 & y < Inf) || any(logp < -760 & y > 0))
    problems{end + 1} = sprintf('%s: ggdpdf out of its bounds', label);
  end

  % ggdcdf: probabilities, tails adding to 1, mirror, order.
  if any(F(known) < 0 | F(known) > 1 | U(known) < 0 | U(known) > 1)
    problems{end + 1} = sprintf('%s: ggdcdf outside [0, 1]', label);
  end
  both = known & F > 1e-3 & U > 1e-3;
  if any(abs(F(both) + U(both) - 1) > 4 * eps)
    problems{end + 1} = sprintf('%s: F + (1 - F) differs from 1 by %g', label, ...
                                max(abs(F(both) + U(both) - 1)));
  end
  if any(abs(Fm(known) - U(known)) > 4 * eps * U(known))
    problems{end + 1} = sprintf('%s: F(-x) differs from 1 - F(x)', label);
  end
  [xs, order] = sort(x(known));
  Fs = F(known);
  if any(diff(Fs(order)) < 0)
    problems{end + 1} = sprintf('%s: ggdcdf decreases in x', label);
  end

  % ggdinv: sign, order, infinities.
  side = sign(p - 0.5);
  if any(sign(q) ~= side & q ~= 0) || any(diff(q) < 0)
    problems{end + 1} = sprintf('%s: ggdinv has the wrong sign or order', label);
  end
  if q(1) ~= -Inf || q(end) ~= Inf || q(p == 0.5) ~= 0
    problems{end + 1} = sprintf('%s: ggdinv(0, 1/2, 1) is not -Inf, 0, Inf', label);
  end
  if m ~= 0 || ~(v >= 0)
    problems{end + 1} = sprintf('%s: ggdstat gives m = %g, v = %g', label, m, v);
  end
end

% Arrays of parameters: the same answers as the scalar calls, element by element.
k = 1:12;
yk = ggdpdf(x(k), params(k, 1), params(k, 2));
for j = k
  if ~isequaln(yk(j), ggdpdf(x(j), params(j, 1), params(j, 2)))
    problems{end + 1} = sprintf('ggdpdf of arrays differs from scalar calls at %d', j);
  end
end

if ~isempty(problems)
  printf('%s\n', problems{:});
  error('whole_range_test: %d problem(s)', numel(problems));
end
printf('whole_range_test: %d parameter pairs, %d points, %d probabilities\n', ...
       size(params, 1), numel(x), numel(p));
