#pragma once

// A transistor from its file, as the main window's boxes need it: Q1's output impedance with
// its source termination, Q2's input impedance with its load, the stability verdict at f and
// across the file's band, and the values the boxes take. Pure functions of plain values.

#include "calc/circuit.h"
#include "calc/response.h"
#include "touchstone/touchstone.h"
#include "touchstone/twoport.h"

#include <array>
#include <string>
#include <vector>

namespace tarvosel {

// What terminates the device's other port: an impedance (50 ohm unless told), or the
// simultaneous conjugate termination, which only an unconditionally stable device has.
struct Termination {
    bool conjugate = false;
    Complex z{50, 0}; // ohm, when not conjugate
};

enum class DeviceSide { Q1Output, Q2Input };

struct DeviceAtF {
    bool ok = false;
    std::string message; // Italian, when not ok
    bool twoPort = false;
    TwoPortS s; // at f (a one-port has S11 alone)
    // Where f is one of the file's rows, S as the file wrote it (see NetworkData::rows).
    NetworkData::PairFormat rowFormat = NetworkData::PairFormat::None;
    std::array<double, 8> row{};
    Stability stability;      // two-ports only
    Complex gammaTermination; // the termination actually used, at the file's reference
    Complex gamma;            // Γout of Q1 or Γin of Q2 (a one-port: its S11)
    Complex z;                // ohm
};

// f in MHz, as the window has it.
DeviceAtF DeviceAt(const NetworkData& data, DeviceSide side, double fMHz, const Termination& t);

// The file's frequencies where a two-port is not unconditionally stable, in MHz, grouped into
// runs of neighbouring file points.
struct FrequencyRun {
    double fromMHz = 0, toMHz = 0;
};
std::vector<FrequencyRun> UnstableRuns(const NetworkData& data);

// The verdict in Italian: at f, across the band, and what it means for this circuit.
std::string StabilityVerdict(const DeviceAtF& at, const std::vector<FrequencyRun>& unstable,
                             double fMHz);

// Q1's boxes from its output impedance: the series model takes RL and XL as they are; the
// parallel model keeps the typed Ls (nH) in series and puts RL across CL (pF; negative where the
// rest is inductive). Not ok where the real part is not positive.
struct Q1Boxes {
    bool ok = false;
    std::string message;
    double RL = 0, XL = 0, CL = 0;
};
Q1Boxes Q1BoxesOf(Impedance zout, Q1Model model, double Ls, double fMHz);

// Q1's output impedance (Γout) or Q2's input impedance (Γin) at each of the file's frequencies
// and at fMHz, computed as DeviceAt computes it at fMHz, with the termination held at its value
// at fMHz (a one-port file: its own S11). In ohm, for the response away from f; no sample where
// the conjugate termination does not exist at fMHz, NaN where |Γ| = 1.
ImpedanceSamples DeviceImpedanceSamples(const NetworkData& data, DeviceSide side, double fMHz,
                                        const Termination& t, std::string source);

// Six significant digits, '.' as the decimal point whatever the locale.
std::string SixDigits(double v);

// A number read from a file, with the file's own digits: the shortest text that reads back to it.
std::string FileDigits(double v);

} // namespace tarvosel

namespace tarvosel {

// The dialog's lines for one device at f: S as the file wrote it at one of its rows, else as
// magnitude and angle at six significant digits; the termination, Γ and the impedance in ohm.
std::string DeviceAtText(const DeviceAtF& at, DeviceSide side, double fMHz);

// "a + jb" or "a − jb", six significant digits.
std::string ImpedanceText(Complex z);

} // namespace tarvosel
