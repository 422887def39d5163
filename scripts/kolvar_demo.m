function far = kolvar_demo(examples, png)
% KOLVAR_DEMO  Fits the example data sets, prints the estimates beside the values
% that generated the data, and draws the fits over the data into the PNG file png.
%   far = kolvar_demo(EXAMPLES, PNG)
%
%   Each data set was drawn from a known exponential-power density, so the true R
%   and beta are known: an estimate is right when its 95 % confidence interval
%   (ggdfit) holds the true value, as it does about 19 times in 20.  far is true
%   when an estimate is more than a quarter away from its true value, which at these
%   sample sizes means the fit is broken.  Needs kolvar, wkolvar and the ggd*
%   functions on the path; in Octave it draws with the gnuplot toolkit, headless.
xn = load(fullfile(examples, 'normal.txt'));
xl = load(fullfile(examples, 'laplace.txt'));
n = numel(xn);

% Weighted counts: the normal samples rounded to 0.01, as distinct values and how
% often each occurs.
[u, ~, j] = unique(round(100 * xn) / 100);
counts = accumarray(j, 1);
% Quantized: the normal samples rounded to multiples of 0.25.  A tenth of them are
% exactly 0, where the density of a small R is unbounded: the plain likelihood
% grows without end as R goes to 0, and the fit collapses.  With 'Resolution' each
% value stands for its interval of width 0.25, whose probability is bounded.
delta = 0.25;
q = round(xn / delta) * delta;

% label, samples, weights, resolution, true R and beta, bin width of the histogram,
% title of its panel
cases = {
  sprintf('normal.txt, %d samples', n), xn, [], 0, 2, 0.5, 0.25, ...
      sprintf('normal.txt: %d samples of N(0, 1)', n)
  sprintf('laplace.txt, %d samples', numel(xl)), xl, [], 0, 1, 1, 0.25, ...
      sprintf('laplace.txt: %d Laplace samples', numel(xl))
  sprintf('normal.txt to 0.01: %d values with counts', numel(u)), u, counts, 0, 2, 0.5, 0.25, ...
      sprintf('normal.txt to 0.01: %d values, weighted', numel(u))
  sprintf('normal.txt to %g, ''Resolution'', %g', delta, delta), q, [], delta, 2, 0.5, delta, ...
      sprintf('normal.txt to %g, ''Resolution'', %g', delta, delta)
};

fprintf('%-46s %-9s %-28s %s\n', 'data', 'true', 'R [95% interval]', 'beta [95% interval]');
far = false;
fits = cell(size(cases, 1), 2);
for k = 1:size(cases, 1)
  [label, x, w, res, R0, b0] = cases{k, 1:6};
  if res > 0
    [phat, pci] = ggdfit(x, 0.05, [], [], 'Resolution', res);
  else
    [phat, pci] = ggdfit(x, 0.05, [], w);
  end
  fits(k, :) = {phat, pci};
  fprintf('%-46s %-9s %-28s %s\n', label, sprintf('%g, %g', R0, b0), ...
          estimate(phat(1), pci(:, 1), R0), estimate(phat(2), pci(:, 2), b0));
  far = far || abs(phat(1) - R0) > 0.25 * R0 || abs(phat(2) - b0) > 0.25 * b0;
end
% The same quantized samples through the plain fit, which takes each for a point.
[Rq, bq] = kolvar(q);
fprintf('%-46s %-9s R = %.3g, beta = %.3g: collapsed (%d zeros)\n', ...
        sprintf('normal.txt to %g, plain kolvar', delta), '2, 0.5', Rq, bq, sum(q == 0));
fprintf('(* marks a true value outside its interval)\n');

draw(cases, fits, sprintf('plain kolvar: R = %.1e (collapsed)', Rq), png);
end

function s = estimate(value, ci, truth)
% The estimate and its interval, with a star when the interval misses the truth.
mark = '';
if truth < ci(1) || truth > ci(2)
  mark = '*';
end
s = sprintf('%.4f [%.4f, %.4f]%s', value, ci(1), ci(2), mark);
end

function draw(cases, fits, collapsed, png)
% Per data set a panel: the histogram as a density, the fitted and the true density,
% on a logarithmic y axis; under it the legend, drawn by hand on an invisible axes
% spanning the figure, as the gnuplot toolkit spaces its own legends too widely for
% four panels.
if exist('OCTAVE_VERSION', 'builtin')
  % Headless: gnuplot draws straight into the PNG (its cairo terminal, so no
  % Ghostscript).  Its notices about the toolkit and Ghostscript are not for a demo.
  warning('off', 'Octave:gnuplot-graphics');
  warning('off', 'print:nogs');
  graphics_toolkit('gnuplot');
end
h = figure('visible', 'off');
key = axes('position', [0 0 1 1], 'visible', 'off', 'xlim', [0 1], 'ylim', [0 1]);
grey = [0.4 0.4 0.4];
blue = [0 0.35 0.8];
red = [0.85 0.2 0.1];
for k = 1:size(cases, 1)
  [x, w, res, R0, b0, width, heading] = cases{k, 2:end};
  phat = fits{k, 1};
  pci = fits{k, 2};
  if isempty(w)
    w = ones(size(x));
  end
  top = ceil(max(abs(x)) / width + 0.5);
  edges = ((-top:top) - 0.5) * width;        % bins centred on multiples of width
  bin = floor(x(:) / width + 0.5) + top + 1;
  mass = accumarray(bin, w(:), [numel(edges) - 1, 1]) / (sum(w) * width);
  shown = mass > 0;
  t = linspace(edges(1), edges(end), 801);

  left = 0.09 + 0.5 * (1 - mod(k, 2));
  bottom = 0.69 - 0.455 * (k > 2);
  axes('position', [left, bottom, 0.38, 0.2]);
  % The histogram as one staircase: each bin a step at its density, joined to the
  % next by a riser; an empty bin drops to the foot of the axis, which a log axis
  % cannot put at 0.
  foot = min(mass(shown)) / 3;
  level = mass';
  level(~shown) = foot;
  sx = [edges(1), reshape([edges(1:end - 1); edges(2:end)], 1, []), edges(end)];
  sy = [foot, reshape([level; level], 1, []), foot];
  semilogy(sx, sy, '-', 'color', grey, 'linewidth', 1.5);
  hold on
  semilogy(t, ggdpdf(t, phat(1), phat(2)), '-', 'color', blue, 'linewidth', 2.5);
  semilogy(t, ggdpdf(t, R0, b0), '--', 'color', red, 'linewidth', 2);
  hold off
  axis([edges(1), edges(end), foot, 3 * max(mass)]);
  set(gca, 'fontsize', 6);
  title(heading, 'fontsize', 6.5);
  xlabel('x');
  ylabel('density (log scale)');

  entries = {
    grey, '-',    sprintf('data: histogram, bins of %g', width)
    blue, '-',    sprintf('fit, 95%% CI: R = %.3f [%.3f, %.3f]', phat(1), pci(:, 1))
    blue, 'none', sprintf('                  \\beta = %.3f [%.3f, %.3f]', phat(2), pci(:, 2))
    red,  '--',   sprintf('true: R = %g, \\beta = %g', R0, b0)
  };
  if res > 0
    entries(end + 1, :) = {[0 0 0], 'none', collapsed};
  end
  for e = 1:size(entries, 1)
    y = bottom - 0.1 - 0.022 * (e - 1);
    line([left, left + 0.035], [y, y], 'parent', key, 'color', entries{e, 1}, ...
         'linestyle', entries{e, 2}, 'linewidth', 2);
    text(left + 0.045, y, entries{e, 3}, 'parent', key, 'fontsize', 6, ...
         'verticalalignment', 'middle');
  end
end
print(h, '-dpngcairo', '-S1200,1000', png);
close(h);
end
