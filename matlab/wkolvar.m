function varargout = wkolvar(varargin)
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
%     g    the weights, of the same kind as x: a row or a column, whatever
%          x is.  g must have at least as many elements as x: g(i) weighs
%          x(i), and the elements after numel(x) are ignored.  The weights
%          are used as given, negative ones too (they subtract their
%          samples from the sums; ggdfit refuses negative frequencies).
%          wkolvar(x) without g gives every sample the weight 1, which gives
%          the result of kolvar(x) up to rounding.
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
%                  zeros) drive R below 0.05, down to about 1.8e-16 with a
%                  huge beta.  All samples 0 give R = 20 and beta = Inf.
%     NaN          R = 20 and beta = NaN, even with the weight 0.
%     Inf          R = 20 and beta = 0 (with the weight 0: beta = NaN).
%     weights      all 0, or one of them NaN or infinite: R = 20 and beta =
%                  NaN.  ggdfit (ggdfit:BadFreq), Python's wkolvar and the
%                  command-line fitter refuse such weights, and weights that
%                  sum to 0.
%     no root      when the derivative is positive at none of the trial
%                  exponents (uniform data, a single non-zero sample), R = 20.
%     root < 0.05  when the derivative is already positive at 0.05, R is its
%                  root between 0 and 0.05.
%     censored     every sample counts as exact.  A censored sample, whose
%                  true value lies at or beyond it, away from 0 (abs(X) >=
%                  abs(x), same sign), e.g. sound clipped at +-32767, is
%                  taken for its value: clipping flattens the data, often up
%                  to the cap R = 20.
%   wkolvar returns these numbers by design.  ggdfit fits with confidence
%   intervals, warns in these cases, fits quantized data by the
%   probabilities of their cells (ggdfit(x, alpha, censoring, freq,
%   'Resolution', delta)) and censored samples by their tails (censoring).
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
%   Platforms: the Linux and Windows builds agree on R to a relative error
%   of 1e-13 and on beta to 1e-11, in most fits bit for bit; they differ
%   where the C libraries' pow differs in the last bit (docs/windows.md).
%
%   Example:
%     v = round(100 * randn(10000, 1)) / 100;  % normal data, 2 decimals
%     [x, ~, j] = unique(v);                   % the distinct values ...
%     g = accumarray(j, 1);                    % ... and how often each occurs
%     [R, beta] = wkolvar(x, g)                % as kolvar(v), up to rounding
%     [R, beta] = wkolvar(v)                   % all weights 1
%
%   See also KOLVAR, GGDFIT, GGDPDF, BUILD_KOLVAR.

% This body runs only when the compiled module is missing: a wkolvar.mex (Octave)
% or wkolvar.mex* (MATLAB) in the same folder, or earlier on the path, takes
% precedence over this file.
ggd_no_module('wkolvar', 'wkolvar');
end

% Tests, run by `test wkolvar` and `pkg test kolvar` with the module on the path.
% Expected values: integer weights as repeated samples, invariance under scaling of
% the weights, the closed form of beta at a given R, and the sampling spread of the
% estimates for normal data (sd(R)*sqrt(N) = 4.45987, sd(beta)*sqrt(N) = 2.05404 at
% sigma = 1, from the inverse Fisher information) at 5 sd.
%!shared x, g, v
%! randn('state', 3);
%! v = round(100 * randn(20000, 1)) / 100;
%! [x, ~, j] = unique(v);
%! g = accumarray(j, 1);
%!test
%! [R, beta] = wkolvar(x, g);
%! assert(abs(R - 2) < 5 * 4.45987 / sqrt(20000));
%! assert(abs(beta - 0.5) < 5 * 2.05404 / sqrt(20000));
%!test
%! % The counts of the distinct values weigh as the repeated samples do.
%! [R, beta] = wkolvar(x, g);
%! [Rv, betav] = kolvar(v);
%! assert(R, Rv, -1e-10);
%! assert(beta, betav, -1e-10);
%! [R1, beta1] = wkolvar(v);
%! assert(R1, Rv, -1e-10);
%! assert(beta1, betav, -1e-10);
%!test
%! % Weights scaled by a common factor give the same fit.
%! [R, beta] = wkolvar(x, g);
%! [R5, beta5] = wkolvar(x, 5 * g);
%! assert(R5, R, 1e-12);
%! assert(beta5, beta, -1e-12);
%!test
%! % beta at R: sum(g) / (R * sum(g .* abs(x).^R)); weights after numel(x) ignored.
%! [R, beta] = wkolvar(x', [g' 7 7]);
%! assert(beta, sum(g) / (R * sum(g .* abs(x) .^ R)), -1e-12);
%!test
%! % Weights all 0 or not finite: the cap and NaN, used as given.
%! for w = {[0 0 0], [1 Inf 1], [1 NaN 1], -Inf(1, 3)}
%!   [R, beta] = wkolvar([1 -2 3], w{1});
%!   assert([R beta], [20 NaN]);
%! end
%!error <wkolvar requires at least one input argument> R = wkolvar()
%!error <wkolvar requires at least one output argument> wkolvar([1 2 3], [1 1 1])
%!error <wkolvar needs a real vector g as input> R = wkolvar([1 2 3], int32([1 1 1]))
%!error <g must have at least as many elements as x> R = wkolvar([1 2 3], [1 1])
%!error <tolerance must be a scalar> R = wkolvar([1 2 3], [1 1 1], [1 2])
