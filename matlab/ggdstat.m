function [m, v] = ggdstat(R, beta)
% GGDSTAT  Mean and variance of the exponential-power distribution.
%   [m, v] = ggdstat(R, beta)
%
%   The mean m (0: the distribution is symmetric about 0) and the variance
%
%       v = gamma(3/R) / gamma(1/R) * beta^(-2/R)
%
%   of the exponential-power distribution with exponent R and rate beta,
%   density R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta * abs(x)^R).  In
%   scale form, s = beta^(-1/R), v = s^2 * gamma(3/R) / gamma(1/R).
%
%   Arguments:
%     R     the exponent, real array; valid where 0 < R < Inf.
%     beta  the rate, real array; valid where 0 < beta < Inf.
%   A scalar stands for every element; non-scalar R and beta must have one
%   size.  Where R or beta is not valid, m and v are NaN.  v is Inf or 0
%   where the variance lies beyond the doubles.  The numbers come from the
%   compiled module ggdcore.
%
%   Errors (identifier: meaning):
%     ggdstat:Usage         fewer than two arguments; the usage is shown.
%     ggdstat:BadR, ggdstat:BadBeta
%                           that argument is not a real numeric array.
%     ggdstat:SizeMismatch  R and beta are non-scalars of different sizes.
%     ggdstat:NoModule      the compiled module ggdcore is not on the path.
%     ggdstat:NoMemory      no memory for the result.
%
%   Example:
%     [m, v] = ggdstat(2, 0.5)      % 0 and 1: the standard normal
%     [m, v] = ggdstat(1, [1 2])    % Laplace: v = 2 ./ beta.^2
%
%   See also GGDPDF, GGDRND, GGDFIT.
if nargin < 2
  ggd_usage('ggdstat');
end
[cls, sz] = ggd_common_size('ggdstat', {'R', 'beta'}, R, beta);
try
  R = full(double(R));
  beta = full(double(beta));
  valid = ggd_valid(R, beta) & true(sz);
  v = ggdcore(8, R, beta);
  v = reshape(v, sz);
  m = NaN(sz);
  m(valid) = 0;
  m = cast(m, cls);
  v = cast(v, cls);
catch err
  ggd_module_failure('ggdstat', err);
end
end

% Reference values from mpmath at 256 bits (tests/distribution/ggd_reference.py).
%!shared var_table
%! % ggd_reference.py: var table begins
%! % columns: R beta variance
%! var_table = [
%! 0.05 10.0 1.1400633324284722e+23;
%! 0.3 0.2 5967687118.070787;
%! 0.3 7.0 0.303402449666074;
%! 0.5 1.0 120.0;
%! 0.75 3.0 0.358910703280904;
%! 1.0 7.0 0.04081632653061224;
%! 2.0 0.2 2.5;
%! 2.0 1.0 0.5;
%! 2.0 1e-300 4.9999999999999995e+299;
%! 2.0 1e+300 5e-301;
%! 4.0 0.5 0.477988797486125;
%! 8.0 1e+300 3.146342659193049e-76;
%! 10.0 1.0 0.3144548869294776;
%! 10.0 7.0 0.21307806315552827;
%! 100.0 1.0 0.32972086879273727;
%! 1000.0 1e-300 1.3255015354489668;
%! 1000.0 1.0 0.33295093218393745;
%! 1000.0 1e+300 0.08363349289112988;
%! 0.005 380.0 6.52887606721463;
%! 0.001 1900.0 106908.85838316218;
%! 1e-05 191000.0 3.6984932823151e+70;
%! 0.0101 190.0 0.2673144934782565;
%! 0.0099 200.0 0.00047290975476373364;
%! 7000.0 2.0 0.3332124130835256;
%! 100000.0 1.0 0.33332948547043095;
%! 3000000.0 1e+300 0.33317973479020674;
%! 1e+300 1e-300 0.3333333333333333;
%! ];
%! % ggd_reference.py: var table ends

%!test
%! t = var_table;
%! [m, v] = ggdstat(t(:, 1), t(:, 2));
%! assert(m, zeros(size(m)));
%! % 1e-12, and below R = 0.05 in proportion to the condition of v, about 2/R
%! assert(all(abs(v - t(:, 3)) ./ t(:, 3) < 1e-12 * max(1, 0.05 ./ t(:, 1))));

%!test
%! [m, v] = ggdstat([2 1 1], [0.5 1 2]);
%! assert(m, [0 0 0]);
%! assert(v, [1 2 0.5], 4 * eps);

%!test
%! [m, v] = ggdstat([0 -1 NaN Inf 1 1], [1 1 1 1 0 NaN]);
%! assert(m, NaN(1, 6));
%! assert(v, NaN(1, 6));

%!assert (class(ggdstat(single(2), 1)), 'single')
%!error <ggdstat: beta is 1x3 against R 1x2; the non-scalar arguments must have one size> ggdstat([1 2], [1 2 3])
%!error <ggdstat: R must be a real numeric array, not a cell array> ggdstat({1}, 1)
%!error <ggdstat: too few arguments.  Usage:\n  \[m, v\] = ggdstat\(R, beta\)> ggdstat(1)
