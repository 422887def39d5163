function x = ggdinv(p, R, beta)
% GGDINV  Quantile function of the exponential-power distribution.
%   x = ggdinv(p, R, beta)
%
%   The x at which the exponential-power distribution with exponent R and
%   rate beta, density R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta*abs(x)^R),
%   has F(x) = p; the inverse of ggdcdf.  With z = beta * abs(x)^R, a gamma
%   variate of shape a = 1/R,
%
%       x = -(z/beta)^(1/R)  where gammainc(z, a, 'upper') = 2*p,      p < 1/2,
%       x =  (z/beta)^(1/R)  where gammainc(z, a, 'upper') = 2*(1-p),  p > 1/2.
%
%   z is the inverse of the smaller tail, 2*min(p, 1-p) (of the central mass
%   abs(2*p - 1) near p = 1/2), computed by the compiled module ggdcore; 1 - p
%   is exact in floating point for p >= 1/2, so the upper tail loses nothing.
%   The quantiles are good to 1e-12 relative for p from 1e-300 to 1 - 1e-12.
%   In scale form, s = beta^(-1/R) (the scale of scipy.stats.gennorm).
%
%   Arguments:
%     p     probabilities, real array.
%     R     the exponent, real array; valid where 0 < R < Inf.
%     beta  the rate, real array; valid where 0 < beta < Inf.
%   A scalar stands for every element; the non-scalar arguments must have
%   one size.  x(p = 0) = -Inf,
%   x(p = 1) = Inf, x(p = 1/2) = 0; where p is outside [0, 1] or NaN, or R or
%   beta is not valid, x is NaN.
%
%   Errors (identifier: meaning):
%     ggdinv:Usage         fewer than three arguments; the usage is shown.
%     ggdinv:BadP, ggdinv:BadR, ggdinv:BadBeta
%                          that argument is not a real numeric array.
%     ggdinv:SizeMismatch  two non-scalar arguments differ in size.
%     ggdinv:NoModule      the compiled module ggdcore is not on the path.
%     ggdinv:NoMemory      no memory for the result.
%
%   Example:
%     ggdinv(0.975, 2, 0.5)               % 1.96: the standard normal
%     x = ggdinv(1e-20, 10, 1)            % -1.4453
%     ggdcdf(x, 10, 1)                    % 1e-20 again
%
%   See also GGDCDF, GGDPDF, GGDRND.
if nargin < 3
  ggd_usage('ggdinv');
end
x = ggd_elementwise('ggdinv', 4, p, R, beta);
end

% Reference values at exact doubles p, from mpmath at 256 bits
% (tests/distribution/ggd_reference.py).
%!shared inv_table
%! % ggd_reference.py: inv table begins
%! % columns: p R beta x
%! inv_table = [
%! 1e-300 0.3 0.2 -664596001489.546;
%! 1e-100 0.3 0.2 -18710479113.88464;
%! 1e-20 0.3 0.2 -124674025.29842907;
%! 1e-06 0.3 0.2 -3985999.669310142;
%! 0.2 0.3 0.2 -13432.227715870249;
%! 0.4999999990686774 0.3 0.2 -3.700272641627151e-06;
%! 0.75 0.3 0.2 8384.493767850896;
%! 0.999999 0.3 0.2 3985999.6692875307;
%! 1e-300 0.3 7.0 -4738754.860324364;
%! 1e-100 0.3 7.0 -133410.93482536252;
%! 1e-20 0.3 7.0 -888.9605745670842;
%! 1e-06 0.3 7.0 -28.42128942073068;
%! 0.2 0.3 7.0 -0.09577553014297667;
%! 0.4999999990686774 0.3 7.0 -2.6383976018115958e-11;
%! 0.75 0.3 7.0 0.059783779175186263;
%! 0.999999 0.3 7.0 28.421289420569455;
%! 1e-300 0.5 1.0 -485293.45400160516;
%! 1e-100 0.5 1.0 -55238.780387978535;
%! 1e-20 0.5 1.0 -2428.132472088273;
%! 1e-06 0.5 1.0 -254.49170541803187;
%! 0.2 0.5 1.0 -4.089750862215546;
%! 0.4999999990686774 0.5 1.0 -3.7254418866948425e-09;
%! 0.75 0.5 1.0 2.8168486188979847;
%! 0.999999 0.5 1.0 254.4917054170569;
%! 1e-300 0.75 3.0 -1415.6669117892263;
%! 1e-100 0.75 3.0 -328.5186905734829;
%! 1e-20 0.75 3.0 -38.93525319017737;
%! 1e-06 0.75 3.0 -7.903286506837774;
%! 0.2 0.75 3.0 -0.32402848510259946;
%! 0.4999999990686774 0.75 3.0 -5.125647836675711e-10;
%! 0.75 0.75 3.0 0.2369192672320599;
%! 0.999999 0.75 3.0 7.903286506815862;
%! 1e-300 1.0 7.0 -98.58319724537911;
%! 1e-100 1.0 7.0 -32.79505173126352;
%! 1e-20 1.0 7.0 -6.479793525617281;
%! 1e-06 1.0 7.0 -1.8746233396291898;
%! 0.2 1.0 7.0 -0.13089867598202215;
%! 0.4999999990686774 1.0 7.0 -2.6609216442366867e-10;
%! 0.75 1.0 7.0 0.0990210257942779;
%! 0.999999 1.0 7.0 1.874623339625082;
%! 1e-300 2.0 0.2 -58.576602500788276;
%! 1e-100 2.0 0.2 -33.636283475235054;
%! 1e-20 2.0 0.2 -14.645045573425742;
%! 1e-06 2.0 0.2 -7.515823750545986;
%! 0.2 2.0 0.2 -1.33072001262549;
%! 0.4999999990686774 2.0 0.2 -3.691136182850237e-09;
%! 0.75 2.0 0.2 1.06646193452881;
%! 0.999999 2.0 0.2 7.515823750536798;
%! 1e-300 2.0 1.0 -26.196253016549353;
%! 1e-100 2.0 1.0 -15.042603272215688;
%! 1e-20 2.0 1.0 -6.54946348715247;
%! 1e-06 2.0 1.0 -3.3611785626256494;
%! 0.2 2.0 1.0 -0.5951160814499948;
%! 0.4999999990686774 2.0 1.0 -1.6507262838124448e-09;
%! 0.75 2.0 1.0 0.4769362762044699;
%! 0.999999 2.0 1.0 3.3611785626215402;
%! 1e-300 4.0 0.5 -6.081423364497297;
%! 1e-100 4.0 0.5 -4.6017545758269;
%! 1e-20 4.0 0.5 -3.0140300102564495;
%! 1e-06 4.0 0.5 -2.1167515921950653;
%! 0.2 4.0 0.5 -0.6588355029949204;
%! 0.4999999990686774 4.0 0.5 -2.0077457181559205e-09;
%! 0.75 4.0 0.5 0.5436416851509247;
%! 0.999999 4.0 0.5 2.116751592193647;
%! 1e-300 10.0 1.0 -1.9203289447511103;
%! 1e-100 10.0 1.0 -1.7168096731252593;
%! 1e-20 10.0 1.0 -1.44528896086937;
%! 1e-06 10.0 1.0 -1.243233537534335;
%! 0.2 10.0 1.0 -0.5710015345173726;
%! 0.4999999990686774 10.0 1.0 -1.7720288967096678e-09;
%! 0.75 10.0 1.0 0.4757010424701345;
%! 0.999999 10.0 1.0 1.2432335375339645;
%! 1e-300 10.0 7.0 -1.5807595855299108;
%! 1e-100 10.0 7.0 -1.413228371493908;
%! 1e-20 10.0 7.0 -1.189720326301143;
%! 1e-06 10.0 7.0 -1.023394110098347;
%! 0.2 10.0 7.0 -0.47003204920061814;
%! 0.4999999990686774 10.0 7.0 -1.458683249016408e-09;
%! 0.75 10.0 7.0 0.391583423655939;
%! 0.999999 10.0 7.0 1.023394110098042;
%! ];
%! % ggd_reference.py: inv table ends

%!test
%! t = inv_table;
%! x = ggdinv(t(:, 1), t(:, 2), t(:, 3));
%! assert(max(abs(x - t(:, 4)) ./ abs(t(:, 4))) < 1e-9);

%!test  % closed forms: Laplace quantiles, and the normal's through erfcinv
%! p = [1e-300 1e-20 0.1 0.5 0.9 1 - 1e-6];
%! laplace = -log(2 * min(p, 1 - p)) .* sign(p - 0.5);
%! assert(ggdinv(p, 1, 1), laplace, 4 * eps * max(abs(laplace)));
%! assert(ggdinv([0.025 0.975], 2, 0.5), sqrt(2) * erfcinv(2 * [0.975 0.025]), 1e-14);

%!test  % a round trip through ggdcdf
%! p = [1e-250 1e-40 1e-9 0.3 0.45 0.5 + 2^-40 0.8 1 - 2^-30];
%! for R = [0.3 0.7 1.5 3 10]
%!   x = ggdinv(p, R, 2);
%!   assert(ggdcdf(x, R, 2), p, -1e-11);
%! end

%!assert (ggdinv([0 0.5 1], 0.7, 2), [-Inf 0 Inf])
%!assert (ggdinv([-1 1.5 NaN 0.5 0.5 0.5 0.5], [1 1 1 0 -1 NaN 1], [1 1 1 1 1 1 Inf]), NaN(1, 7))
%!assert (size(ggdinv(rand(3, 2), 2, 1)), [3 2])
%!assert (class(ggdinv(single(0.2), 2, 1)), 'single')
%!error <ggdinv: p is 1x2 but R is 1x3> ggdinv([0.1 0.2], [1 2 3], 1)
%!error id=ggdinv:BadBeta ggdinv(0.5, 1, 'a')
%!error id=ggdinv:Usage ggdinv(0.5, 1)
