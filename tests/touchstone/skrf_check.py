#!/usr/bin/python3
"""Reads a version 1 two-port file with scikit-rf and prints, for each frequency (Hz) given,
S11 S21 S12 S22 (real and imaginary parts) interpolated linearly, and Rollett's K.

usage: skrf_check.py FILE S|Z|Y F1 [F2 ...]
Z and Y files are read by scikit-rf's Touchstone class and converted with its own z2s/y2s.
"""
import sys
import warnings

warnings.filterwarnings("ignore")
import numpy

# Debian's scikit-rf predates numpy's removal of these aliases.
for name, alias in (("complex", complex), ("float", float), ("int", int)):
    if not hasattr(numpy, name):
        setattr(numpy, name, alias)

import skrf  # noqa: E402
from skrf.io.touchstone import Touchstone  # noqa: E402


def main():
    path, kind = sys.argv[1], sys.argv[2]
    freqs = numpy.array([float(f) for f in sys.argv[3:]])
    if kind == "S":
        network = skrf.Network(path)
        f, s, z0 = network.f, network.s, network.z0[0, 0].real
    else:
        touchstone = Touchstone(path)
        f, raw = touchstone.get_sparameter_arrays()
        z0 = float(touchstone.resistance)
        s = skrf.network.z2s(raw * z0, z0=z0) if kind == "Z" else skrf.network.y2s(raw / z0, z0=z0)
    picked = numpy.empty((len(freqs), 2, 2), dtype=complex)
    for i in range(2):
        for j in range(2):
            picked[:, i, j] = numpy.interp(freqs, f, s[:, i, j].real) + 1j * numpy.interp(
                freqs, f, s[:, i, j].imag
            )
    at = skrf.Network(f=freqs, s=picked, z0=z0, f_unit="Hz")
    for k in range(len(freqs)):
        m = picked[k]
        values = [m[0, 0], m[1, 0], m[0, 1], m[1, 1]]
        print(" ".join(repr(x) for v in values for x in (v.real, v.imag)), repr(at.stability[k]))


main()
