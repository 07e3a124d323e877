#pragma once

#include "calc/lossy.h"
#include "calc/response.h"
#include "touchstone/chainnoise.h"
#include "touchstone/noise.h"

#include <array>
#include <optional>
#include <vector>

// The chain's noise of one evaluation, where Q2's file has noise data: the figures at f, the
// noise matches and, for each trimmer pair a view may analyse, the noise across the band, the
// impedance presented to Q2 and the noise map. Plain C++.

namespace tarvosel {

struct ChainInputs;
struct DesignRecord;

// The files the main window handed over, as the chain's noise takes them: Q1 only as a two-port.
NoiseDevices NoiseDevicesOf(const ChainInputs& inputs);

// The band's noise over this many even points.
inline constexpr int NoiseBandPoints = 201;

// What a view may analyse the noise at: the design itself, or one of its noise matches.
enum class NoiseChoiceKind { Design, Zopt, Minimum };

struct NoiseChoice {
    NoiseChoiceKind kind = NoiseChoiceKind::Design;
    Design design;      // at the choice's trimmers
    ChainNoise atF;     // at f
    NoiseBudget budget; // of atF
    PowerBudget power;  // what each part loses at f
    // Where the figures were asked, at NoiseRecord::bandMHz: NaN where without a value.
    std::vector<double> nfDb, returnLossDb;
    std::vector<Complex> presented; // Γ presented to Q2 at 50 ohm, where the noise has a value
    Complex presentedAtF{0, 0};
    // Return loss and noise figure on one grid around the choice's trimmers, and the noise
    // contours' levels (NFmin of the grid plus each NoiseCircleStepsDb, to 0.01 dB).
    TrimmerGrid returnLossMap;
    NoiseGrid nfMap;
    std::vector<double> levels;
};

struct NoiseRecord {
    ChainNoise atF; // of the design itself; not ok: its message, and nothing else is there
    NoiseMatches matches;
    std::vector<NoiseChoice> choices; // the design, then one per match in matches' order
    bool figures = false;             // the band and maps below and in each choice
    std::vector<double> bandMHz;
    // Q2's at f, at 50 ohm: the constant-noise-figure circles (per NoiseCircleStepsDb), Γopt.
    std::array<std::optional<Circle>, NoiseCircleStepsDb.size()> circles{};
    Complex gammaOpt{0, 0};

    bool ok() const { return atF.ok; }
    // A choice's index as a view may hold it, within the choices.
    int clamped(int chosen) const;
};

// What the figures across the band and the map take.
struct NoiseFigureScope {
    double fLowMHz = 0, fHighMHz = 0;
    double mapSpan = 0.2;
    int mapSide = 0;
    // The design's own return-loss map over these axes, where already computed.
    const TrimmerGrid* designMap = nullptr;
};

NoiseRecord EvaluateNoise(const Design& design, const NoiseDevices& devices,
                          const std::optional<NoiseFigureScope>& figures);

// The record's noise: of the design it analyses, over its band and map; none where Q2 has no
// noise data (or no file).
void EvaluateNoise(DesignRecord& record, const NoiseDevices& devices);

} // namespace tarvosel
