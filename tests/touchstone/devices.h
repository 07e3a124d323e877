#pragma once

// Synthetic devices with known S-parameters, and the files this project writes of them in any
// option-line form, for the reader's tests and the cross-check.

#include "calc/circuit.h"
#include "touchstone/touchstone.h"
#include "touchstone/twoport.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace tarvosel::testing {

inline Complex Polar(double mag, double deg) {
    return std::polar(mag, deg * Pi / 180);
}

// An amplifier that is unconditionally stable over 100–500 MHz.
inline TwoPortS StableDevice(double fMHz) {
    const double x = fMHz / 100;
    return {Polar(0.30 + 0.02 * x, -60 - 8 * x), Polar(2.6 - 0.2 * x, 100 - 9 * x),
            Polar(0.03 + 0.004 * x, 60 - 3 * x), Polar(0.40 - 0.01 * x, -35 - 4 * x)};
}

// High gain and feedback: K < 1 over 100–500 MHz, only potentially stable.
inline TwoPortS UnstableDevice(double fMHz) {
    const double x = fMHz / 100;
    return {Polar(0.85 - 0.02 * x, -40 - 10 * x), Polar(5.0 - 0.3 * x, 110 - 12 * x),
            Polar(0.09 + 0.005 * x, 50 - 2 * x), Polar(0.75 - 0.02 * x, -30 - 6 * x)};
}

inline const std::vector<double> DeviceMHz{100, 200, 300, 400, 500};

inline std::string Num(double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

struct FileForm {
    double unitHz = 1e9;       // the option line's unit
    char param = 'S';          // S, Y, Z, H, G
    std::string format = "MA"; // MA, DB, RI
    double r = 50;
};

inline std::string Pair(Complex c, const std::string& format) {
    if (format == "RI") {
        return Num(c.real()) + " " + Num(c.imag());
    }
    const double mag = std::abs(c);
    const double deg = std::arg(c) * 180 / Pi;
    return (format == "DB" ? Num(20 * std::log10(mag)) : Num(mag)) + " " + Num(deg);
}

// The device's parameters of the form's kind, normalised to r as version 1 files have them.
inline TwoPortN Normalised(const TwoPortS& s, char param, double r) {
    const TwoPortN z = ZFromS(s, r); // ohm
    const Complex z11 = z.n11 / r, z12 = z.n12 / r, z21 = z.n21 / r, z22 = z.n22 / r;
    const Complex dz = z11 * z22 - z12 * z21;
    switch (param) {
    case 'Z':
        return {z11, z21, z12, z22};
    case 'Y':
        return {z22 / dz, -z21 / dz, -z12 / dz, z11 / dz};
    case 'H':
        return {dz / z22, -z21 / z22, z12 / z22, 1.0 / z22};
    case 'G':
        return {1.0 / z11, z21 / z11, -z12 / z11, dz / z11};
    default:
        return {s.s11, s.s21, s.s12, s.s22};
    }
}

// A version 1 two-port file of `device` at DeviceMHz, option line as given.
template <class Device>
std::string TwoPortFile(Device device, const FileForm& form, const std::string& optionLine) {
    std::string text = "! synthetic device\n" + optionLine + "\n";
    for (const double f : DeviceMHz) {
        const TwoPortN n = Normalised(device(f), form.param, form.r);
        text += Num(f * 1e6 / form.unitHz) + " " + Pair(n.n11, form.format) + " " +
                Pair(n.n21, form.format) + " " + Pair(n.n12, form.format) + " " +
                Pair(n.n22, form.format) + "\n";
    }
    return text;
}

} // namespace tarvosel::testing
