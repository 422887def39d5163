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
%   Errors:
%     wkolvar requires at least one input argument.
%     wkolvar requires at least one output argument.
%     wkolvar needs a real vector x as input.
%     wkolvar needs a real vector g as input.
%     wkolvar: g must have at least as many elements as x.
%     wkolvar: tolerance must be a scalar (wkolvar(x, g, TOL)).
%
%   Example:
%     v = round(100 * randn(10000, 1)) / 100;  % normal data, 2 decimals
%     [x, ~, j] = unique(v);                   % the distinct values ...
%     g = accumarray(j, 1);                    % ... and how often each occurs
%     [R, beta] = wkolvar(x, g)                % as kolvar(v), up to rounding
%     [R, beta] = wkolvar(v)                   % all weights 1
%
%   See also KOLVAR, BUILD_KOLVAR.

% This body runs only when the compiled module is missing: a wkolvar.mex (Octave)
% or wkolvar.mex* (MATLAB) in the same folder, or earlier on the path, takes
% precedence over this file.
error('wkolvar:noModule', ['wkolvar: the compiled module is not on the path; ' ...
      'build it with build_kolvar or install the package']);
end
