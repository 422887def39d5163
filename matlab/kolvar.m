function varargout = kolvar(varargin)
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
%     censored     every sample counts as exact.  A censored sample, whose
%                  true value lies at or beyond it, away from 0 (abs(X) >=
%                  abs(x), same sign), e.g. sound clipped at +-32767, is
%                  taken for its value: clipping flattens the data, often up
%                  to the cap R = 20.
%   kolvar returns these numbers by design.  ggdfit fits with confidence
%   intervals, warns in these cases, fits quantized data by the
%   probabilities of their cells (ggdfit(x, alpha, censoring, freq,
%   'Resolution', delta)) and censored samples by their tails (censoring).
%
%   Errors:
%     kolvar requires at least one input argument.
%     kolvar requires at least one output argument.
%     kolvar needs a real vector as input.
%     kolvar: tolerance must be a scalar (kolvar(x, TOL)).
%     kolvar: x has more than 2147483647 elements.
%     kolvar: not enough memory for the working arrays.
%
%   Platforms: the Linux and Windows builds agree on R to a relative error
%   of 1e-13 and on beta to 1e-11, in most fits bit for bit; they differ
%   where the C libraries' pow differs in the last bit (docs/windows.md).
%
%   Example:
%     x = randn(10000, 1);
%     [R, beta] = kolvar(x)          % R near 2, beta near 1/2
%     R = kolvar(x, 1e-10);          % a looser tolerance
%
%   See also WKOLVAR, GGDFIT, GGDPDF, BUILD_KOLVAR.

% This body runs only when the compiled module is missing: a kolvar.mex (Octave)
% or kolvar.mex* (MATLAB) in the same folder, or earlier on the path, takes
% precedence over this file.
ggd_no_module('kolvar', 'kolvar');
end

% Tests, run by `test kolvar` and `pkg test kolvar` with the module on the path.
% Expected values: the sampling spread of the estimates (sd(R)*sqrt(N) = 4.45987 and
% sd(beta)*sqrt(N) = 2.05404 for normal data with sigma = 1; 1.85738 and 2.82552 for
% Laplace data with b = 1; from the inverse Fisher information), checked at 5 sd,
% and the closed form of beta at a given R.
%!shared xn, xl
%! randn('state', 1);
%! rand('state', 2);
%! xn = randn(20000, 1);
%! u = rand(20000, 1) - 0.5;
%! xl = -sign(u) .* log(1 - 2 * abs(u));
%!test
%! [R, beta] = kolvar(xn);
%! assert(abs(R - 2) < 5 * 4.45987 / sqrt(20000));
%! assert(abs(beta - 0.5) < 5 * 2.05404 / sqrt(20000));
%!test
%! [R, beta] = kolvar(xl');
%! assert(abs(R - 1) < 5 * 1.85738 / sqrt(20000));
%! assert(abs(beta - 1) < 5 * 2.82552 / sqrt(20000));
%!test
%! % beta maximises the likelihood at R: N / (R * sum(abs(x).^R)).
%! [R, beta] = kolvar(xn);
%! assert(beta, numel(xn) / (R * sum(abs(xn) .^ R)), -1e-12);
%!test
%! % Scaling the samples by c leaves R and divides beta by c^R.
%! [R, beta] = kolvar(xn);
%! [R3, beta3] = kolvar(3 * xn);
%! assert(R3, R, 1e-12);
%! assert(beta3, beta / 3 ^ R, -1e-10);
%!error <kolvar requires at least one input argument> R = kolvar()
%!error <kolvar requires at least one output argument> kolvar([1 2 3])
%!error <kolvar needs a real vector as input> R = kolvar(single([1 2 3]))
%!error <kolvar needs a real vector as input> R = kolvar(ones(2))
%!error <tolerance must be a scalar> R = kolvar([1 2 3], [1 2])
