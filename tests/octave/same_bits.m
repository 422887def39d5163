function same = same_bits(a, b)
% SAME_BITS  True when a and b are real double scalars with the same 64-bit pattern:
% 0 differs from -0, and a NaN equals only a NaN of the same sign and payload (as
% same_bits in tests/support/same_double.hpp).  Every use compares results of the
% same code on the same machine, or numbers that the command-line fitter printed
% exactly and that hold no NaN.
same = isa(a, 'double') && isa(b, 'double') && isscalar(a) && isscalar(b) ...
       && isreal(a) && isreal(b) && typecast(a, 'uint64') == typecast(b, 'uint64');
end
