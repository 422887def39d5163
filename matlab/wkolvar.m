% WKOLVAR  Weighted maximum-likelihood fit of the exponential-power density.
%   R = wkolvar(x, g)
%   R = wkolvar(x, g, TOL)
%   [R, beta] = wkolvar(x, g)
%   [R, beta] = wkolvar(x, g, TOL)
%   [R, beta] = wkolvar(x)
%
%   Fits the zero-centred exponential-power (generalized Gaussian) density
%
%       p(x) = R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta * abs(x)^R)
%
%   to the samples x by maximum likelihood, sample x(i) counting with the
%   weight g(i), and returns the exponent R and, when two results are asked
%   for, the rate beta that maximises the weighted likelihood for that R.
%
%   Arguments:
%     x    the samples: a real double row vector, column vector or scalar
%          (not complex, not sparse, not single, integer, logical or char).
%     g    the weights, of the same kind as x; a row or a column whichever x
%          is.  g must have at least as many elements as x: g(i) weighs x(i),
%          and the elements after numel(x) are ignored.  wkolvar(x) without
%          g gives every sample the weight 1, which gives the result of
%          kolvar(x) up to rounding.
%     TOL  optional absolute tolerance of the root finder for R: a real
%          double scalar.  Default 2^-52 (2.220446049250313e-16).
%
%   Results:
%     R     the estimated exponent; 20 when the derivative of the weighted
%           log-likelihood turns positive at none of the trial exponents.
%     beta  the rate for that R.
%
%   At least one result must be asked for: the statement wkolvar(x, g)
%   without an assignment is refused.  Arguments after the third are ignored.
%
%   Special data:
%     exact zeros  count with their limit (ax^R * log(ax) -> 0), but a point
%                  mass at 0 has no density: the likelihood grows without
%                  bound as R -> 0, and enough zeros (quantized data, e.g.
%                  the values and counts of round(10*randn(1e4,1)), 4 %
%                  zeros) drive R below 0.05,
%                  down to about 1.8e-16 with a huge beta.  All samples 0
%                  give R = 20 and beta = Inf.
%     NaN          R = 20 and beta = NaN, even with the weight 0.
%     Inf          R = 20 and beta = 0 (with the weight 0: beta = NaN).
%     no root      when the derivative is positive at none of the trial
%                  exponents (uniform data, a single non-zero sample), R = 20.
%     root < 0.05  when the derivative is already positive at 0.05, R is its
%                  root between 0 and 0.05.
%   ggdfit fits with confidence intervals, warns in these cases, and fits
%   quantized data by the probabilities of their cells (ggdfit(x,
%   'Resolution', delta)).
%
%   Errors:
%     wkolvar requires at least one input argument.
%     wkolvar requires at least one output argument.
%     wkolvar needs a real vector x as input.
%     wkolvar needs a real vector g as input.
%     wkolvar: g must have at least as many elements as x.
%     wkolvar: tolerance must be a scalar (wkolvar(x, g, TOL)).
%     wkolvar: x has more than 2147483647 elements.
%     wkolvar: not enough memory for the working arrays.
%
%   Example:
%     v = round(100 * randn(10000, 1)) / 100;  % normal data, 2 decimals
%     [x, ~, j] = unique(v);                   % the distinct values ...
%     g = accumarray(j, 1);                    % ... and how often each occurs
%     [R, beta] = wkolvar(x, g)                % as kolvar(v), up to rounding
%     [R, beta] = wkolvar(v)                   % all weights 1
%
%   See also KOLVAR, GGDFIT, GGDPDF, BUILD_KOLVAR.
