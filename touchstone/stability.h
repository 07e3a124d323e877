#pragma once

// Stability beyond the one frequency: each device's stability circles, the chain as built over
// every frequency of the files and over the trimmers' travel, and the resistor that makes a
// device unconditionally stable. Plain functions of plain values, no state.

#include "calc/response.h"
#include "touchstone/device.h"
#include "touchstone/touchstone.h"
#include "touchstone/twoport.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvosel {

// Where the reflection at the other port reaches 1, in the plane of one port's termination, at
// the S-parameters' reference. A circle through whose denominator |S|² − |Δ|² is 0 is a line:
// not finite, and nothing else is meaningful.
struct StabilityCircle {
    bool finite = false;
    Complex center;
    double radius = 0;
    bool stableInside = false; // the terminations inside give |Γ| < 1 at the other port
};
// source: in the plane of Γs, where |Γout| = 1; load: in the plane of ΓL, where |Γin| = 1.
struct StabilityCircles {
    StabilityCircle source, load;
};
StabilityCircles StabilityCirclesOf(const TwoPortS& s);

// One end of the chain: a two-port from its file with the termination of its far port (Q1's
// source, Q2's load) as Γ at 50 ohm; or, without one, the impedance the design gives it (the
// typed values, or a one-port file's samples).
struct ChainEnd {
    std::optional<NetworkData> twoPort; // renormalised to 50 ohm by ChainSetupOf
    Complex gammaFar;
};
struct ChainSetup {
    Design design; // the interstage as built; Q1's and Q2's own values where an end has no file
    ChainEnd q1, q2;
};
// Files at any reference are held at 50 ohm, where the interstage is taken.
ChainSetup ChainSetupOf(const Design& design, const NetworkData* q1, Complex q1Source,
                        const NetworkData* q2, Complex q2Load);

// A reflection of this magnitude or more is a negative resistance: a lossless part's |Γ| of 1,
// a few units of the last digit above it in rounding, is not.
inline constexpr double NegativeResistanceGamma = 1 + 1e-9;

// The four reflections that the chain's check looks at, as magnitudes.
struct ChainReflections {
    bool ok = false;                    // all finite
    double q1Load = 0;                  // what Q1 sees looking into the interstage loaded by Q2
    double q2Source = 0;                // what Q2 sees looking back through the interstage to Q1
    double q1In = 0;                    // |Γin| of Q1 with that load (0 without Q1's two-port)
    double q2Out = 0;                   // |Γout| of Q2 with that source (0 without Q2's two-port)
    Complex q1LoadGamma, q2SourceGamma; // the first two as Γ against 50 ohm
    bool stable() const {
        constexpr double g = NegativeResistanceGamma;
        return ok && q1Load < g && q2Source < g && q1In < g && q2Out < g;
    }
};
// At one setting of the trimmers and one frequency; not ok outside the files.
ChainReflections ChainReflectionsAt(const ChainSetup& setup, double C1, double C2, double fMHz);

// The chain checked at every frequency of the files' common band (both files', or the one file's
// with the other device at its own values), the edges of every run where a reflection reaches 1
// found between the file's points on the interpolated S.
struct ChainCheck {
    bool checked = false; // false: no two-port file, nothing to check
    bool bothFiles = false;
    double lowMHz = 0, highMHz = 0; // the band checked
    std::size_t points = 0;         // the file frequencies in it
    std::vector<FrequencyRun> unstable;
    bool stable() const { return checked && unstable.empty(); }
};
ChainCheck CheckChain(const ChainSetup& setup, double C1, double C2);
// The verdict in Italian, with the band it covers and what it leaves out.
std::string ChainCheckVerdict(const ChainCheck& check);

// The file frequencies of the check, Hz, rising: both files' within their common band.
std::vector<double> CheckFrequencies(const ChainSetup& setup);
// Stable at every one of them: the region's test, without the runs' edges.
bool StableAtEvery(const ChainSetup& setup, const std::vector<double>& fHz, double C1, double C2);

// Stability at every file frequency over a grid of the trimmers (row-major, C2 outer as the
// trimmer map), computed on `threads` threads (0: every core); the same flags for any count.
std::vector<char> StableOnGrid(const ChainSetup& setup, const std::vector<double>& c1Pf,
                               const std::vector<double>& c2Pf, unsigned threads);

// The region over the travel [c1Min, c1Max] × [c2Min, c2Max] on an n × n grid, and whether the
// settings of return loss ≥ 20 dB at f within the travel are all in it: those are checked on the
// grid and along rays from the match to the 20 dB edge, found on the return loss itself.
struct TravelRegion {
    bool checked = false;
    std::vector<double> c1Pf, c2Pf;
    std::vector<char> stable; // n × n, C2 outer
    bool allStable = false;
    std::optional<bool> twentyDbInside; // none: no setting of 20 dB within the travel
};
TravelRegion StableRegion(const ChainSetup& setup, double c1Min, double c1Max, double c2Min,
                          double c2Max, int n, unsigned threads);

// A resistor at Q1's output or Q2's input, in series or across the port.
enum class StabilizerKind { Series, Shunt };
struct Stabilizer {
    DeviceSide side = DeviceSide::Q1Output;
    StabilizerKind kind = StabilizerKind::Series;
    double ohm = 0;
};
// The device with its resistor, as one two-port at the file's reference.
NetworkData Stabilized(const NetworkData& data, const Stabilizer& stabilizer);

inline constexpr double StabilizerMinOhm = 0.01, StabilizerMaxOhm = 1e6;

// The least series and the greatest shunt resistor within [StabilizerMinOhm, StabilizerMaxOhm]
// that give μ ≥ 1 at every file frequency, for a two-port that is not unconditionally stable
// somewhere in its file. The edge is found on μ by bisection after a scan.
struct StabilizerValue {
    bool found = false;
    double ohm = 0;
    std::string message; // Italian, when not found
};
struct DeviceCure {
    bool needed = false; // the device is not unconditionally stable somewhere in its file
    StabilizerValue series, shunt;
};
DeviceCure CureOf(const NetworkData& data, DeviceSide side);
// The least μ over the file's frequencies with the resistor in place.
double LeastMu(const NetworkData& data, const Stabilizer& stabilizer);

// The design key's text: "q1 serie 12.5", "q2 parallelo 470".
struct StabilizerRead {
    bool ok = false;
    Stabilizer stabilizer;
    std::string message; // Italian, when not ok
};
StabilizerRead ReadStabilizer(std::string_view text);
std::string StabilizerText(const Stabilizer& stabilizer);

} // namespace tarvosel
