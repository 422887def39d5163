function cases = quantized_cases()
% QUANTIZED_CASES  Quantized data sets for the comparison of the fit with
% 'Resolution' against the values recorded in quantized_reference.txt: a cell
% array with one row per case, {label, x, freq, delta, alpha}.
%
% The draws use only rand and randn with a set state, and exact transforms:
% the Laplace variate from one uniform, the exponent 0.5 from a Gamma(2, 1)
% variate as the sum of two exponential ones (|X|^0.5 * beta ~ Gamma(2, 1)).
% quantized_reference.txt holds sum(x) and sum(x.^2) of each case, so that a
% change of the generators shows as such and not as a change of the fit.
randn('state', 31); rand('state', 31);
normal = randn(1e4, 1);
u = rand(2e4, 1) - 0.5;
laplace = -sign(u) .* log(1 - 2 * abs(u));
g = -log(rand(2e4, 1)) - log(rand(2e4, 1));
half = sign(rand(2e4, 1) - 0.5) .* g .^ 2;         % R = 0.5, beta = 1
% The 2x2 Haar detail of an 8-bit image: a ramp plus normal noise of sd 20;
% the detail of independent normal noise is normal with sd 40.
im = min(max(round(128 + 20 * randn(160, 160) + (1:160)' * ones(1, 160) / 4), 0), 255);
detail = im(1:2:end, 1:2:end) - im(2:2:end, 1:2:end) - im(1:2:end, 2:2:end) + im(2:2:end, 2:2:end);
lq = round(2 * laplace) / 2;
[lu, ~, j] = unique(lq);

cases = {
  'normal, sd 10, to integers',            round(10 * normal), [],               1,   0.05
  'normal, sd 1, to integers',             round(normal),      [],               1,   0.05
  'Laplace to 0.5',                        lq,                 [],               0.5, 0.05
  'Laplace to 0.5, values and counts',     lu,                 accumarray(j, 1), 0.5, 0.01
  'R 0.5 to integers',                     round(half),        [],               1,   0.05
  'Haar detail of an 8-bit image',         detail(:),          [],               1,   0.05
};
end
