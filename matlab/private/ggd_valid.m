function ok = ggd_valid(R, beta)
% GGD_VALID  True where [R beta] are parameters of the exponential-power density.
%   ok = ggd_valid(R, beta) for arrays of one size (or scalars): the exponent R
%   and the rate beta must both be positive and finite; NaN is not valid.
ok = R > 0 & R < Inf & beta > 0 & beta < Inf;
end
