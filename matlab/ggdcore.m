% GGDCORE  Compiled numerics of the exponential-power distribution functions.
%   ggdcore is the module behind ggdpdf, ggdcdf, ggdinv, ggdlike and ggdfit;
%   call those instead.
%
%   See also GGDPDF, GGDCDF, GGDINV, GGDLIKE, GGDFIT.
