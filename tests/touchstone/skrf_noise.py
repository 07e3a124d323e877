#!/usr/bin/python3
"""The noise figure (dB) of a two-port network followed by a noisy device, from a source
impedance, by scikit-rf's noisy cascade (which takes the network itself as noiseless).

usage: skrf_noise.py F_HZ S11 S21 S12 S22 ZS NFMIN_DB GAMMA_OPT RN
S values, ZS and GAMMA_OPT as re,im; S and GAMMA_OPT at 50 ohm; RN in ohm.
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


def number(text):
    re, im = text.split(",")
    return complex(float(re), float(im))


def main():
    f = float(sys.argv[1])
    s11, s21, s12, s22 = (number(v) for v in sys.argv[2:6])
    zs = number(sys.argv[6])
    nfmin_db, gamma_opt, rn = float(sys.argv[7]), number(sys.argv[8]), float(sys.argv[9])
    network = skrf.Network(f=[f], s=numpy.array([[[s11, s12], [s21, s22]]]), z0=50, f_unit="Hz")
    device = skrf.Network(f=[f], s=numpy.array([[[0, 0], [1, 0]]]), z0=50, f_unit="Hz")
    device.set_noise_a(device.frequency, nfmin_db, gamma_opt, rn)
    chain = network ** device
    print(repr(float(10 * numpy.log10(numpy.real(chain.nf(zs))[0]))))


main()
