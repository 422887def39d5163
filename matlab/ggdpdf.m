function y = ggdpdf(x, R, beta)
% GGDPDF  Density of the exponential-power (generalized Gaussian) distribution.
%   y = ggdpdf(x, R, beta)
%
%   The density of the zero-centred exponential-power distribution with
%   exponent R and rate beta at x:
%
%       p(x) = R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta * abs(x)^R)
%
%   R = 2 is the normal density with variance 1/(2*beta), R = 1 the Laplace
%   density with rate beta.  In scale form, with s = beta^(-1/R),
%   p(x) = R / (2*s*gamma(1/R)) * exp(-abs(x/s)^R): s is the scale of
%   scipy.stats.gennorm with shape R.  These are the parameters that kolvar,
%   wkolvar and ggdfit estimate.
%
%   Arguments:
%     x     real array.
%     R     the exponent, real array; valid where 0 < R < Inf.
%     beta  the rate, real array; valid where 0 < beta < Inf.
%   Scalars expand; the other arguments must have one size.  The result has
%   that size and is single when any argument is single.  Where R or beta is
%   not valid, or x is NaN, y is NaN; at x = -Inf or Inf, y is 0.
%
%   Errors:
%     ggdpdf: x, R and beta must be real numeric arrays.
%     ggdpdf: x, R and beta must be of common size or scalars.
%
%   Example:
%     x = linspace(-3, 3, 601);
%     plot(x, ggdpdf(x, 2, 0.5), x, ggdpdf(x, 1, 1), x, ggdpdf(x, 0.5, 2))
%     ggdpdf(0.5, 2, 0.5) - exp(-0.125) / sqrt(2*pi)   % 0: the normal density
%
%   See also GGDCDF, GGDINV, GGDRND, GGDSTAT, GGDLIKE, GGDFIT, KOLVAR.
if nargin ~= 3
  error('ggdpdf: ggdpdf needs three arguments, ggdpdf(x, R, beta).');
end
[cls, x, R, beta] = ggd_common_size('ggdpdf', 'x, R and beta', x, R, beta);

y = NaN(size(x));
k = R > 0 & R < Inf & beta > 0 & beta < Inf & ~isnan(x);
y(k) = exp(ggd_logpdf(x(k), R(k), beta(k)));
y = cast(y, cls);
end

% Reference values of the density at exact doubles, from mpmath at 256 bits
% (tests/distribution/ggd_reference.py).
%!shared pdf_table
%! % ggd_reference.py: pdf table begins
%! % columns: x R beta pdf
%! pdf_table = [
%! 0.0 0.3 0.2 0.000252600512934213;
%! 53.43674833364678 0.3 0.2 0.0001305890389804936;
%! -320.6204900018807 0.3 0.2 8.165167267122446e-05;
%! 595999102409.058 0.3 0.2 2.1717382813898348e-300;
%! 0.0 0.3 7.0 35.42645606673041;
%! 0.00038101892024395775 0.3 7.0 18.31471677749076;
%! -0.0022861135214637465 0.3 7.0 11.451399528296044;
%! 4500929.685563872 0.3 7.0 2.1717382813898378e-300;
%! 0.0 0.5 1.0 0.25;
%! 0.25 0.5 1.0 0.15163266492815836;
%! -1.5 0.5 1.0 0.07345816396951824;
%! 474188.83559371025 0.5 1.0 2.171738281389792e-300;
%! 0.0 0.75 3.0 1.8169854353595767;
%! 0.05778010619588623 0.75 3.0 1.2758662797873275;
%! -0.3466806371753174 0.75 3.0 0.4684976319766335;
%! 1410.819304252301 0.75 3.0 2.1717382813898623e-300;
%! 0.0 1.0 7.0 3.5;
%! 0.03571428571428571 1.0 7.0 2.7258027407499172;
%! -0.21428571428571427 1.0 7.0 0.7809555605195044;
%! 98.75039470978506 1.0 7.0 2.1717382813897807e-300;
%! 0.0 2.0 0.2 0.252313252202016;
%! 0.5590169943749475 2.0 0.2 0.23702636503952482;
%! -3.3541019662496847 2.0 0.2 0.02659362112877459;
%! 58.67805876564332 2.0 0.2 2.1717382813898487e-300;
%! 0.0 2.0 1.0 0.5641895835477563;
%! 0.25 2.0 1.0 0.5300070646880571;
%! -1.5 2.0 1.0 0.05946514461181469;
%! 26.25695403235256 2.0 1.0 2.1717382813896852e-300;
%! 0.0 4.0 0.5 0.46386480428950044;
%! 0.29730177875068026 4.0 0.5 0.4620563668017594;
%! -1.7838106725040817 4.0 0.5 0.0029361322079789055;
%! 6.093247677057697 4.0 0.5 2.1717382813902224e-300;
%! 0.0 10.0 1.0 0.5255685030558889;
%! 0.25 10.0 1.0 0.525568001834945;
%! -1.5 10.0 1.0 4.7535828410507787e-26;
%! 1.9224028501742392 10.0 1.0 2.171738281389216e-300;
%! 0.0 10.0 7.0 0.6384679986168831;
%! 0.20579281349826106 10.0 7.0 0.6384673897266413;
%! -1.2347568809895664 10.0 7.0 5.774719194811566e-26;
%! 1.5825114289183044 10.0 7.0 2.1717382813904677e-300;
%! ];
%! % ggd_reference.py: pdf table ends

%!test
%! t = pdf_table;
%! y = ggdpdf(t(:, 1), t(:, 2), t(:, 3));
%! assert(max(abs(y - t(:, 4)) ./ t(:, 4)) < 1e-12);

%!assert (ggdpdf(0.5, 2, 0.5), exp(-0.125) / sqrt(2 * pi), 4 * eps)
%!assert (ggdpdf([-2 3], 1, 1.5), 0.75 * exp(-1.5 * [2 3]), 4 * eps)
%!assert (ggdpdf([-Inf Inf], 0.7, 2), [0 0])
%!assert (ggdpdf([NaN 1 1 1 1 1 1], [1 0 -1 NaN Inf 1 1], [1 1 1 1 1 0 Inf]), NaN(1, 7))
%!assert (size(ggdpdf(zeros(2, 3), 2, 1)), [2 3])
%!assert (size(ggdpdf(1, [1 2; 3 4], 1)), [2 2])
%!assert (class(ggdpdf(single(1), 2, 1)), 'single')
%!assert (class(ggdpdf(int8(1), 2, true)), 'double')
%!error <ggdpdf: x, R and beta must be of common size or scalars.> ggdpdf(ones(2), ones(3), 1)
%!error <ggdpdf: x, R and beta must be real numeric arrays.> ggdpdf(1i, 2, 1)
%!error <ggdpdf: x, R and beta must be real numeric arrays.> ggdpdf('a', 2, 1)
%!error <ggdpdf: ggdpdf needs three arguments> ggdpdf(1, 2)
