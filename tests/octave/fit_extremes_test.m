% Every call of ggdfit and ggdlike returns within seconds, whatever the exponent,
% rate, grid step, frequency or alpha, with answers that are finite where the
% value is a double, the limit (0 or Inf) where it is not, and NaN only for
% invalid parameters:
%   1. the calls that once ran for hours or days, or failed inside the host;
%   2. ggdlike at extreme parameters, steps and frequencies against mpmath
%      (extreme_reference.py, whose output the tables below are);
%   3. the bounds of ggdfit for alpha from 5e-324 to 1 - eps;
%   4. ggdlike over a grid of R and beta from 5e-324 to 1e308;
%   5. ggdfit of data scaled by 1e-300 ... 1e300, with steps, censoring and
%      frequencies likewise: the fit of scaled data is that of the data with
%      the same R and beta divided by scale^R.
[~, ~, root] = tool_paths();
addpath(fullfile(root, 'matlab'));
addpath(module_dir());
warning('off', 'ggdfit:cap');
warning('off', 'ggdfit:zeros');
limit = 30;   % seconds for any one call (those that hung took hours; the margin is for a loaded machine)
problems = {};
% a equals b within relative * abs(b) + absolute, or both are the same infinity
close_to = @(a, b, relative, absolute) a == b | abs(a - b) <= relative * abs(b) + absolute;

% 1. Calls that once hung or failed.
started = tic;
[phat, pci] = ggdfit([0 0 1 2 -3 0.5]);
seconds = toc(started);
[R, beta] = kolvar([0 0 1 2 -3 0.5]);
if ~(seconds < limit && same_bits(phat(1), R) && same_bits(phat(2), beta) ...
     && ~any(isnan(pci(:))) && all(pci(1, :) <= phat & phat <= pci(2, :)))
  problems{end + 1} = sprintf('ggdfit([0 0 1 2 -3 0.5]): %.1f s, phat %s, pci %s', ...
                              seconds, mat2str(phat), mat2str(pci));
end
randn('state', 51);
x = randn(1e6, 1);
started = tic;
[phat, pci] = ggdfit(x, 'Resolution', 1e-6);
seconds = toc(started);
% cells of 1e-6 sd: the plain fit up to terms in delta^2
[plain, plain_pci] = ggdfit(x);
if ~(seconds < limit && all(abs(phat ./ plain - 1) < 1e-9) && all(abs(pci(:) ./ plain_pci(:) - 1) < 1e-6))
  problems{end + 1} = sprintf(['ggdfit(randn(1e6, 1), ''Resolution'', 1e-6): %.1f s, ' ...
                               'phat %.17g %.17g, plain %.17g %.17g'], seconds, phat, plain);
end
x = x(1:50);
plain = ggdfit(x);
for delta = [1e-300 5e-324]
  started = tic;
  phat = ggdfit(x, 'Resolution', delta);
  seconds = toc(started);
  if ~(seconds < limit && all(abs(phat ./ plain - 1) < 1e-9))
    problems{end + 1} = sprintf('ggdfit(x, ''Resolution'', %g): %.1f s, phat %.17g %.17g, plain %.17g %.17g', ...
                                delta, seconds, phat, plain);
  end
end

% 2. R beta delta, x, censoring, freq, nlogL, avar by columns
like_table = {
  9.9999999999999998e-13 1 0, [0.5 2], [0 0], [1 1], 53262042231889.953 9.0478017063176636e-39 -9.0478017063176643e-27 -9.0478017063176643e-27 5.0904780170631768e-13
  4.9406564584124654e-324 1 0, [0.5 2], [0 0], [1 1], Inf 0 -0 -0 4.9406564584124654e-324
  0.050000000000000003 1.0000000000000001e+300 0, [0.5 -2 3], [0 0 0], [1 1 1], 3.0576685613157609e+300 -0 0.82733317679174601 0.82733317679174601 -1.5308983164270267e+300
  2 4.9406564584124654e-324 0, [0.5 2], [0 0], [1 1], 745.58480180723063 0.0026874125511625485 -0 -0 0
  2 1e+308 0, [0.5 2], [0 0], [1 1], Inf -0 0.38471867757039024 0.38471867757039024 -3.022222222222222e+307
  20 1 0, [0 0.25 -1], [0 0 0], [1 2 3], 6.9977646483479301 -694.78021489676939 34.739010738998488 34.739010738998488 1.5963827966754083
  1000000000000 1 0, [0.5 -1], [0 0], [1 1], 2.3862943611187362 -2.3207980365141167e+35 2.3207980365141169e+23 2.3207980365141169e+23 267920196348.58832
  2 0.5 1e-300, [0 1 -3], [0 0 0], [1 1 1], 2080.0833992942553 -0.064688104788549874 0.1227727464741644 0.1227727464741644 -0.066345991936951454
  2 0.5 4.9406564584124654e-324, [1 -3], [0 0], [1 1], 1495.7180209091719 -0.042155792280704985 0.11474290880595241 0.11474290880595241 -0.062316158917911119
  2 0.5 1, [0 1 -3 40], [0 0 0 0], [5 3 2 1], 804.01991910884203 -4.0563255279291549e-07 0.00017452945793682229 0.00017452945793682229 -0.00032006089043631821
  2 0.5 0, [3 -40 1], [1 1 0], [1 1 1], 812.63510676846886 4.2282522496304684e-08 0.00016902255581770375 0.00016902255581770375 -0.00031130901685873008
  0.5 2 0.5, [3 -40 1], [1 1 0], [1 2 1], 26.608419707959762 -0.00040737687376143141 0.020865695106401027 0.020865695106401027 -0.13549927291948252
  1 1 0, [0.5 -2], [0 0], [1e+308 1e+308], Inf -2.2840792845847619e-308 3.4714816217987402e-308 3.4714816217987402e-308 -4.7761673956853378e-308
  1 1 0, [0.5 -2], [0 0], [4.9406564584124654e-324 1e-300], 2.6931471805599453e-300 -3.0835721950032247e+299 7.3583109410422795e+299 7.3583109410422795e+299 -7.5590959059759879e+299
};
for k = 1:size(like_table, 1)
  [R, beta, delta, x, c, f, expected] = like_table{k, 1:7};
  expected_avar = reshape([like_table{k, 8:11}], 2, 2);
  options = {};
  if delta > 0
    options = {'Resolution', delta};
  end
  started = tic;
  [nlogL, avar] = ggdlike([R beta], x, c, f, options{:});
  seconds = toc(started);
  % nlogL within 1e-12 of its value; avar, a statistical measure whose terms
  % cancel at these extremes, within 1e-6 of its largest entry (or an absolute
  % 1e-300 where that underflows)
  scale = max(abs(expected_avar(:)));
  if ~(seconds < limit && close_to(nlogL, expected, 1e-12, 0) ...
       && all(close_to(avar(:), expected_avar(:), 0, max(1e-6 * scale, 1e-300))))
    problems{end + 1} = sprintf('ggdlike([%.17g %.17g], %s, %s, %s, %g): %.1f s, nlogL %.17g (%.17g), avar %s (%s)', ...
                                R, beta, mat2str(x), mat2str(c), mat2str(f), delta, seconds, ...
                                nlogL, expected, mat2str(avar, 6), mat2str(expected_avar, 6));
  end
end

% 3. alpha, z: log(pci(2, :) ./ pci(1, :)) = 2 * z * se ./ phat
z_table = [
  4.9406564584124654e-324 38.485408335567342
  9.9998886718268301e-321 38.287221166827777
  1e-300 37.065787880772127
  9.9999999999999998e-13 7.1305068481713247
  0.050000000000000003 1.9599639845400543
  0.5 0.67448975019608171
  0.99999999999999978 2.7829164246717671e-16
];
randn('state', 52);
x = randn(400, 1);
phat = ggdfit(x);
[~, avar] = ggdlike(phat, x);
relative_se = sqrt(diag(avar))' ./ phat;
for k = 1:size(z_table, 1)
  [alpha, z] = deal(z_table(k, 1), z_table(k, 2));
  started = tic;
  [~, pci] = ggdfit(x, alpha);
  seconds = toc(started);
  % within 1e-9, or a few rounding errors of the bounds when z is tiny
  width = log(pci(2, :) ./ pci(1, :));
  expected = 2 * z * relative_se;
  if ~(seconds < limit && all(abs(width - expected) <= 1e-9 * expected + 4 * eps))
    problems{end + 1} = sprintf('ggdfit(x, %g): %.1f s, pci %s', alpha, seconds, mat2str(pci));
  end
end

% 4. Every R and beta of the grid, every kind of observation, within the limit:
% nlogL never NaN, avar without NaN where nlogL is finite (where nlogL
% overflows its derivatives often do too; the table above holds cases where
% they do not); invalid parameters: NaN.
values = [5e-324 1e-300 1e-12 0.05 1 2 20 1e12 1e300 1e308];
x = [0 0.5 -2 3];
far = [1e-300 -1e300];
kinds = {
  'exact',                 {x}
  'exact, far',            {far}
  'cells of 1',            {x, [], [], 'Resolution', 1}
  'cells of 1e-300',       {x, [], [], 'Resolution', 1e-300}
  'cells of 1e300',        {x, [], [], 'Resolution', 1e300}
  'cells of 1, far',       {far, [], [], 'Resolution', 1}
  'censored',              {x, x > 2}
  'censored, far',         {far, [false true]}
  'censored cells of 0.5', {x, x > 2, [], 'Resolution', 0.5}
  'frequencies',           {x, [], [1e308 1 5e-324 1e300]}
};
for k = 1:size(kinds, 1)
  [label, args] = kinds{k, :};
  for R = values
    for beta = values
      started = tic;
      [nlogL, avar] = ggdlike([R beta], args{:});
      seconds = toc(started);
      if ~(seconds < limit && ~isnan(nlogL) && (isinf(nlogL) || ~any(isnan(avar(:)))))
        problems{end + 1} = sprintf('ggdlike([%g %g]), %s: %.1f s, nlogL %g, avar %s', ...
                                    R, beta, label, seconds, nlogL, mat2str(avar, 4));
      end
    end
  end
  for p = [0 1; -1 1; Inf 1; NaN 1; 1 0; 1 -1; 1 Inf; 1 NaN]'
    [nlogL, avar] = ggdlike(p, args{:});
    if ~(isnan(nlogL) && all(isnan(avar(:))))
      problems{end + 1} = sprintf('ggdlike(%s), %s: nlogL %g, avar %s', mat2str(p'), label, ...
                                  nlogL, mat2str(avar, 4));
    end
  end
end

% 5. Scaled data.  base: normal samples, exact or in cells of a tenth of the sd;
% clipped at the upper 5 % point or, in cells, at the cell of 1.6, the clipped
% ones censored (on the grid a value of 1.6 then means |X| >= 1.55).
randn('state', 53);
base = randn(2000, 1);
edge = 1.6448536269514722;   % the upper 5 % point of the normal distribution
clipped = max(min(base, edge), -edge);
q = round(10 * base) / 10;
q_clipped = max(min(q, 1.6), -1.6);
% label, x, censoring, freq, delta (all at scale 1)
fits = {
  'exact',                 base,      [],                     [],                     0
  'cells of 0.1',          q,         [],                     [],                     0.1
  'censored',              clipped,   abs(clipped) == edge,   [],                     0
  'censored cells of 0.1', q_clipped, abs(q_clipped) == 1.6,  [],                     0.1
  'frequencies 1e-300',    base,      [],                     1e-300 * ones(2000, 1), 0
  'frequencies 1e300',     base,      [],                     1e300 * ones(2000, 1),  0
};
scales = [1e-300 1e-150 1e-20 1 1e20 1e150 1e300];
for k = 1:size(fits, 1)
  [label, x, c, f, delta] = fits{k, :};
  reference = [];
  for s = [1 scales]
    options = {};
    if delta > 0
      options = {'Resolution', s * delta};
    end
    started = tic;
    [phat, pci] = ggdfit(s * x, [], c, f, options{:});
    seconds = toc(started);
    if s == 1 && isempty(reference)
      reference = phat;
      if ~(phat(1) > 1.8 && phat(1) < 2.2)
        problems{end + 1} = sprintf('%s: R %.17g at scale 1, expected near 2', label, phat(1));
      end
      continue
    end
    % log(beta) at scale s: log(beta) - R * log(s); beyond the doubles: 0 or Inf
    expected = log(reference(2)) - reference(1) * log(s);
    if expected > log(realmax)
      beta_ok = phat(2) == Inf;
    elseif expected < log(realmin * eps)
      beta_ok = phat(2) < realmin;
    else
      beta_ok = abs(log(phat(2)) - expected) < 1e-8 * max(1, abs(expected));
    end
    if ~(seconds < limit && abs(phat(1) / reference(1) - 1) < 1e-8 && beta_ok ...
         && ~any(isnan(pci(:))) && all(pci(1, :) <= phat & phat <= pci(2, :)))
      problems{end + 1} = sprintf('%s at scale %g: %.1f s, phat %.17g %.17g, at scale 1 %.17g %.17g, pci %s', ...
                                  label, s, seconds, phat, reference, mat2str(pci, 6));
    end
  end
end
report_problems('fit_extremes_test', problems);
