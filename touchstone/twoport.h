#pragma once

// Two-port algebra on S-parameters at one real reference resistance: conversions, reflections
// seen through a device, stability, gains and the cascade. Plain functions of plain values.

#include "calc/circuit.h"
#include "touchstone/touchstone.h"

namespace tarvosel {

// Parameters as a file gives them (Z, Y, H or G), N11 N21 N12 N22.
struct TwoPortN {
    Complex n11, n21, n12, n22;
};

// To S at port references r1 and r2 (ohm). normalised: the values are already divided by
// (Z, H11, G22) or multiplied by (Y, H22, G11) the reference, as version 1 files give them
// with r1 == r2.
TwoPortS SFromZ(const TwoPortN& z, double r1, double r2, bool normalised);
TwoPortS SFromY(const TwoPortN& y, double r1, double r2, bool normalised);
TwoPortS SFromH(const TwoPortN& h, double r1, double r2, bool normalised);
TwoPortS SFromG(const TwoPortN& g, double r1, double r2, bool normalised);
// One-port: z and y divided by r (r == 1 for normalised values).
TwoPortS OnePortSFromZ(Complex z, double r);
TwoPortS OnePortSFromY(Complex y, double r);
// The same device seen with both ports at `to` ohm instead of r1 and r2.
TwoPortS Renormalise(const TwoPortS& s, double r1, double r2, double to);
// The Z-parameters (ohm) of S at r ohm on both ports; the device's Y matrix is not needed.
TwoPortN ZFromS(const TwoPortS& s, double r);

// Γout = S22 + S12·S21·Γs/(1 − S11·Γs); Γin = S11 + S12·S21·ΓL/(1 − S22·ΓL).
Complex GammaOut(const TwoPortS& s, Complex gammaSource);
Complex GammaIn(const TwoPortS& s, Complex gammaLoad);
Complex ImpedanceOf(Complex gamma, double referenceOhm);
Complex GammaOf(Complex z, double referenceOhm);

struct Stability {
    double K = 0;        // Rollett
    double deltaMag = 0; // |S11·S22 − S12·S21|
    double mu = 0;      // Edwards–Sinsky: how far from the centre the nearest unstable load Γ is
    double muPrime = 0; // the same for the source Γ
    // K > 1 with |Δ| < 1, or μ > 1, or μ′ > 1: the same fact, taken three ways so that a
    // unilateral device (S12·S21 == 0, K unbounded) is judged as well.
    bool unconditional = false;
};
Stability StabilityOf(const TwoPortS& s);

// The simultaneous conjugate terminations, only where the device is unconditionally stable.
struct ConjugateMatch {
    bool exists = false;
    Complex gammaSource, gammaLoad; // only meaningful when exists
};
ConjugateMatch SimultaneousConjugate(const TwoPortS& s);

// Power gains as ratios (not dB).
double TransducerGain(const TwoPortS& s, Complex gammaSource, Complex gammaLoad);
double AvailableGain(const TwoPortS& s, Complex gammaSource);

// a's port 2 joined to b's port 1, all at one reference.
TwoPortS Cascade(const TwoPortS& a, const TwoPortS& b);

} // namespace tarvosel
