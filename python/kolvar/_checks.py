"""Conversion and checks of the arguments at the package's boundary.

Every reader takes a ``refuse(error_type, detail)`` callable that builds the
exception in the words of the calling function, so that the rules (what counts as
an array of real numbers, a vector, a real scalar) are written once and every
message begins with the function's name.
"""

import numpy as np

# dtype kinds taken as real numbers: floating, signed and unsigned integers.  Not
# booleans, complex numbers, strings, objects or dates.
REAL_KINDS = "fiu"


def array(obj, name, refuse, kinds=REAL_KINDS):
    """obj as a numpy array of one of the dtype kinds, not read yet beyond what
    numpy.asarray reads.  Refuses masked arrays: their data hold whatever the masked
    elements were (a sentinel, or uninitialised memory), and no single rule of
    leaving them out fits samples, weights and marks alike."""
    if isinstance(obj, np.ma.MaskedArray):
        raise refuse(TypeError, f"{name} is a masked array; pass its unmasked values, "
                                f"{name}.compressed(), with those of the other arguments")
    try:
        a = np.asarray(obj)  # a MemoryError (a sequence of 2**62 elements) goes on
    except (TypeError, ValueError, OverflowError) as e:  # e.g. ragged nested lists
        kind = TypeError if isinstance(e, TypeError) else ValueError
        raise refuse(kind, f"{name}: {str(e).rstrip('.')}") from e
    if a.dtype.kind not in kinds:
        raise refuse(TypeError, f"{name}: {type(obj).__name__} of dtype {a.dtype}")
    return a


def vector(obj, name, refuse):
    """obj as a numpy array of real numbers with at least one element and at most
    one dimension longer than 1."""
    a = array(obj, name, refuse)
    if a.size == 0:
        raise refuse(ValueError, f"{name} is empty")
    if a.ndim > 1 and a.size != max(a.shape):  # two or more dimensions longer than 1
        raise refuse(ValueError, f"{name} has shape {a.shape}")
    return a


def float64(a, n=None):
    """The elements of the array a, row by row (a vector's in their order), as an
    aligned, contiguous float64 vector in native byte order: a's own data when they
    are such, else a new array; arrays of one shape give their elements in the same
    order.  With n, a is a vector and only its first n elements are taken (and
    converted): squeezing a vector never copies it, so the rest is never read."""
    v = np.atleast_1d(a.squeeze())[:n] if n is not None else a.reshape(-1)
    if v.dtype != np.float64 or not (v.flags.c_contiguous and v.flags.aligned):
        v = np.array(v, dtype=np.float64, order="C")  # a new array is aligned
    return v


def real_scalar(obj, refuse):
    """obj as a float: a Python int or float, a numpy real scalar or a 0-d real
    array.  Not a bool, complex number, string, None, sequence or masked value.
    refuse's detail says what obj is instead ("str", "ndarray of shape (1,)")."""
    if type(obj) is float:
        return obj
    if isinstance(obj, int) and not isinstance(obj, bool):
        try:
            return float(obj)
        except OverflowError:
            raise refuse(ValueError, "an int beyond the float64 range") from None
    what = type(obj).__name__
    if isinstance(obj, (str, bytes, np.ma.MaskedArray)):  # a masked value reads as 0
        raise refuse(TypeError, what)
    try:
        t = np.asarray(obj)
    except (TypeError, ValueError):  # ragged lists
        raise refuse(TypeError, what) from None
    if t.dtype.kind not in REAL_KINDS:
        arraylike = isinstance(obj, (np.ndarray, np.generic))
        raise refuse(TypeError, f"{what} of dtype {t.dtype}" if arraylike else what)
    if t.ndim != 0:
        raise refuse(TypeError, f"{what} of shape {t.shape}")
    return float(t)


def element(i, name, values, shape):
    """'name[i] = value' for the flat index i of the flat array values, indexed as in
    an array of the given shape."""
    index = ", ".join(str(int(k)) for k in np.unravel_index(i, shape)) if len(shape) else ""
    return f"{name}[{index}] = {float(values[i])!r}" if index else f"{name} = {float(values[i])!r}"


def alpha(obj, refuse):
    """The level alpha of a fit's intervals as a float (its value the core judges)."""
    return real_scalar(obj, lambda kind, d: refuse(
        kind, f"alpha must be a number between 0 and 1, not {d}"))
