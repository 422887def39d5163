% Writes quantized_reference.txt: the fit with 'Resolution' of each case of
% quantized_cases.m by the Octave fitter as it was before the fit moved into the
% compiled core (commit 2ba5189, its own Newton iteration on the cells), with
% the modules of a build on the path.  Run from the top of a checkout:
%   octave-cli --no-gui -q --path build/octave --path tests/octave \
%     tests/octave/quantized_reference.m
% Columns: sum(x), sum(x.^2), R, beta, then pci (R_lo beta_lo R_hi beta_hi).
commit = '2ba5189';
old = tempname();
mkdir(fullfile(old, 'private'));
files = {'ggdfit.m', 'ggdlike.m', 'private/ggd_cells.m', 'private/ggd_tails.m', ...
         'private/ggd_logpdf.m'};
for k = 1:numel(files)
  status = system(sprintf('git show %s:matlab/%s > %s', commit, files{k}, fullfile(old, files{k})));
  if status ~= 0
    error('quantized_reference: git show %s:matlab/%s failed', commit, files{k});
  end
end
addpath(old);
cases = quantized_cases();
fid = fopen(fullfile('tests', 'octave', 'quantized_reference.txt'), 'w');
fprintf(fid, '%% The fit with ''Resolution'' of matlab/ggdfit.m at commit %s, cases of\n', commit);
fprintf(fid, '%% quantized_cases.m in order, written by quantized_reference.m.\n');
fprintf(fid, '%% sum(x) sum(x.^2) R beta R_lo beta_lo R_hi beta_hi\n');
for k = 1:size(cases, 1)
  [label, x, freq, delta, alpha] = cases{k, :};
  [phat, pci] = ggdfit(x, alpha, [], freq, 'Resolution', delta);
  fprintf(fid, '%.17g ', sum(x), sum(x .^ 2), phat, pci(1, :), pci(2, :));
  fprintf(fid, '\n');
  fprintf('%-36s R %.6g beta %.6g\n', label, phat);
end
fclose(fid);
rmpath(old);
confirm_recursive_rmdir(false);
rmdir(old, 's');
