% KOLVAR  Maximum-likelihood fit of the exponential-power density.
%   R = kolvar(x)
%   R = kolvar(x, TOL)
%   [R, beta] = kolvar(x)
%   [R, beta] = kolvar(x, TOL)
%
%   Fits the zero-centred exponential-power (generalized Gaussian) density
%
%       p(x) = R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta * abs(x)^R)
%
%   to the samples x by maximum likelihood and returns the exponent R and,
%   when two results are asked for, the rate beta that maximises the
%   likelihood for that R.  Normal data give R near 2, Laplace data R near 1.
%
%   Arguments:
%     x    the samples: a real double row vector, column vector or scalar
%          (not complex, not sparse, not single, integer, logical or char).
%     TOL  optional absolute tolerance of the root finder for R: a real
%          double scalar.  Default 2^-52 (2.220446049250313e-16).
%
%   Results:
%     R     the estimated exponent.  It is the root of the derivative of the
%           log-likelihood with beta at its optimum, bracketed among the trial
%           exponents 0.05, 0.05*1.618..., ..., 16.09984471304164; when the
%           derivative is positive at none of them, R is 20.
%     beta  the rate for that R.
%
%   At least one result must be asked for: the statement kolvar(x) without
%   an assignment is refused.  Arguments after the second are ignored.
%
%   Special data:
%     exact zeros  count with their limit (ax^R * log(ax) -> 0), but a point
%                  mass at 0 has no density: the likelihood grows without
%                  bound as R -> 0, and enough zeros (quantized data, e.g.
%                  round(10*randn(1e4,1)) with 4 % zeros) drive R below 0.05,
%                  down to about 1.8e-16 with a huge beta.  All samples 0
%                  give R = 20 and beta = Inf.
%     NaN          R = 20 and beta = NaN.
%     Inf          R = 20 and beta = 0.
%     no root      when the derivative is positive at none of the trial
%                  exponents (uniform data, a single non-zero sample), R = 20.
%     root < 0.05  when the derivative is already positive at 0.05, R is its
%                  root between 0 and 0.05.
%   ggdfit fits with confidence intervals, warns in these cases, and fits
%   quantized data by the probabilities of their cells (ggdfit(x,
%   'Resolution', delta)).
%
%   Errors:
%     kolvar requires at least one input argument.
%     kolvar requires at least one output argument.
%     kolvar needs a real vector as input.
%     kolvar: tolerance must be a scalar (kolvar(x, TOL)).
%     kolvar: x has more than 2147483647 elements.
%     kolvar: not enough memory for the working arrays.
%
%   Example:
%     x = randn(10000, 1);
%     [R, beta] = kolvar(x)          % R near 2, beta near 1/2
%     R = kolvar(x, 1e-10);          % a looser tolerance
%
%   See also WKOLVAR, GGDFIT, GGDPDF, BUILD_KOLVAR.
