#include "calc/analysis.h"

#include "calc/circuit.h"
#include "calc/response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <iterator>
#include <vector>

namespace tarvosel {

namespace {

// The adaptive sweep's fineness: a chord no longer than this in the Gamma plane (a Smith chart
// of radius 1) and in dB, and no interval narrower than this fraction of the sweep.
constexpr double GammaStep = 0.01;
constexpr double DbStep = 0.5;
// Return loss above this is drawn at the axis' top anyway; its chords need no refining.
constexpr double DbStepCeiling = 100;
constexpr double NarrowestInterval = 1e-9;
// Every interval met by the refinement costs one evaluation; a pathological design stops here.
constexpr int RefinementBudget = 8192;
// Points set on each side of f and of each band edge, as fractions of the span.
constexpr double Neighbourhood[] = {1e-6, 1e-5, 1e-4, 1e-3};

bool Holds(const Reflection& r, double thresholdDb) {
    return r.defined() && r.returnLossDb >= thresholdDb;
}

// The reflection of ZL against a fixed reference: (ZL - Zref*) / (ZL + Zref).
std::complex<double> GammaAgainst(const Impedance& zl, const Impedance& reference) {
    const std::complex<double> z(zl.R, zl.X), r(reference.R, reference.X);
    return (z - std::conj(r)) / (z + r);
}

// The charts the sweep is drawn on: Gamma against Zs* at each frequency, and against each fixed
// reference the Smith chart offers.
bool TooCoarse(const Reflection& a, const Reflection& b, const std::array<Impedance, 2>& fixed) {
    if (a.defined() != b.defined()) {
        return true; // where the response stops having a value
    }
    if (!a.defined()) {
        return false;
    }
    const double dGamma = std::hypot(b.gammaRe - a.gammaRe, b.gammaIm - a.gammaIm);
    const double dReturn =
        std::min(a.returnLossDb, DbStepCeiling) - std::min(b.returnLossDb, DbStepCeiling);
    const double dMismatch = a.mismatchLossDb - b.mismatchLossDb;
    if (dGamma > GammaStep || std::fabs(dReturn) > DbStep || std::fabs(dMismatch) > DbStep) {
        return true;
    }
    return std::any_of(fixed.begin(), fixed.end(), [&](const Impedance& reference) {
        // Not a number where the reference is no chart's (its real part not positive).
        return std::abs(GammaAgainst(b.ZL, reference) - GammaAgainst(a.ZL, reference)) > GammaStep;
    });
}

class Refiner {
public:
    Refiner(const Design& design, double minWidth)
        : design_(design)
        , minWidth_(minWidth) {
        const Reflection atF = ResponseAt(design, design.f);
        fixed_ = {Impedance{SmithReferenceOhms, 0}, atF.defined() ? atF.Zs : Impedance{}};
    }

    // Appends the points strictly between a and b that the chords ask for, in rising f.
    void between(const Reflection& a, const Reflection& b, std::vector<Reflection>& out) {
        if (budget_ <= 0 || !(b.fMHz - a.fMHz > 2 * minWidth_) || !TooCoarse(a, b, fixed_)) {
            return;
        }
        const double half = a.fMHz + 0.5 * (b.fMHz - a.fMHz);
        const double shorter = ShortDecimal(half, (b.fMHz - a.fMHz) / 1000);
        const double mid = shorter > a.fMHz && shorter < b.fMHz ? shorter : half;
        if (!(mid > a.fMHz && mid < b.fMHz)) {
            return;
        }
        --budget_;
        const Reflection m = ResponseAt(design_, mid);
        between(a, m, out);
        out.push_back(m);
        between(m, b, out);
    }

private:
    const Design& design_;
    double minWidth_;
    std::array<Impedance, 2> fixed_{}; // 50 ohm and Zs at f
    int budget_ = RefinementBudget;
};

// The frequency between good (the threshold holds) and bad (it does not) where it stops
// holding, to RootPrecision of its value: the last one found to hold.
double Edge(const Design& design, double good, double bad, double thresholdDb) {
    for (int i = 0; i < 200; ++i) {
        const double width = std::fabs(bad - good);
        if (width <= RootPrecision * 0.5 * std::fabs(good)) {
            break;
        }
        const double mid = good + 0.5 * (bad - good);
        if (mid == good || mid == bad) {
            break;
        }
        (Holds(ResponseAt(design, mid), thresholdDb) ? good : bad) = mid;
    }
    return good;
}

void SortUnique(std::vector<Reflection>& sweep) {
    std::sort(sweep.begin(), sweep.end(),
              [](const Reflection& a, const Reflection& b) { return a.fMHz < b.fMHz; });
    sweep.erase(
        std::unique(sweep.begin(), sweep.end(),
                    [](const Reflection& a, const Reflection& b) { return a.fMHz == b.fMHz; }),
        sweep.end());
}

Bands BandsOf(const Design& design, const std::vector<Reflection>& sweep) {
    Bands bands{};
    for (std::size_t k = 0; k < BandThresholdsDb.size(); ++k) {
        bands[k] = BandOnResponse(design, sweep, BandThresholdsDb[k]);
    }
    return bands;
}

// The sweep, the response at f and the bands of one design; the band edges and their
// neighbourhoods join the sweep so that the curves pass through them.
void SweepAndBands(const Design& design, const AnalysisOptions& options, double fLow, double fHigh,
                   std::vector<Reflection>& sweep, Reflection& atF, Bands& bands) {
    atF = ResponseAt(design, design.f);
    sweep = AdaptiveSweep(design, fLow, fHigh, options.basePoints);
    bands = BandsOf(design, sweep);
    std::vector<double> extra;
    const double width = fHigh - fLow;
    for (const Band& band : bands) {
        if (!band.found) {
            continue;
        }
        for (const double edge : {band.lowMHz, band.highMHz}) {
            extra.push_back(edge);
            for (const double d : Neighbourhood) {
                extra.push_back(edge - d * width);
                extra.push_back(edge + d * width);
            }
        }
    }
    for (const double f : extra) {
        if (f >= fLow && f <= fHigh) {
            sweep.push_back(ResponseAt(design, f));
        }
    }
    SortUnique(sweep);
}

} // namespace

std::vector<Reflection> AdaptiveSweep(const Design& design, double fLow, double fHigh,
                                      int basePoints) {
    const double width = fHigh - fLow;
    if (!(fLow <= fHigh) || !std::isfinite(width)) {
        return {};
    }
    std::vector<Reflection> base = Sweep(design, fLow, fHigh, std::max(basePoints, 2));
    std::vector<double> extra;
    if (design.f > fLow && design.f < fHigh) {
        extra.push_back(design.f);
        for (const double d : Neighbourhood) {
            extra.push_back(design.f - d * width);
            extra.push_back(design.f + d * width);
        }
    }
    for (const double f : extra) {
        if (f > fLow && f < fHigh) {
            base.push_back(ResponseAt(design, f));
        }
    }
    SortUnique(base);
    const double minWidth = NarrowestInterval * width;
    if (!(minWidth > 0)) {
        return base;
    }
    Refiner refiner(design, minWidth);
    std::vector<Reflection> sweep;
    sweep.reserve(base.size() * 2);
    for (std::size_t i = 0; i + 1 < base.size(); ++i) {
        sweep.push_back(base[i]);
        refiner.between(base[i], base[i + 1], sweep);
    }
    sweep.push_back(base.back());
    return sweep;
}

Band BandOnResponse(const Design& design, const std::vector<Reflection>& sweep,
                    double thresholdDb) {
    Band band;
    const double f = design.f;
    if (sweep.empty() || !(f >= sweep.front().fMHz && f <= sweep.back().fMHz) ||
        !Holds(ResponseAt(design, f), thresholdDb)) {
        return band;
    }
    band.found = true;
    // The first point above f and the last one below it; a point at f itself is the centre.
    const auto above = std::upper_bound(sweep.begin(), sweep.end(), f,
                                        [](double x, const Reflection& r) { return x < r.fMHz; });
    auto below = std::make_reverse_iterator(above);
    while (below != sweep.rend() && below->fMHz >= f) {
        ++below;
    }
    auto walk = [&](auto first, auto last, bool& open) {
        double good = f;
        for (auto it = first; it != last; ++it) {
            if (!Holds(*it, thresholdDb)) {
                return Edge(design, good, it->fMHz, thresholdDb);
            }
            good = it->fMHz;
        }
        open = true;
        return good;
    };
    band.lowMHz = walk(below, sweep.rend(), band.lowOpen);
    band.highMHz = walk(above, sweep.end(), band.highOpen);
    return band;
}

SweepRange SweepRangeOf(const Design& design, double span) {
    // Short decimals for the ends too (376, not 376.00000000000006); the files' range, itself
    // from the files' decimals, still bounds them.
    const double grain = design.f * span / 1e6;
    SweepRange range{ShortDecimal(design.f * (1 - span), grain),
                     ShortDecimal(design.f * (1 + span), grain)};
    const SampledRange sampled = CommonRange(design);
    if (sampled.any && (sampled.lowMHz > range.fLow || sampled.highMHz < range.fHigh)) {
        range = {std::max(range.fLow, sampled.lowMHz), std::min(range.fHigh, sampled.highMHz),
                 true};
    }
    return range;
}

SecondMatchRecord AnalyseSecondMatch(const Design& inputs, const AnalysisOptions& options) {
    SecondMatchRecord second;
    const Design& d = inputs;
    second.match = SecondMatch(d.q1, d.Lpar, d.f, d.rfc, d.C, d.L, d.Rin, d.Xin);
    if (!second.match.done()) {
        return second;
    }
    second.design = DesignOf(d.q1, d.Lpar, d.f, d.rfc, d.C, d.L, d.Rin, d.Xin, second.match);
    second.design.q1Output = d.q1Output;
    second.design.q2Input = d.q2Input;
    const SweepRange range = SweepRangeOf(d, options.span);
    SweepAndBands(second.design, options, range.fLow, range.fHigh, second.sweep, second.atF,
                  second.bands);
    return second;
}

AnalysisRecord Analyse(const Design& design, const AnalysisOptions& options) {
    AnalysisRecord record;
    const SweepRange range = SweepRangeOf(design, options.span);
    record.fLow = range.fLow;
    record.fHigh = range.fHigh;
    record.limited = range.limited;
    SweepAndBands(design, options, record.fLow, record.fHigh, record.sweep, record.atF,
                  record.bands);
    record.map = TrimmerMap(design, options.mapSpan, options.mapSide);
    record.c1Tolerance =
        TrimmerToleranceSides(design, Trimmer::C1, TrimmerToleranceDb, options.toleranceLimit);
    record.c2Tolerance =
        TrimmerToleranceSides(design, Trimmer::C2, TrimmerToleranceDb, options.toleranceLimit);
    record.second = AnalyseSecondMatch(design, options);
    return record;
}

} // namespace tarvosel
