/*
 * Works out the chain's noise for a design and collects it in a NoiseRecord. The overload that
 * takes a DesignRecord decides whether there is any noise to compute and draws the band and the
 * map's axes from the analysis, which must therefore have been made before it is called. The other
 * overload evaluates the design at f, solves the noise matches and makes one choice for each
 * trimmer pair, then has AddFigures extend every choice with its curves, maps and contour levels.
 */
#include "design/noiserecord.h"

#include "calc/analysis.h"
#include "design/chain.h"
#include "design/record.h"
#include "touchstone/twoport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>

namespace tarvosel {

namespace {

double NoNumber() {
    return std::numeric_limits<double>::quiet_NaN();
}

Complex Gamma(Complex z) {
    return GammaOf(z, SmithReferenceOhms);
}

// atF must belong to this very design: the budget and the presented Γ are read from it, not
// computed again.
NoiseChoice ChoiceAt(NoiseChoiceKind kind, const Design& design, const ChainNoise& atF) {
    NoiseChoice c;
    c.kind = kind;
    c.design = design;
    c.atF = atF;
    c.budget = NoiseBudgetOf(design, c.atF);
    c.power = PowerAt(design, design.f);
    c.presentedAtF = Gamma(c.atF.through.q2Source);
    return c;
}

void AddFigures(NoiseChoice& c, const NoiseDevices& devices, const std::vector<double>& bandMHz,
                const NoiseFigureScope& scope) {
    for (const double f : bandMHz) {
        const ChainNoise n = ChainNoiseAt(c.design, devices, f);
        const Reflection r = ResponseAt(c.design, f);
        // The two curves take one entry per frequency, NaN in the gaps, so their indices follow
        // bandMHz; presented skips the gaps and may be shorter.
        c.nfDb.push_back(n.ok ? NoiseFigureDb(n.factor()) : NoNumber());
        c.returnLossDb.push_back(r.defined() ? r.returnLossDb : NoNumber());
        if (n.ok) {
            c.presented.push_back(Gamma(n.through.q2Source));
        }
    }
    // The map handed over serves the design alone: a noise match has its own C1 and C2 and needs
    // its own map.
    c.returnLossMap = c.kind == NoiseChoiceKind::Design && scope.designMap
                          ? *scope.designMap
                          : TrimmerMap(c.design, scope.mapSpan, scope.mapSide);
    c.nfMap = NoiseMap(c.design, devices, scope.mapSpan, scope.mapSide);
    // Stays infinite when no cell of the grid has a finite noise figure, and then no levels are
    // written.
    double least = std::numeric_limits<double>::infinity();
    for (const double v : c.nfMap.nfDb) {
        least = std::isfinite(v) ? std::min(least, v) : least;
    }
    if (std::isfinite(least)) {
        for (const double step : NoiseCircleStepsDb) {
            // A least of 1.234 dB and a step of 0.5 give 1.73.
            c.levels.push_back(std::round((least + step) * 100) / 100);
        }
    }
}

} // namespace

NoiseDevices NoiseDevicesOf(const ChainInputs& in) {
    // The pointers are borrowed: the inputs' files must outlive the result.
    return {in.q1 && in.q1->ports == 2 ? in.q1.get() : nullptr, in.gammaSource, in.q2.get(),
            in.gammaLoad};
}

// With three choices 7 becomes 2; with none the result is 0, which is then no valid index.
int NoiseRecord::clamped(int chosen) const {
    return std::clamp(chosen, 0, std::max(0, int(choices.size()) - 1));
}

NoiseRecord EvaluateNoise(const Design& design, const NoiseDevices& devices,
                          const std::optional<NoiseFigureScope>& figures) {
    NoiseRecord r;
    r.atF = ChainNoiseAt(design, devices, design.f);
    if (!r.atF.ok) {
        return r;
    }
    // The design goes in first, so match k is choice k + 1.
    r.choices.push_back(ChoiceAt(NoiseChoiceKind::Design, design, r.atF));
    r.matches = SolveNoiseMatches(design, devices);
    for (const NoiseMatch& m : r.matches.matches) {
        Design d = design;
        d.C1 = m.C1;
        d.C2 = m.C2;
        r.choices.push_back(ChoiceAt(m.kind == NoiseMatchKind::Zopt ? NoiseChoiceKind::Zopt
                                                                    : NoiseChoiceKind::Minimum,
                                     d, ChainNoiseAt(d, devices, d.f)));
    }
    for (std::size_t k = 0; k < r.circles.size(); ++k) {
        r.circles[k] = NoiseFigureCircle(r.atF.q2, NoiseCircleStepsDb[k], SmithReferenceOhms);
    }
    r.gammaOpt = Gamma(r.atF.q2.zOpt);
    if (!figures) {
        return r;
    }
    r.figures = true;
    const double fLow = figures->fLowMHz, fHigh = figures->fHighMHz;
    for (int i = 0; i < NoiseBandPoints; ++i) {
        // The last point is fHigh itself, free of rounding; from 100 to 300 MHz, i = 50 gives 150.
        r.bandMHz.push_back(
            i == NoiseBandPoints - 1 ? fHigh : fLow + (fHigh - fLow) * i / (NoiseBandPoints - 1));
    }
    for (NoiseChoice& c : r.choices) {
        AddFigures(c, devices, r.bandMHz, *figures);
    }
    return r;
}

void EvaluateNoise(DesignRecord& record, const NoiseDevices& devices) {
    // Cleared before the checks, so a reused record never keeps the noise of an earlier design.
    record.noise.reset();
    if (!record.design || !devices.q2 || devices.q2->noise.empty()) {
        return;
    }
    std::optional<NoiseFigureScope> figures;
    if (record.defined() && !record.analysis.map.returnLossDb.empty()) {
        // designMap points into the record only for the call below; AddFigures copies the map.
        figures = NoiseFigureScope{.fLowMHz = record.analysis.fLow,
                                   .fHighMHz = record.analysis.fHigh,
                                   .mapSpan = record.scope.mapSpan,
                                   .mapSide = record.scope.mapSide,
                                   .designMap = &record.analysis.map};
    }
    record.noise =
        std::make_shared<const NoiseRecord>(EvaluateNoise(*record.design, devices, figures));
}

} // namespace tarvosel
