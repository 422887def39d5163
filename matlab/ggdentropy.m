function h = ggdentropy(R, beta)
% GGDENTROPY  Differential entropy of the exponential-power distribution.
%   h = ggdentropy(R, beta)
%
%   The differential entropy -E log p(X), in nats, of the exponential-power
%   distribution with exponent R and rate beta, density
%   p = R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta * abs(x)^R):
%
%       h = 1/R - log(beta)/R + gammaln(1 + 1/R) + log(2)
%
%   formed by the compiled module ggdcore (Stirling's series where 1/R is
%   huge, so that the terms of the size of 1/R cancel exactly).  1/2*log(2*pi*e)
%   for the standard normal (R = 2, beta = 1/2), 1 + log(2) for the Laplace
%   law (R = 1, beta = 1).
%
%   Arguments: real arrays, valid where 0 < R < Inf and 0 < beta < Inf; a
%   scalar stands for every element, non-scalar R and beta must have one
%   size.  Where R or beta is not valid, h is NaN.
%
%   Errors (identifier: meaning):
%     ggdentropy:Usage         fewer than two arguments; the usage is shown.
%     ggdentropy:BadR, ggdentropy:BadBeta
%                              that argument is not a real numeric array.
%     ggdentropy:SizeMismatch  R and beta are non-scalars of different sizes.
%     ggdentropy:NoModule      the compiled module ggdcore is not on the path.
%
%   Example:
%     h = ggdentropy(2, 0.5)       % 1.4189, 0.5 * log(2 * pi * e)
%
%   See also GGDKL, GGDSTAT, GGDFIT.
if nargin < 2
  ggd_usage('ggdentropy');
end
[cls, sz] = ggd_common_size('ggdentropy', {'R', 'beta'}, R, beta);
try
  h = cast(reshape(ggdcore(20, full(double(R)), full(double(beta))), sz), cls);
catch err
  ggd_module_failure('ggdentropy', err);
end
end

%!assert (ggdentropy(2, 0.5), 0.5 * log(2 * pi * exp(1)), 4 * eps)
%!assert (ggdentropy(1, [1 2]), 1 + log(2) - log([1 2]), 4 * eps)
%!test
%! % 1/R - C, C = log(beta)/R - gammaln(1 + 1/R) - log(2), at moderate R
%! R = [0.3 0.7 1.3 3 8]; b = [2 0.5 1 7 0.1];
%! assert(ggdentropy(R, b), 1 ./ R - log(b) ./ R + gammaln(1 + 1 ./ R) + log(2), 1e-13);
%!assert (isnan(ggdentropy([0 -1 NaN Inf], 1)), true(1, 4))
%!assert (class(ggdentropy(single(2), 1)), 'single')
%!error <ggdentropy: too few arguments> ggdentropy(1)
%!error <ggdentropy: beta is 1x3 against R 1x2> ggdentropy([1 2], [1 2 3])
