/*
 * Interpolates a device's noise parameters from the noise block of its file and computes noise
 * factors from them. NoiseAt turns a frequency into de-normalised parameters, which NoiseFactor
 * evaluates for a source impedance and NoiseFigureCircle turns into a circle of sources with equal
 * noise figure. The functions share no state; NoiseAt expects the block in rising order of
 * frequency, which the file reader enforces.
 */
#include "touchstone/noise.h"

#include "touchstone/device.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tarvosel {

namespace {

std::string MHz(double fHz) {
    return SixDigits(fHz / 1e6);
}

} // namespace

// Takes the angle in degrees and stores the complex form too, because NoiseAt interpolates real
// and imaginary parts.
NoisePoint::NoisePoint(double f, double nfMin, double mag, double deg, double rn)
    : fHz(f)
    , nfMinDb(nfMin)
    , gammaOptMag(mag)
    , gammaOptDeg(deg)
    , rnNormalised(rn)
    , gammaOpt(std::polar(mag, deg * (Pi / 180))) {}

NoiseParametersAt NoiseAt(const NetworkData& data, double fHz) {
    NoiseParametersAt at;
    const std::vector<NoisePoint>& n = data.noise;
    if (n.empty()) {
        at.message = "Il file non ha dati di rumore.";
        return at;
    }
    // Written as a negated range test so that a NaN frequency is refused as well.
    if (!(fHz >= n.front().fHz && fHz <= n.back().fHz)) {
        at.message = "f = " + MHz(fHz) + " MHz è fuori dalle frequenze di rumore del file, da " +
                     MHz(n.front().fHz) + " a " + MHz(n.back().fHz) +
                     " MHz: il programma non estrapola il rumore.";
        return at;
    }
    // Finds the first row at or above fHz; the range test guarantees there is one. If that row is
    // not an exact hit, fHz lies above the first row, so hi - 1 is valid.
    const auto hi = std::lower_bound(n.begin(), n.end(), fHz,
                                     [](const NoisePoint& p, double f) { return p.fHz < f; });
    double nfMinDb = hi->nfMinDb, rn = hi->rnNormalised;
    Complex gamma = hi->gammaOpt;
    if (hi->fHz != fHz) {
        const NoisePoint& lo = *(hi - 1);
        const double t = (fHz - lo.fHz) / (hi->fHz - lo.fHz);
        // NFmin of 1 dB at 1 GHz and 2 dB at 2 GHz gives t = 0.25 and 1.25 dB at 1.25 GHz. Working
        // on rectangular parts keeps Γopt near 180° between rows at 170° and -170°, where averaged
        // angles would give 0°.
        const auto line = [t](double a, double b) { return a + (b - a) * t; };
        const Complex ga = lo.gammaOpt;
        nfMinDb = line(lo.nfMinDb, hi->nfMinDb);
        rn = line(lo.rnNormalised, hi->rnNormalised);
        gamma = {line(ga.real(), gamma.real()), line(ga.imag(), gamma.imag())};
    }
    const double r0 = data.noiseReferenceOhm;
    // The linear minimum is derived from the interpolated dB value, so both fields describe the
    // same figure.
    at.p = {nfMinDb, std::pow(10.0, nfMinDb / 10), ImpedanceOf(gamma, r0), rn * r0};
    at.gammaOpt = gamma;
    if (hi->fHz == fHz) {
        at.row = *hi;
    }
    at.ok = true;
    return at;
}

double NoiseFactor(const NoiseParameters& p, Complex zSource) {
    // (Rn / Re Ys) |Ys − Yopt|² with Ys = 1/Zs is Rn |Zs − Zopt|² / (Rs |Zopt|²): no complex
    // quotient.
    if (!(zSource.real() > 0)) {
        return std::nan("");
    }
    // With fMin = 1.5, rn = 10, zOpt = 50 and a source of 100 ohm the excess is 10 · 2500 / (100 ·
    // 2500) = 0.1, so F = 1.6.
    return p.fMin + p.rn * std::norm(zSource - p.zOpt) / (zSource.real() * std::norm(p.zOpt));
}

double NoiseFigureDb(double factor) {
    return 10 * std::log10(factor);
}

std::optional<Circle> NoiseFigureCircle(const NoiseParameters& p, double aboveMinDb,
                                        double referenceOhm) {
    if (!(p.rn > 0) || !(aboveMinDb > 0)) {
        return std::nullopt;
    }
    // With Γ at the chart's reference: F = Fmin + 4 rn |Γs − Γopt|² / ((1 − |Γs|²) |1 + Γopt|²).
    const Complex g = GammaOf(p.zOpt, referenceOhm);
    const double rn = p.rn / referenceOhm;
    const double f = std::pow(10.0, (p.nfMinDb + aboveMinDb) / 10);
    // Collects the part of the formula that does not depend on Γs. With Γopt = 0 and N = 1 the
    // centre is 0 and the radius √2 / 2, about 0.707; as N grows the centre moves towards 0 and
    // the radius towards 1.
    const double N = (f - p.fMin) * std::norm(1.0 + g) / (4 * rn);
    return Circle{g / (1 + N), std::sqrt(N * N + N * (1 - std::norm(g))) / (1 + N)};
}

// An available gain of 0.5 gives a noise factor of 2, about 3 dB.
double PassiveNoiseFactor(const TwoPortS& s, Complex gammaSource) {
    return 1 / AvailableGain(s, gammaSource);
}

} // namespace tarvosel
