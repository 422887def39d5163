function [d, drev] = ggdkl(R1, beta1, R2, beta2)
% GGDKL  Kullback-Leibler divergence of two exponential-power distributions.
%   d = ggdkl(R1, beta1, R2, beta2)
%   [d, drev] = ggdkl(R1, beta1, R2, beta2)
%
%   d is KL(p1 || p2) = E1[log p1(X) - log p2(X)], in nats, of the laws
%   p = R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta * abs(x)^R) with
%   (R1, beta1) and (R2, beta2); drev is KL(p2 || p1), and d + drev the
%   symmetric (Jeffreys) divergence.  In closed form, with
%   C = log(beta)/R - gammaln(1 + 1/R) - log(2),
%
%       d = C1 - C2 - 1/R1 + beta2 * gamma((R2 + 1)/R1) / gamma(1/R1) * beta1^(-R2/R1)
%
%   formed in logarithms by the compiled module ggdcore (to about 1e-12
%   relative against numerical integration); d is exactly 0 where the two
%   laws are one.  The entropy of a law, -E log p(X) = 1/R - C, is ggdentropy.
%
%   Arguments: real arrays, valid where 0 < R < Inf and 0 < beta < Inf; a
%   scalar stands for every element, non-scalar arguments must have one
%   size.  Where a parameter is not valid, d is NaN.
%
%   Errors (identifier: meaning):
%     ggdkl:Usage          fewer than four arguments; the usage is shown.
%     ggdkl:BadR1, ggdkl:BadBeta1, ggdkl:BadR2, ggdkl:BadBeta2
%                          that argument is not a real numeric array.
%     ggdkl:SizeMismatch   non-scalar arguments of different sizes.
%     ggdkl:NoModule       the compiled module ggdcore is not on the path.
%
%   Example:
%     d = ggdkl(2, 0.5, 1, 1)       % 0.0721: the normal against the Laplace
%     [d, drev] = ggdkl(1, 1, [0.5 1 2], 1)
%
%   See also GGDENTROPY, GGDFIT, GGDPDF, GGDSTAT.
if nargin < 4
  ggd_usage('ggdkl');
end
[cls, sz] = ggd_common_size('ggdkl', {'R1', 'beta1', 'R2', 'beta2'}, R1, beta1, R2, beta2);
try
  args = cellfun(@(v) full(double(v)), {R1, beta1, R2, beta2}, 'UniformOutput', false);
  d = cast(reshape(ggdcore(18, args{:}), sz), cls);
  if nargout > 1
    drev = cast(reshape(ggdcore(18, args{[3 4 1 2]}), sz), cls);
  end
catch err
  ggd_module_failure('ggdkl', err);
end
end

% Against mpmath's quadrature of the densities (tests/ggdcore/kl_reference.py).
%!test
%! d = ggdkl([2 1 0.5 8], [0.5 1 1 1], [1 2 1 2], [1 0.5 1 1]);
%! ref = [0.072093208158137924 0.22579135264472743 3.3068528194400547 0.12887521241009926];
%! assert(d, ref, 1e-12 * ref);
%! [d, drev] = ggdkl(2, 0.5, 1, 1);
%! assert(drev, 0.22579135264472743, 1e-12);

%!test
%! % one law: exactly 0; invalid parameters: NaN; scalars stand for every element
%! assert(ggdkl(1.3, 2, 1.3, 2), 0);
%! assert(isnan(ggdkl([0 -1 NaN Inf], 1, 1, 1)), true(1, 4));
%! assert(size(ggdkl(1, 1, ones(2, 3), 1)), [2 3]);

%!assert (class(ggdkl(single(2), 1, 1, 1)), 'single')
%!error <ggdkl: too few arguments> ggdkl(1, 1, 1)
%!error <ggdkl: R2 must be a real numeric array> ggdkl(1, 1, {1}, 1)
%!error <ggdkl: beta2 is 1x3 against R1 1x2> ggdkl([1 2], 1, 1, [1 2 3])
