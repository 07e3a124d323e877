#pragma once

// S-parameter files of one- and two-port devices: bytes in, a plain record out. No Qt, no
// state; the file system is touched only by ReadTouchstoneFile.

#include <array>
#include <complex>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvosel {

using Complex = std::complex<double>;

// S11, S21, S12, S22 at one reference resistance (a one-port uses S11 alone).
struct TwoPortS {
    Complex s11, s21, s12, s22;
};

struct NoisePoint {
    NoisePoint() = default;
    NoisePoint(double f, double nfMin, double mag, double deg, double rn);
    double fHz = 0;
    double nfMinDb = 0;
    double gammaOptMag = 0;
    double gammaOptDeg = 0;
    double rnNormalised = 0; // Rn / referenceOhm
    Complex gammaOpt{0, 0};  // mag∠deg, formed once: the noise is interpolated in it
};

struct NetworkData {
    int ports = 0;   // 1 or 2
    int version = 1; // 1 or 2 (2.0 and 2.1)
    double referenceOhm = 50;
    std::vector<double> fHz;       // strictly rising
    std::vector<TwoPortS> s;       // one per frequency, converted to S and renormalised
    std::vector<NoisePoint> noise; // NFmin >= 0 dB, |Γopt| < 1, Rn >= 0, strictly rising f
    double noiseReferenceOhm = 50; // what the noise block's Γopt and Rn are normalised to
    // The first and last frequency in MHz, scaled from the file's own text by its unit without
    // rounding, then read once: equal to a typed f wherever both texts are the same decimal.
    double firstMHz = 0, lastMHz = 0;
    std::string firstMHzText, lastMHzText; // the same values as plain decimals, for messages
    // Each row's S11, S21, S12, S22 as the file gave their pairs, in its own format, wherever
    // they are the S above (S at one reference for both ports); None and empty otherwise. The
    // shortest text of each number gives the file's digits back.
    enum class PairFormat { None, MA, DB, RI };
    PairFormat rowFormat = PairFormat::None;
    std::vector<std::array<double, 8>> rows; // one per fHz when rowFormat is not None
};

// Files larger than this are refused before they are read; lines longer than MaxLineLength
// characters are refused where they start.
inline constexpr std::size_t MaxFileBytes = 32u << 20;
inline constexpr std::size_t MaxLineLength = 10000;

struct ReadOutcome {
    bool ok = false;
    NetworkData data;    // only meaningful when ok
    int line = 0;        // the line at fault (0 when the file as a whole is)
    std::string message; // Italian, for the user; empty when ok
};

// The number of ports a name's extension promises: 1 for .s1p, 2 for .s2p, any other n for
// .snp, 0 when the name has none of these.
int PortsFromName(std::string_view fileName);

// Version 1 files take their number of ports from `ports` (the extension's); version 2 files
// declare it, and it must agree with `ports` when that is not 0. Only one- and two-port
// devices are read.
ReadOutcome ReadTouchstone(std::string_view bytes, int ports);

// Reads the whole file (ReadFileBounded, within MaxFileBytes) and calls ReadTouchstone with the
// ports of the file's extension.
ReadOutcome ReadTouchstoneFile(const std::string& path);
// The bytes alone: an Italian message, a sentence after the one that names the file, or empty
// when read.
std::string ReadTouchstoneBytes(const std::string& path, std::string& bytes);

// S at fHz, linear in the real and imaginary parts between the two neighbouring frequencies.
// Outside the file's band there is no value: the message gives the band.
struct InterpolationOutcome {
    bool ok = false;
    TwoPortS s;
    const std::array<double, 8>* row = nullptr; // the file's own pairs where f is one of its rows
    std::string message;
};
InterpolationOutcome SAt(const NetworkData& data, double fHz);
// The same at f in MHz as typed: the band's edges are the file's first and last frequency as
// it writes them (firstMHz, lastMHz), so f typed equal to an edge is inside whatever the unit.
InterpolationOutcome SAtMHz(const NetworkData& data, double fMHz);
// The file's i-th frequency in MHz, its first and last as SAtMHz takes them.
double FrequencyMHz(const NetworkData& data, std::size_t i);

// A two-port as a version 1 file in Hz, S, RI at 50 ohm: every value as the shortest text that
// reads back to the same double.
std::string WriteS2p(const std::vector<double>& fHz, const std::vector<TwoPortS>& s,
                     std::string_view comment);

} // namespace tarvosel
