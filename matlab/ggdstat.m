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
%   Scalars expand; the other argument must have the same size.  Where R or
%   beta is not valid, m and v are NaN.
%
%   Errors:
%     ggdstat: R and beta must be real numeric arrays.
%     ggdstat: R and beta must be of common size or scalars.
%
%   Example:
%     [m, v] = ggdstat(2, 0.5)      % 0 and 1: the standard normal
%     [m, v] = ggdstat(1, [1 2])    % Laplace: v = 2 ./ beta.^2
%
%   See also GGDPDF, GGDRND, GGDFIT.
if nargin ~= 2
  error('ggdstat: ggdstat needs two arguments, ggdstat(R, beta).');
end
[cls, R, beta] = ggd_common_size('ggdstat', 'R and beta', R, beta);

m = NaN(size(R));
v = NaN(size(R));
k = R > 0 & R < Inf & beta > 0 & beta < Inf;
m(k) = 0;
% In logarithms: gamma(3/R) overflows for R below 0.0177.
v(k) = exp(gammaln(3 ./ R(k)) - gammaln(1 ./ R(k)) - 2 * log(beta(k)) ./ R(k));
m = cast(m, cls);
v = cast(v, cls);
end

% Reference values from mpmath at 256 bits (tests/distribution/ggd_reference.py).
%!shared var_table
%! % ggd_reference.py: var table begins
%! % columns: R beta variance
%! var_table = [
%! 0.3 0.2 5967687118.070787;
%! 0.3 7.0 0.303402449666074;
%! 0.5 1.0 120.0;
%! 0.75 3.0 0.358910703280904;
%! 1.0 7.0 0.04081632653061224;
%! 2.0 0.2 2.5;
%! 2.0 1.0 0.5;
%! 4.0 0.5 0.477988797486125;
%! 10.0 1.0 0.3144548869294776;
%! 10.0 7.0 0.21307806315552827;
%! ];
%! % ggd_reference.py: var table ends

%!test
%! t = var_table;
%! [m, v] = ggdstat(t(:, 1), t(:, 2));
%! assert(m, zeros(size(m)));
%! assert(max(abs(v - t(:, 3)) ./ t(:, 3)) < 1e-12);

%!test
%! [m, v] = ggdstat([2 1 1], [0.5 1 2]);
%! assert(m, [0 0 0]);
%! assert(v, [1 2 0.5], 4 * eps);

%!test
%! [m, v] = ggdstat([0 -1 NaN Inf 1 1], [1 1 1 1 0 NaN]);
%! assert(m, NaN(1, 6));
%! assert(v, NaN(1, 6));

%!assert (class(ggdstat(single(2), 1)), 'single')
%!error <ggdstat: R and beta must be of common size or scalars.> ggdstat([1 2], [1 2 3])
%!error <ggdstat: R and beta must be real numeric arrays.> ggdstat({1}, 1)
%!error <ggdstat: ggdstat needs two arguments> ggdstat(1)
