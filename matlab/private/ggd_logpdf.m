function logp = ggd_logpdf(x, R, beta)
% GGD_LOGPDF  Logarithm of the exponential-power density.
%   logp = ggd_logpdf(x, R, beta) for arrays of one size (or scalars) with valid
%   parameters, 0 < R < Inf and 0 < beta < Inf:
%
%       log(R) + log(beta)/R - log(2) - gammaln(1/R) - beta*abs(x)^R.
%
%   In logarithms because beta^(1/R)/gamma(1/R) alone overflows for small R,
%   and the density underflows far in the tails before its logarithm does.
logp = log(R) + log(beta) ./ R - log(2) - gammaln(1 ./ R) - beta .* abs(x) .^ R;
end
