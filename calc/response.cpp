/*
 * Computes how a matched trimmer network behaves away from its design frequency: the source and
 * load impedances, their reflection, return loss and mismatch loss. ResponseAt does this for one
 * frequency or gives the reason why there is no value. Sweep runs it over a range and BandAbove
 * reads the points it returns, while the map and tolerance functions stay at the design frequency
 * and move C1 and C2 instead. The functions share no state; a varied design is a local copy.
 */
#include "calc/response.h"

#include "calc/circuit.h"
#include "calc/network.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>
#include <vector>

namespace tarvosel {

namespace {

using detail::Network;
using detail::Rescaled;

// fMHz is kept even without a value, because BandAbove searches the points of a sweep by
// frequency, undefined ones included.
Reflection NoValue(ResponseUndefined why, double fMHz) {
    return {.undefined = why, .fMHz = fMHz};
}

} // namespace

double SelfCapacitance(double L, double srfMHz) {
    return Network(srfMHz).selfCapacitance(L, srfMHz);
}

double SelfResonanceMHz(double L, double capacitance) {
    if (!(L > 0)) {
        return 0;
    }
    // 1 / (2 pi sqrt(LC)) in SI units, with 1e-6 turning Hz into MHz: 100 nH and 10 pF give
    // sqrt(1e-18) = 1e-9 s and so 159.15 MHz.
    return 1e-6 / (2 * Pi * std::sqrt((L * 1e-9) * (capacitance * 1e-12)));
}

SampledImpedance ImpedanceAt(const ImpedanceSamples& samples, double fMHz) {
    const std::vector<ImpedanceSample>& p = samples.points;
    // The negated range test also turns away a NaN frequency. Past this point f <= back, so the
    // lower_bound below cannot return end().
    if (p.empty() || !(fMHz >= p.front().fMHz && fMHz <= p.back().fMHz)) {
        return {};
    }
    // The first sample at or above f: f itself, or the right end of f's interval.
    const auto right = std::lower_bound(
        p.begin(), p.end(), fMHz, [](const ImpedanceSample& s, double f) { return s.fMHz < f; });
    Impedance z{right->R, right->X};
    // Here f lies strictly above the first sample, so right - 1 exists. An exact hit skips this
    // and does not depend on its neighbour's values. With R 10 at 100 MHz and 20 at 200 MHz, 125
    // MHz gives t = 0.25 and R 12.5.
    if (right->fMHz != fMHz) {
        const ImpedanceSample& left = *(right - 1);
        const double t = (fMHz - left.fMHz) / (right->fMHz - left.fMHz);
        z = {left.R + t * (right->R - left.R), left.X + t * (right->X - left.X)};
    }
    if (!std::isfinite(z.R) || !std::isfinite(z.X)) {
        return {};
    }
    return {.ok = true, .z = z};
}

SampledRange CommonRange(const Design& design) {
    SampledRange range;
    for (const ImpedanceSamples* samples : {design.q1Output.get(), design.q2Input.get()}) {
        if (!samples) {
            continue;
        }
        const std::vector<ImpedanceSample>& p = samples->points;
        // An empty sample list counts as the range 1 to 0. The max and min below then keep low >=
        // 1 and high <= 0, so the result stays empty whatever the other list covers.
        const double low = p.empty() ? 1 : p.front().fMHz, high = p.empty() ? 0 : p.back().fMHz;
        range.lowMHz = range.any ? std::max(range.lowMHz, low) : low;
        range.highMHz = range.any ? std::min(range.highMHz, high) : high;
        range.any = true;
    }
    return range;
}

Design DesignOf(const Q1Parameters& q1, double Lpar, double f, double rfc, double C, double L,
                double Rin, double Xin, const MatchResult& match) {
    // Losses, self-resonances and sampled impedances stay at their defaults, so the caller sets
    // them afterwards. C1 and C2 are copied without a look at the match's outcome.
    return {.q1 = q1,
            .Lpar = Lpar,
            .f = f,
            .rfc = rfc,
            .C = C,
            .L = L,
            .Rin = Rin,
            .Xin = Xin,
            .C1 = match.C1,
            .C2 = match.C2};
}

Reflection ResponseAt(const Design& d, double fMHz) {
    if (!(fMHz > 0)) {
        return NoValue(ResponseUndefined::Other, fMHz);
    }
    Network at(fMHz);
    Rescaled rescaled(d.f, at);

    const SampledImpedance q1File =
        d.q1Output ? ImpedanceAt(*d.q1Output, fMHz) : SampledImpedance{};
    const SampledImpedance q2File = d.q2Input ? ImpedanceAt(*d.q2Input, fMHz) : SampledImpedance{};
    if ((d.q1Output && !q1File.ok) || (d.q2Input && !q2File.ok)) {
        return NoValue(ResponseUndefined::OutsideSamples, fMHz);
    }
    Impedance zs = q1File.z;
    if (!d.q1Output) {
        // A copy, since XL is rewritten for f' while the design itself must keep its value at f.
        Q1Parameters q1 = d.q1;
        if (q1.model == Q1Model::Series) {
            q1.XL = rescaled(q1.XL);
        }
        zs = at.q1Output(q1);
    }
    if (!at.ok() || !rescaled.ok()) {
        return NoValue(ResponseUndefined::Other, fMHz);
    }
    if (zs.R <= 0) {
        return NoValue(ResponseUndefined::SourceNotResistive, fMHz);
    }

    // Node B towards Q2, across the C2 arm; then C1's arm in series; then the choke across all.
    const PartQ& q = d.losses;
    const Impedance lpar = at.lossyInd(d.Lpar, q.Lpar);
    const Impedance zin = d.q2Input ? q2File.z : Impedance{d.Rin, rescaled(d.Xin)};
    const Impedance load = at.loadImpedance(d.C, d.L, zin.R, zin.X, q.C, q.L, d.srf.L);
    const Impedance c2Arm = at.series(at.lossyCap(d.C2, q.C2), lpar);
    const Impedance b =
        q.C2 > 0 || q.Lpar > 0 ? at.parallelOfLossy(c2Arm, load) : at.parallel(c2Arm, load);
    const Impedance rfc = at.realInd(d.rfc, q.rfc, d.srf.rfc);
    const Impedance c1Arm = at.series(at.series(b, at.lossyCap(d.C1, q.C1)), lpar);
    const Impedance zl = q.rfc > 0 ? at.parallelOfLossy(rfc, c1Arm) : at.parallel(rfc, c1Arm);

    // (ZL - Zs*) / (ZL + Zs): both have the imaginary part x.
    const double x = zl.X + zs.X;
    const double nr = zl.R - zs.R, dr = zl.R + zs.R;
    // Multiplying by the conjugate of ZL + Zs gives (nr dr + x^2) + j x (dr - nr) over d2. For Zs
    // = 50 + j10 and ZL = 100 - j10, x = 0, nr = 50, dr = 150 and d2 = 22500, so Gamma = 1/3:
    // return loss 9.54 dB, mismatch loss 0.51 dB.
    const double d2 = at.checked(dr * dr + x * x);
    const double gRe = at.quotient(nr * dr + x * x, d2);
    const double gIm = at.quotient(x * (dr - nr), d2);
    if (!at.ok() || !rescaled.ok()) {
        return NoValue(ResponseUndefined::Other, fMHz);
    }
    // Comes after the ok() test, so a failed calculation is reported as Other even where Re ZL
    // came out negative.
    if (zl.R <= 0) {
        return NoValue(ResponseUndefined::LoadNotResistive, fMHz);
    }
    const double g2 = gRe * gRe + gIm * gIm;
    // g2 == 0 is an exact match, whose logarithm is not finite; anything under 1e-20 exceeds 200
    // dB and gets the same cap.
    const double returnLoss =
        g2 == 0 ? ReturnLossCapDb : std::min(-10 * std::log10(g2), ReturnLossCapDb);
    // 1 - |Gamma|^2 is 4 Ro Re ZL / |ZL + Zs|^2; that form keeps its digits where |Gamma| nears 1,
    // log1p where |Gamma| is small.
    const double mismatchLoss = g2 <= 0.5 ? -10 * std::log1p(-g2) / std::log(10.0)
                                          : -10 * std::log10(at.quotient((4 * zs.R) * zl.R, d2));
    // ok() is read once more because the quotient above may have failed. A loss that is infinite,
    // as when 4 Ro Re ZL underflows to 0, is refused too.
    if (!at.ok() || !std::isfinite(mismatchLoss)) {
        return NoValue(ResponseUndefined::Other, fMHz);
    }
    return {.fMHz = fMHz,
            .Zs = zs,
            .ZL = zl,
            .gammaRe = gRe,
            .gammaIm = gIm,
            .returnLossDb = returnLoss,
            .mismatchLossDb = mismatchLoss};
}

SampledImpedance Q1OutputAt(const Design& d, double fMHz) {
    if (d.q1Output) {
        return ImpedanceAt(*d.q1Output, fMHz);
    }
    if (!(fMHz > 0)) {
        return {};
    }
    Network at(fMHz);
    Rescaled rescaled(d.f, at);
    // Has to rescale as ResponseAt does, or the impedance returned would differ from the one the
    // response used.
    Q1Parameters q1 = d.q1;
    if (q1.model == Q1Model::Series) {
        q1.XL = rescaled(q1.XL);
    }
    const Impedance z = at.q1Output(q1);
    return {.ok = at.ok() && rescaled.ok(), .z = z};
}

SampledImpedance Q2InputAt(const Design& d, double fMHz) {
    if (d.q2Input) {
        return ImpedanceAt(*d.q2Input, fMHz);
    }
    if (!(fMHz > 0)) {
        return {};
    }
    Network at(fMHz);
    Rescaled rescaled(d.f, at);
    const Impedance z{d.Rin, rescaled(d.Xin)};
    return {.ok = at.ok() && rescaled.ok(), .z = z};
}

double ShortDecimal(double value, double resolution) {
    if (!std::isfinite(value) || !(resolution > 0) || !std::isfinite(resolution)) {
        return value;
    }
    // Counts the decimals of the largest power of ten not above the resolution: 0.04 has log10
    // -1.4, floor -2, so two decimals (0.01). Resolutions of 1 or more give whole numbers.
    const int decimals = std::clamp(-static_cast<int>(std::floor(std::log10(resolution))), 0, 17);
    char text[400];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    double shortest = value;
    if (written.ec != std::errc() ||
        std::from_chars(text, written.ptr, shortest).ec != std::errc()) {
        return value;
    }
    return shortest;
}

std::vector<Reflection> Sweep(const Design& design, double fLow, double fHigh, int points) {
    std::vector<Reflection> sweep;
    if (points < 2) {
        return sweep;
    }
    sweep.reserve(static_cast<std::size_t>(points));
    const double last = points - 1;
    // A thousandth of the step. From 100 to 110 MHz in 8 points the step is 1.42857 and the grain
    // 0.00143, so the second point is 101.429. Equal ends give a grain of 0, which ShortDecimal
    // answers with the value unrounded.
    const double grain = (fHigh - fLow) / last / 1000;
    for (int i = 0; i < points; ++i) {
        // fHigh itself, not a sum that may round past it.
        const double even = i == points - 1 ? fHigh : fLow + (fHigh - fLow) * (i / last);
        // The ends stay the range's: open bands end there, whatever the grain would round to.
        const double f = i == 0 || i == points - 1 ? even : ShortDecimal(even, grain);
        // A rounded frequency that leaves the range is dropped for the unrounded one.
        sweep.push_back(ResponseAt(design, f >= fLow && f <= fHigh ? f : even));
    }
    return sweep;
}

Band BandAbove(const std::vector<Reflection>& sweep, double fMHz, double thresholdDb) {
    Band band;
    // The first point above fMHz; the design frequency lies between it and the one before.
    const auto above = std::upper_bound(sweep.begin(), sweep.end(), fMHz,
                                        [](double f, const Reflection& r) { return f < r.fMHz; });
    if (above == sweep.begin() || sweep.empty()) {
        return band;
    }
    const Reflection& left = *(above - 1);
    struct Point {
        double f, db;
    };
    Point centre{fMHz, left.returnLossDb};
    if (!left.defined()) {
        return band;
    }
    if (left.fMHz != fMHz) {
        if (above == sweep.end() || !above->defined()) {
            return band;
        }
        const double t = (fMHz - left.fMHz) / (above->fMHz - left.fMHz);
        centre.db = left.returnLossDb + t * (above->returnLossDb - left.returnLossDb);
    }
    if (!(centre.db >= thresholdDb)) {
        return band;
    }
    band.found = true;
    // Walks outward from the centre; an undefined point ends the band at the last good one.
    auto edge = [&](auto first, auto last, bool& open) {
        Point prev = centre;
        for (auto it = first; it != last; ++it) {
            if (!it->defined()) {
                return prev.f;
            }
            if (it->returnLossDb < thresholdDb) {
                // prev.db is at or above the threshold and this point below it, so the divisor is
                // not zero. From 25 dB at 100 MHz to 15 dB at 101 MHz, a threshold of 20 dB gives
                // t = 0.5 and the edge 100.5 MHz.
                const double t = (thresholdDb - prev.db) / (it->returnLossDb - prev.db);
                return prev.f + t * (it->fMHz - prev.f);
            }
            prev = {it->fMHz, it->returnLossDb};
        }
        open = true;
        return prev.f;
    };
    const auto leftEnd = std::make_reverse_iterator(above);
    // Reversed, above refers to left as its first point. When left is the centre itself it is
    // skipped, as the walk already starts from there.
    band.lowMHz = edge(left.fMHz == fMHz ? leftEnd + 1 : leftEnd, sweep.rend(), band.lowOpen);
    band.highMHz = edge(above, sweep.end(), band.highOpen);
    return band;
}

namespace {

double& Capacitance(Design& design, Trimmer trimmer) {
    return trimmer == Trimmer::C1 ? design.C1 : design.C2;
}

} // namespace

std::vector<double> MapAxis(double value, double span, int n) {
    std::vector<double> axis;
    // A negative n would become a huge size_t and make reserve throw.
    axis.reserve(static_cast<std::size_t>(std::max(n, 0)));
    // (2i - (n - 1)) / (n - 1) is exactly -1, 0 and 1 at the ends and the middle.
    const double half = n - 1;
    for (int i = 0; i < n; ++i) {
        // Five values around 100 with span 0.2 come out as 80, 90, 100, 110 and 120. n == 1 would
        // divide by half = 0, so the value itself is taken.
        axis.push_back(value * (1 + (n == 1 ? 0 : span * ((2 * i - (n - 1)) / half))));
    }
    return axis;
}

TrimmerGrid TrimmerMap(const Design& design, double span, int n) {
    TrimmerGrid grid;
    FillTrimmerMap(
        design, span, n, grid.c1Pf, grid.c2Pf, grid.returnLossDb, [&design](const Design& at) {
            const Reflection r = ResponseAt(at, design.f);
            return r.defined() ? r.returnLossDb : std::numeric_limits<double>::quiet_NaN();
        });
    return grid;
}

TwoSidedTolerance TrimmerToleranceSides(const Design& design, Trimmer trimmer, double thresholdDb,
                                        double limit) {
    auto holds = [&](double u) {
        Design at = design;
        Capacitance(at, trimmer) *= 1 + u;
        const Reflection r = ResponseAt(at, design.f);
        return r.defined() && r.returnLossDb >= thresholdDb;
    };
    TwoSidedTolerance tolerance;
    // holds(0) gives the bisection its footing: without it, good = 0 would not be a setting that
    // meets the threshold.
    if (!(limit > 0) || !holds(0)) {
        return tolerance;
    }
    auto side = [&](double sign, bool& open) {
        if (holds(sign * limit)) {
            open = true;
            return limit;
        }
        double good = 0, bad = limit;
        // good meets the threshold and bad misses it at each pass, and good is returned, so the
        // tolerance given has itself been tested. For a crossing at 0.3 and limit 0.5, 0.25
        // becomes good, then 0.375 bad, then 0.3125 bad.
        while (bad - good > std::max(1e-9 * good, 1e-15)) {
            const double mid = 0.5 * (good + bad);
            if (mid <= good || mid >= bad) {
                break;
            }
            (holds(sign * mid) ? good : bad) = mid;
        }
        return good;
    };
    tolerance.minus = side(-1, tolerance.minusOpen);
    tolerance.plus = side(1, tolerance.plusOpen);
    return tolerance;
}

double TrimmerTolerance(const Design& design, Trimmer trimmer, double thresholdDb, double limit) {
    return TrimmerToleranceSides(design, trimmer, thresholdDb, limit).symmetric();
}

TravelPosition PositionInRange(double value, double min, double max) {
    // A distance beyond the doubles is stated as the largest one.
    auto distance = [](double d) { return std::min(d, std::numeric_limits<double>::max()); };
    if (value < min) {
        return {.where = TravelPosition::Below, .outsideBy = distance(min - value)};
    }
    if (value > max) {
        return {.where = TravelPosition::Above, .outsideBy = distance(value - max)};
    }
    if (!(max > min)) {
        return {.where = TravelPosition::Inside};
    }
    // Halved, the differences of any two finite doubles stay finite; halving is exact above the
    // subnormals, and there the plain differences never overflow.
    const double travel = max - min;
    // Value 10 in the range 5 to 25 is 100 * 5 / 20 = 25 percent.
    const double percent = std::isfinite(travel)
                               ? 100 * ((value - min) / travel)
                               : 100 * ((0.5 * value - 0.5 * min) / (0.5 * max - 0.5 * min));
    return {.where = TravelPosition::Inside, .percent = percent};
}

} // namespace tarvosel
