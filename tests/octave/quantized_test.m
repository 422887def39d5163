% The fit with 'Resolution' of the quantized data sets of quantized_cases.m stays
% where the Octave fitter put it before the fit moved into the compiled core
% (quantized_reference.txt, written by quantized_reference.m), within that
% fitter's own tolerance, and the new point is at least as likely.  That fitter
% took the gradient and Hessian of nll by central differences of step 1e-4 and
% ended when 40 halvings of a step found no decrease of nll: at the maximum nll
% is flat to its rounding error e (about 1e-11 here) within sqrt(2 e / H) of it,
% H = N times about 1 in log(R) and log(scale), 5e-8 at N = 1e4, and its step
% ended anywhere within a few of those.  So phat may move by 5e-7 and pci by
% 2e-6 of their values (the bounds of the old fitter came from its differences
% of nll, good to about 1e-6).
[~, ~, root] = tool_paths();
addpath(fullfile(root, 'matlab'));
addpath(module_dir());
phat_tolerance = 5e-7;
pci_tolerance = 2e-6;

fid = fopen(fullfile(root, 'tests', 'octave', 'quantized_reference.txt'), 'r');
reference = [];
line = fgetl(fid);
while ischar(line)
  if ~strncmp(line, '%', 1)
    reference(end + 1, :) = sscanf(line, '%f')';
  end
  line = fgetl(fid);
end
fclose(fid);

cases = quantized_cases();
problems = {};
if size(reference, 1) ~= size(cases, 1)
  problems{end + 1} = sprintf('%d cases, %d rows of reference', size(cases, 1), size(reference, 1));
end
for k = 1:min(size(cases, 1), size(reference, 1))
  [label, x, freq, delta, alpha] = cases{k, :};
  row = reference(k, :);
  % sums of multiples of 0.5 below 2^52: exact
  if sum(x) ~= row(1) || sum(x .^ 2) ~= row(2)
    problems{end + 1} = sprintf('%s: the data differ from those recorded', label);
    continue
  end
  [phat, pci] = ggdfit(x, alpha, [], freq, 'Resolution', delta);
  was = row(3:4);
  pci_was = [row(5:6); row(7:8)];
  moved = max(abs(phat ./ was - 1));
  pci_moved = max(abs(pci(:) ./ pci_was(:) - 1));
  % nll at the new point, less that at the recorded one: no more than rounding
  nll = ggdlike(phat, x, [], freq, 'Resolution', delta);
  gain = ggdlike(was, x, [], freq, 'Resolution', delta) - nll;
  printf('%-36s R %.10g beta %.10g: phat moved %.1e, pci %.1e, nll lower by %.1e\n', ...
         label, phat, moved, pci_moved, gain);
  if ~(moved <= phat_tolerance && pci_moved <= pci_tolerance && gain >= -1e-14 * abs(nll))
    problems{end + 1} = sprintf('%s: phat %.17g %.17g, recorded %.17g %.17g; pci moved by %.2e', ...
                                label, phat, was, pci_moved);
  end
end
report_problems('quantized_test', problems);
