/*
 * Turns a transistor's S-parameters into the impedance its output or input port shows, and from
 * that into dialog text and the element values of a circuit model. DeviceAt does the work at one
 * frequency, and its DeviceAtF feeds StabilityVerdict and DeviceAtText; DeviceImpedanceSamples
 * repeats the same calculation over the file's points. UnstableRuns supplies the band part of the
 * verdict. Nothing is kept between calls, and failures come back in the result as an ok flag with
 * a message, or as missing or NaN samples.
 */
#include "touchstone/device.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <utility>

namespace tarvosel {

namespace {

// General format switches to an exponent for large or small values: 1234567 becomes 1.23457e+06.
// std::to_chars writes no terminating null, so the string is built from the pointer range. Six
// digits with sign and exponent fit easily in 32 characters, which is why the error code is not
// read.
std::string Short(double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
    return std::string(buffer, r.ptr);
}

bool Finite(Complex c) {
    return std::isfinite(c.real()) && std::isfinite(c.imag());
}

} // namespace

std::string SixDigits(double v) {
    return Short(v);
}

// Without a precision argument std::to_chars picks the shortest text that round-trips; for a
// double that is at most 24 characters, so the buffer suffices.
std::string FileDigits(double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// Fields are filled in order and ok is set last, so a failure leaves what was computed before it:
// when the conjugate termination does not exist, s, row and stability are already valid.
DeviceAtF DeviceAt(const NetworkData& data, DeviceSide side, double fMHz, const Termination& t) {
    DeviceAtF at;
    const InterpolationOutcome s = SAtMHz(data, fMHz);
    if (!s.ok) {
        at.message = s.message;
        return at;
    }
    at.s = s.s;
    // Off the file's rows rowFormat stays None, which makes SText fall back to magnitude and
    // angle.
    if (s.row) {
        at.rowFormat = data.rowFormat;
        at.row = *s.row;
    }
    at.twoPort = data.ports == 2;
    const double r0 = data.referenceOhm;
    if (!at.twoPort) {
        // A one-port file is the port's reflection itself, whatever terminates the device.
        at.gamma = s.s.s11;
    } else {
        at.stability = StabilityOf(s.s);
        if (t.conjugate) {
            const ConjugateMatch m = SimultaneousConjugate(s.s);
            if (!m.exists) {
                at.message = "A " + Short(fMHz) +
                             " MHz il dispositivo non è incondizionatamente stabile: la "
                             "terminazione coniugata simultanea non esiste.";
                return at;
            }
            // The termination sits at the opposite port: the source for Q1's output, the load for
            // Q2's input.
            at.gammaTermination = side == DeviceSide::Q1Output ? m.gammaSource : m.gammaLoad;
        } else {
            // The impedance is referred to the file's own resistance: 50 ohm gives 0 in a 50 ohm
            // file, but (50 − 75)/(50 + 75) = −0.2 in a 75 ohm one.
            at.gammaTermination = GammaOf(t.z, r0);
        }
        at.gamma = side == DeviceSide::Q1Output ? GammaOut(s.s, at.gammaTermination)
                                                : GammaIn(s.s, at.gammaTermination);
    }
    at.z = ImpedanceOf(at.gamma, r0);
    // Both are tested because a finite Γ of 1 still gives an infinite impedance.
    if (!Finite(at.gamma) || !Finite(at.z)) {
        at.message = "A " + Short(fMHz) + " MHz l'impedenza non ha un valore finito (|Γ| = 1).";
        return at;
    }
    at.ok = true;
    return at;
}

ImpedanceSamples DeviceImpedanceSamples(const NetworkData& data, DeviceSide side, double fMHz,
                                        const Termination& t, std::string source) {
    ImpedanceSamples samples;
    samples.source = std::move(source);
    const double r0 = data.referenceOhm;
    const InterpolationOutcome atF = SAtMHz(data, fMHz);
    Complex termination = GammaOf(t.z, r0);
    if (data.ports == 2 && t.conjugate) {
        const ConjugateMatch m = atF.ok ? SimultaneousConjugate(atF.s) : ConjugateMatch{};
        if (!m.exists) {
            return samples;
        }
        termination = side == DeviceSide::Q1Output ? m.gammaSource : m.gammaLoad;
    }
    const auto add = [&](double f, const TwoPortS& s) {
        const Complex gamma = data.ports != 2                ? s.s11
                              : side == DeviceSide::Q1Output ? GammaOut(s, termination)
                                                             : GammaIn(s, termination);
        const Complex z = ImpedanceOf(gamma, r0);
        const bool finite = Finite(gamma) && Finite(z);
        const double nan = std::nan("");
        // A point without a finite impedance keeps its frequency and carries NaN, so the samples
        // stay aligned with the file's points.
        samples.points.push_back({f, finite ? z.real() : nan, finite ? z.imag() : nan});
    };
    samples.points.reserve(data.fHz.size() + 1);
    for (std::size_t i = 0; i < data.fHz.size(); ++i) {
        // f itself between two of the file's points, so that at f the response sees what the
        // dialog shows.
        const double f = FrequencyMHz(data, i);
        // Both comparisons are strict, so a frequency already in the file is not added twice: with
        // rows at 100 and 200, 150 gives 100, 150, 200, while 200 adds nothing. The insertion
        // relies on ascending frequencies.
        if (atF.ok && i > 0 && FrequencyMHz(data, i - 1) < fMHz && fMHz < f) {
            add(fMHz, atF.s);
        }
        add(f, data.s[i]);
    }
    return samples;
}

// A stable point closes the current run. Unstable at 100 and 200, stable at 300, unstable at 400
// gives 100–200 and 400–400. A one-port also gives an empty list, so StabilityVerdict must check
// twoPort before reading empty as stable.
std::vector<FrequencyRun> UnstableRuns(const NetworkData& data) {
    std::vector<FrequencyRun> runs;
    if (data.ports != 2) {
        return runs;
    }
    bool open = false;
    for (std::size_t i = 0; i < data.fHz.size(); ++i) {
        const bool unstable = !StabilityOf(data.s[i]).unconditional;
        const double f = data.fHz[i] / 1e6;
        if (unstable && open) {
            runs.back().toMHz = f;
        } else if (unstable) {
            runs.push_back({f, f});
        }
        open = unstable;
    }
    return runs;
}

std::string StabilityVerdict(const DeviceAtF& at, const std::vector<FrequencyRun>& unstable,
                             double fMHz) {
    if (!at.twoPort) {
        return "File a una porta: la stabilità del dispositivo non si può giudicare.";
    }
    const Stability& st = at.stability;
    std::string text = "A " + Short(fMHz) + " MHz: K = " + Short(st.K) +
                       ", |Δ| = " + Short(st.deltaMag) + ", μ = " + Short(st.mu) +
                       ", μ′ = " + Short(st.muPrime) + ". ";
    text += st.unconditional ? "Incondizionatamente stabile (K > 1 e |Δ| < 1; μ > 1)."
                             : "Solo condizionatamente stabile: può oscillare con certe "
                               "terminazioni, e la sua impedenza dipende da ciò che vede "
                               "all'altra porta.";
    if (unstable.empty()) {
        text += "\nIncondizionatamente stabile in tutta la banda del file.";
    } else {
        text += "\nNon incondizionatamente stabile a ";
        for (std::size_t i = 0; i < unstable.size(); ++i) {
            if (i > 0) {
                text += i + 1 == unstable.size() ? " e " : ", ";
            }
            // Exact equality is sound here: UnstableRuns stores the same value at both ends of a
            // single-point run.
            text += unstable[i].fromMHz == unstable[i].toMHz
                        ? Short(unstable[i].fromMHz) + " MHz"
                        : Short(unstable[i].fromMHz) + "–" + Short(unstable[i].toMHz) + " MHz";
        }
        text += ": lì la terminazione coniugata simultanea non esiste e i valori dipendono "
                "dalle terminazioni scelte.";
    }
    return text;
}

Q1Boxes Q1BoxesOf(Impedance zout, Q1Model model, double Ls, double fMHz) {
    Q1Boxes boxes;
    if (model == Q1Model::Series) {
        boxes.RL = zout.R;
        boxes.XL = zout.X;
    } else {
        // Zout − jωLs = RL ∥ CL, whose admittance is 1/RL + jωCL.
        const Complex zp(zout.R, zout.X - IndReactance(Ls, fMHz));
        const Complex y = 1.0 / zp;
        // Equals (R² + x²)/R, with x the reactance left after Ls. For 10 − j20 ohm, y is 0.02 +
        // j0.04 S and RL is 50 ohm.
        boxes.RL = 1 / y.real();
        // The 1e6 converts siemens over radians per microsecond to pF: 0.04 S at 100 MHz gives
        // about 63.7 pF.
        boxes.CL = y.imag() * 1e6 / Omega(fMHz);
    }
    // Written as a negated comparison so that NaN is rejected too.
    if (!(zout.R > 0)) {
        boxes.message = "La parte reale dell'impedenza d'uscita di Q1 non è positiva (" +
                        Short(zout.R) + " Ω): il modello di Q1 non la rappresenta.";
        return boxes;
    }
    // A positive real part fails only where RL or CL runs beyond the doubles (Ls far too large).
    if (!(boxes.RL > 0) || !std::isfinite(boxes.RL) || !std::isfinite(boxes.XL) ||
        !std::isfinite(boxes.CL)) {
        boxes.message = "Con Ls = " + Short(Ls) + " nH, RL e CL del modello parallelo per " +
                        "l'impedenza d'uscita di Q1 (" + Short(zout.R) +
                        (zout.X < 0 ? " − j" : " + j") + Short(std::fabs(zout.X)) +
                        " Ω) andrebbero oltre i numeri rappresentabili.";
        return boxes;
    }
    boxes.ok = true;
    return boxes;
}

} // namespace tarvosel

namespace tarvosel {

namespace {

std::string PolarText(Complex c) {
    return SixDigits(std::abs(c)) + "∠" + SixDigits(std::arg(c) * 180 / Pi) + "°";
}

// The k-th of S11, S21, S12, S22: the file's own pair at one of its rows.
std::string SText(const DeviceAtF& at, std::size_t k, Complex c) {
    // The row holds four pairs in the file order S11, S21, S12, S22, so k = 2 reads elements 4 and
    // 5.
    const double a = at.row[2 * k], b = at.row[2 * k + 1];
    switch (at.rowFormat) {
    case NetworkData::PairFormat::None:
        break;
    case NetworkData::PairFormat::MA:
        return FileDigits(a) + "∠" + FileDigits(b) + "°";
    case NetworkData::PairFormat::DB:
        return FileDigits(a) + " dB∠" + FileDigits(b) + "°";
    case NetworkData::PairFormat::RI:
        // The sign bit, not a comparison with zero, keeps the sign of a negative zero.
        return FileDigits(a) + (std::signbit(b) ? " − j" : " + j") + FileDigits(std::fabs(b));
    }
    return PolarText(c);
}

} // namespace

std::string ImpedanceText(Complex z) {
    return SixDigits(z.real()) + (std::signbit(z.imag()) ? " − j" : " + j") +
           SixDigits(std::fabs(z.imag()));
}

std::string DeviceAtText(const DeviceAtF& at, DeviceSide side, double fMHz) {
    if (!at.ok) {
        return at.message;
    }
    const bool q1 = side == DeviceSide::Q1Output;
    std::string text = "S a " + SixDigits(fMHz) + " MHz: S11 = " + SText(at, 0, at.s.s11);
    if (at.twoPort) {
        text += ", S21 = " + SText(at, 1, at.s.s21) + ", S12 = " + SText(at, 2, at.s.s12) +
                ", S22 = " + SText(at, 3, at.s.s22);
        text += std::string("\n") + (q1 ? "Γs = " : "ΓL = ") + PolarText(at.gammaTermination);
    }
    // The leading comma continues whichever line is open: S11 for a one-port, the termination for
    // a two-port.
    text += std::string(q1 ? ", Γout = " : ", Γin = ") + PolarText(at.gamma);
    text += std::string("\n") + (q1 ? "Zout = " : "Zin = ") + ImpedanceText(at.z) + " Ω";
    return text;
}

} // namespace tarvosel
