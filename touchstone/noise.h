#pragma once

// A two-port's noise from its file's noise block, and the noise of passive networks at T0 =
// 290 K. Impedances in ohm, noise factors as ratios (not dB). Plain functions of plain values.

#include "touchstone/touchstone.h"
#include "touchstone/twoport.h"

#include <optional>
#include <string>

namespace tarvosel {

// At one frequency, de-normalised with the file's own reference: F(Ys) = Fmin + (Rn / Re Ys)
// |Ys − Yopt|².
struct NoiseParameters {
    double nfMinDb = 0;
    double fMin = 1;     // linear
    Complex zOpt{50, 0}; // ohm
    double rn = 0;       // ohm
};

struct NoiseParametersAt {
    bool ok = false;
    NoiseParameters p;
    Complex gammaOpt{0, 0};        // at the file's noise reference, as interpolated
    std::optional<NoisePoint> row; // f is one of the block's frequencies: its numbers as read
    std::string message;           // Italian, when not ok
};

// Between the block's frequencies NFmin in dB, Γopt's real and imaginary parts and Rn are
// linear in f; outside them there is no value (the message gives the block's range).
NoiseParametersAt NoiseAt(const NetworkData& data, double fHz);

// The noise factor with the source impedance zSource (Re > 0; NaN otherwise).
double NoiseFactor(const NoiseParameters& p, Complex zSource);
double NoiseFigureDb(double factor);

// Where the noise figure is NFmin + aboveMinDb, in the Γ plane at referenceOhm; none where Rn
// is 0 (every source gives NFmin) or aboveMinDb is not positive.
struct Circle {
    Complex centre;
    double radius = 0;
};
std::optional<Circle> NoiseFigureCircle(const NoiseParameters& p, double aboveMinDb,
                                        double referenceOhm);

// A passive two-port's noise factor at T0 from a source: 1 / G_A, its available gain from that
// source (S and Γs at one reference).
double PassiveNoiseFactor(const TwoPortS& s, Complex gammaSource);

} // namespace tarvosel
