function p = ggdcdf(x, R, beta, tail)
% GGDCDF  Cumulative distribution of the exponential-power distribution.
%   p = ggdcdf(x, R, beta)
%   p = ggdcdf(x, R, beta, 'upper')
%
%   The probability F(x) = P(X <= x) of the zero-centred exponential-power
%   distribution with exponent R and rate beta, whose density is
%
%       p(x) = R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta * abs(x)^R),
%
%   or with 'upper' the upper tail 1 - F(x) = P(X > x).  Since beta*abs(X)^R
%   has the gamma distribution of shape 1/R,
%
%       F(x) = 1/2 + sign(x)/2 * gammainc(beta * abs(x)^R, 1/R).
%
%   Each tail is computed where it is small, from the upper incomplete gamma
%   function, so F(x) for x far below 0 and 1 - F(x) for x far above 0 keep
%   their relative accuracy (about 1e-13) down to 1e-300 and below, instead
%   of the nothing left by 1 - F.  In scale form s = beta^(-1/R) (the scale
%   of scipy.stats.gennorm with shape R).
%
%   Arguments:
%     x     real array.
%     R     the exponent, real array; valid where 0 < R < Inf.
%     beta  the rate, real array; valid where 0 < beta < Inf.
%     tail  'upper' for 1 - F(x); 'lower' (the default) for F(x).
%   Scalars expand; the other arguments must have one size.  Where R or beta
%   is not valid, or x is NaN, p is NaN; F(-Inf) = 0 and F(Inf) = 1.
%
%   Errors:
%     ggdcdf: x, R and beta must be real numeric arrays.
%     ggdcdf: x, R and beta must be of common size or scalars.
%     ggdcdf: the fourth argument must be 'upper' or 'lower'.
%
%   Example:
%     ggdcdf(1.96, 2, 0.5)                 % 0.975: the standard normal
%     ggdcdf(40, 1, 1, 'upper')            % exp(-40)/2 = 2.12e-18
%     1 - ggdcdf(40, 1, 1)                 % 0: what 1 - F leaves
%
%   See also GGDPDF, GGDINV, GGDRND, GGDFIT.
if nargin < 3
  error('ggdcdf: ggdcdf needs three arguments, ggdcdf(x, R, beta).');
end
upper = false;
if nargin > 3
  if ~ischar(tail) || ~any(strcmpi(tail, {'upper', 'lower'}))
    error('ggdcdf: the fourth argument must be ''upper'' or ''lower''.');
  end
  upper = strcmpi(tail, 'upper');
end
[cls, x, R, beta] = ggd_common_size('ggdcdf', 'x, R and beta', x, R, beta);

p = NaN(size(x));
k = R > 0 & R < Inf & beta > 0 & beta < Inf & ~isnan(x);
[central, outer] = ggd_tails(beta(k) .* abs(x(k)) .^ R(k), 1 ./ R(k));
% The mass beyond abs(x) on the side of x is outer/2; the rest of the side
% of x, central/2, lies between 0 and x.  F(x) is the far tail when x < 0,
% 1 - F(x) when x > 0; at x = 0 both are 1/2.
far = x(k) < 0;
if upper
  far = x(k) > 0;
end
pk = 0.5 + central / 2;
pk(far) = outer(far) / 2;
p(k) = pk;
p = cast(p, cls);
end

% Reference values at exact doubles, from mpmath at 256 bits
% (tests/distribution/ggd_reference.py): x at the quantiles of 1e-300 ... 0.49,
% alternately in the lower and the upper tail.
%!shared cdf_table
%! % ggd_reference.py: cdf table begins
%! % columns: x R beta F(x) 1-F(x)
%! cdf_table = [
%! -664596001489.546 0.3 0.2 9.999999999999863e-301 1.0;
%! 69247114198.00647 0.3 0.2 1.0 9.999999999999889e-151;
%! -425018928.615971 0.3 0.2 1.0000000000000015e-30 1.0;
%! 3985999.669310142 0.3 0.2 0.999999 1.0000000000000002e-06;
%! -223378.32780791074 0.3 0.2 0.01 0.99;
%! 5115.568656547444 0.3 0.2 0.7 0.3;
%! -67.66712118666611 0.3 0.2 0.49 0.51;
%! 4738754.860324364 0.3 7.0 1.0 1.000000000000016e-300;
%! -493751.23869805754 0.3 7.0 1.0000000000000043e-150 1.0;
%! 3030.5035076869444 0.3 7.0 1.0 1.0000000000000017e-30;
%! -28.42128942073068 0.3 7.0 1.0000000000000002e-06 0.999999;
%! 1.592749782150949 0.3 7.0 0.99 0.009999999999999998;
%! -0.03647543136011254 0.3 7.0 0.3 0.7000000000000001;
%! 0.0004824854478341542 0.3 7.0 0.51 0.49;
%! -485293.45400160516 0.5 1.0 9.999999999999796e-301 1.0;
%! 122890.2022537593 0.5 1.0 1.0 1.0000000000000024e-150;
%! -5282.992045848337 0.5 1.0 1.0000000000000017e-30 1.0;
%! 254.49170541803187 0.5 1.0 0.999999 1e-06;
%! -34.0346424241027 0.5 1.0 0.010000000000000002 0.99;
%! 1.8945357108861987 0.5 1.0 0.7000000000000001 0.3;
%! -0.04609570139722613 0.5 1.0 0.49 0.51;
%! 1415.6669117892263 0.75 3.0 1.0 9.999999999999642e-301;
%! -563.0420499610539 0.75 3.0 1.0000000000000138e-150 1.0;
%! 66.57191014632467 0.75 3.0 1.0 9.999999999999983e-31;
%! -7.903286506837774 0.75 3.0 1.0000000000000002e-06 0.999999;
%! 1.7661632734320178 0.75 3.0 0.99 0.009999999999999998;
%! -0.16895681569698842 0.75 3.0 0.3 0.7;
%! 0.00570210779696459 0.75 3.0 0.51 0.49;
%! -98.58319724537911 1.0 7.0 9.99999999999983e-301 1.0;
%! 49.24208810979241 1.0 7.0 1.0 1.0000000000000208e-150;
%! -9.769200801323061 1.0 7.0 9.999999999999989e-31 1.0;
%! 1.8746233396291898 1.0 7.0 0.999999 1.0000000000000002e-06;
%! -0.558860429346878 1.0 7.0 0.010000000000000004 0.99;
%! 0.07297508910942725 1.0 7.0 0.7000000000000001 0.3;
%! -0.0028861010453599236 1.0 7.0 0.49 0.51;
%! 58.576602500788276 2.0 0.2 1.0 1.0000000000000312e-300;
%! -41.30402829523046 2.0 0.2 1.0000000000000156e-150 1.0;
%! 18.126214583942005 2.0 0.2 1.0 9.999999999999999e-31;
%! -7.515823750545986 2.0 0.2 9.999999999999991e-07 0.999999;
%! 3.6782789559297773 2.0 0.2 0.99 0.009999999999999998;
%! -0.8291500131587408 2.0 0.2 0.3 0.7;
%! 0.03963742427566628 2.0 0.2 0.51 0.49;
%! -26.196253016549353 2.0 1.0 1.0000000000000778e-300 1.0;
%! 18.471723002542014 2.0 1.0 1.0 9.99999999999974e-151;
%! -8.106289596888478 2.0 1.0 9.99999999999999e-31 1.0;
%! 3.3611785626256494 2.0 1.0 0.999999 1.0000000000000008e-06;
%! -1.644976357133187 2.0 1.0 0.010000000000000002 0.99;
%! 0.37080715859355795 2.0 1.0 0.7 0.3;
%! -0.017726395026678034 2.0 1.0 0.49 0.51;
%! 6.081423364497297 4.0 0.5 1.0 9.999999999998454e-301;
%! -5.102917804300473 4.0 0.5 9.99999999999977e-151 1.0;
%! 3.363140618140942 4.0 0.5 1.0 9.999999999999929e-31;
%! -2.1167515921950653 4.0 0.5 1.0000000000000042e-06 0.999999;
%! 1.3938040179254954 4.0 0.5 0.99 0.010000000000000007;
%! -0.4326690383220693 4.0 0.5 0.3 0.7000000000000001;
%! 0.02155800596104141 4.0 0.5 0.51 0.49;
%! -1.9203289447511103 10.0 1.0 1.0000000000000771e-300 1.0;
%! 1.7897354421954066 10.0 1.0 1.0 1.0000000000001313e-150;
%! -1.5118777039453675 10.0 1.0 9.999999999999743e-31 1.0;
%! 1.243233537534335 10.0 1.0 0.999999 1.0000000000000052e-06;
%! -1.0113099657889013 10.0 1.0 0.009999999999999985 0.99;
%! 0.38054251105099135 10.0 1.0 0.7 0.3;
%! -0.01902701539733748 10.0 1.0 0.49 0.51;
%! 1.5807595855299108 10.0 7.0 1.0 1.0000000000000803e-300;
%! -1.4732587682677885 10.0 7.0 9.999999999999638e-151 1.0;
%! 1.2445342654408327 10.0 7.0 1.0 9.999999999999479e-31;
%! -1.023394110098347 10.0 7.0 1.0000000000000067e-06 0.999999;
%! 0.8324812927141125 10.0 7.0 0.99 0.00999999999999999;
%! -0.31325165601950644 10.0 7.0 0.3 0.7;
%! 0.015662492124371256 10.0 7.0 0.51 0.49;
%! ];
%! % ggd_reference.py: cdf table ends

%!test
%! t = cdf_table;
%! F = ggdcdf(t(:, 1), t(:, 2), t(:, 3));
%! U = ggdcdf(t(:, 1), t(:, 2), t(:, 3), 'upper');
%! assert(max(abs(F - t(:, 4)) ./ t(:, 4)) < 1e-10);
%! assert(max(abs(U - t(:, 5)) ./ t(:, 5)) < 1e-10);
%! assert(min([t(:, 4); t(:, 5)]) < 1e-299);

%!test  % closed forms: the normal (R = 2), Laplace (R = 1) and near 0
%! x = [-3 -1 -0.25 0 0.5 2];
%! assert(ggdcdf(x, 2, 0.5), erfc(-x / sqrt(2)) / 2, 4 * eps);
%! assert(ggdcdf(x, 2, 0.5, 'upper'), erfc(x / sqrt(2)) / 2, 4 * eps);
%! assert(ggdcdf([-40 -1e-10 1e-10 40], 1, 1, 'upper'), ...
%!        [1 - exp(-40) / 2, 0.5 - expm1(-1e-10) / 2, exp(-1e-10) / 2, exp(-40) / 2], 4 * eps);

%!assert (ggdcdf([-Inf 0 -0 Inf], 0.5, 3), [0 0.5 0.5 1])
%!assert (ggdcdf([-Inf 0 Inf], 0.5, 3, 'upper'), [1 0.5 0])
%!assert (ggdcdf([NaN 1 1 1 1 1], [1 0 -1 NaN 1 1], [1 1 1 1 0 Inf]), NaN(1, 6))
%!assert (ggdcdf(1, 1, 1, 'Lower'), 1 - exp(-1) / 2, eps)
%!assert (class(ggdcdf(single(1), 2, 1, 'upper')), 'single')
%!error <ggdcdf: x, R and beta must be of common size or scalars.> ggdcdf(ones(2), 1, ones(3))
%!error <ggdcdf: x, R and beta must be real numeric arrays.> ggdcdf(1, 2i, 1)
%!error <ggdcdf: the fourth argument must be 'upper' or 'lower'.> ggdcdf(1, 2, 1, 'up')
%!error <ggdcdf: ggdcdf needs three arguments> ggdcdf(1)
