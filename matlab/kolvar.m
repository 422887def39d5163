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
%   Errors:
%     kolvar requires at least one input argument.
%     kolvar requires at least one output argument.
%     kolvar needs a real vector as input.
%     kolvar: tolerance must be a scalar (kolvar(x, TOL)).
%
%   Example:
%     x = randn(10000, 1);
%     [R, beta] = kolvar(x)          % R near 2, beta near 1/2
%     R = kolvar(x, 1e-10);          % a looser tolerance
%
%   See also WKOLVAR, BUILD_KOLVAR.

% This body runs only when the compiled module is missing: a kolvar.mex (Octave)
% or kolvar.mex* (MATLAB) in the same folder, or earlier on the path, takes
% precedence over this file.
error('kolvar:noModule', ['kolvar: the compiled module is not on the path; ' ...
      'build it with build_kolvar or install the package']);
end
