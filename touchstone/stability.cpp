/*
 * Checks whether a two-transistor chain can oscillate, and finds resistors that tame a single
 * unstable device. A ChainSetup pairs the interstage design with up to two measured two-ports,
 * held at 50 ohm. For a capacitor setting C1, C2 and a frequency, the code works out the
 * reflections on both sides of the interstage, and CheckFrequencies supplies the list of
 * frequencies to try. CheckChain turns those points into bands of instability, while StableOnGrid
 * and StableRegion repeat the test over many settings on several threads. Separately, CureOf
 * searches for the series and shunt resistor values that bring the least mu of a file up to 1, and
 * ReadStabilizer and StabilizerText convert such a resistor from and to text.
 */
#include "touchstone/stability.h"

#include "touchstone/chainnoise.h"

#include "touchstone/interstage.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <thread>
#include <utility>

namespace tarvosel {

namespace {

inline double Norm(Complex c) {
    return c.real() * c.real() + c.imag() * c.imag();
}

// The chain's check runs a few thousand times per setting: quotients in plain arithmetic rather
// than the library's, which guards against overflows these values never reach.
inline Complex Div(Complex a, Complex b) {
    // A zero divisor is not trapped here: it gives an infinity or a NaN, which ReflectionsAtHz
    // catches at its end through Finite.
    const double d = Norm(b);
    return {(a.real() * b.real() + a.imag() * b.imag()) / d,
            (a.imag() * b.real() - a.real() * b.imag()) / d};
}
inline Complex Par(Complex a, Complex b) {
    return Div(a * b, a + b);
}
// Reflection looking into port 2 while port 1 is terminated in gs. With gs = 0 it reduces to s22.
inline Complex Out(const TwoPortS& s, Complex gs) {
    return s.s22 + Div(s.s12 * s.s21 * gs, 1.0 - s.s11 * gs);
}
// The mirror of Out: reflection looking into port 1 while port 2 is terminated in gl.
inline Complex In(const TwoPortS& s, Complex gl) {
    return s.s11 + Div(s.s12 * s.s21 * gl, 1.0 - s.s22 * gl);
}
// A reflection of 0 gives 50 ohm and one of 1/3 gives 100 ohm; a reflection of exactly 1, an open
// circuit, divides by zero.
inline Complex ImpedanceAt50(Complex gamma) {
    return Div(50.0 * (1.0 + gamma), 1.0 - gamma);
}
inline Complex GammaAt50(Complex z) {
    return Div(z - 50.0, z + 50.0);
}

StabilityCircle CircleOf(Complex centreNumerator, double denominator, double loop,
                         bool originStable) {
    // A zero or non-finite denominator means there is no circle to draw, so the
    // default-constructed value goes back.
    StabilityCircle c;
    if (denominator == 0 || !std::isfinite(denominator)) {
        return c;
    }
    c.center = std::conj(centreNumerator) / denominator;
    c.radius = loop / std::fabs(denominator);
    c.finite =
        std::isfinite(c.center.real()) && std::isfinite(c.center.imag()) && std::isfinite(c.radius);
    // The chart's centre is stable when the other port's own S is below 1; the side it lies on
    // is the stable one.
    c.stableInside = (std::abs(c.center) < c.radius) == originStable;
    return c;
}

// Brings every sample to the 50 ohm reference that ImpedanceAt50 and GammaAt50 have built in.
// Mixing references would give wrong impedances without any error showing.
NetworkData At50(const NetworkData& data) {
    if (data.referenceOhm == 50) {
        return data;
    }
    NetworkData at = data;
    for (TwoPortS& s : at.s) {
        s = Renormalise(s, data.referenceOhm, data.referenceOhm, 50);
    }
    at.referenceOhm = 50;
    return at;
}

bool Finite(double v) {
    return std::isfinite(v);
}

// What the interstage sees at one end: the two-port from its far termination, or the design's
// own impedance there. False outside the samples.
bool EndAt(const ChainEnd& end, DeviceSide side, const Design& design, double fHz, TwoPortS& s,
           Complex& z) {
    // Q1 faces the interstage with its output, so its far termination is a source and Out applies;
    // Q2 faces it with its input, so its far termination is a load and In applies.
    const bool q1 = side == DeviceSide::Q1Output;
    if (end.twoPort) {
        const InterpolationOutcome a = SAt(*end.twoPort, fHz);
        s = a.s;
        z = ImpedanceAt50(q1 ? Out(s, end.gammaFar) : In(s, end.gammaFar));
        return a.ok;
    }
    // The design's samples are looked up in MHz, whereas the two-port files are looked up in Hz.
    const SampledImpedance own = q1 ? Q1OutputAt(design, fHz / 1e6) : Q2InputAt(design, fHz / 1e6);
    z = {own.z.R, own.z.X};
    return own.ok;
}

ChainReflections ReflectionsAtHz(const ChainSetup& setup, double C1, double C2, double fHz) {
    ChainReflections r;
    const double f = fHz / 1e6;
    TwoPortS s1{}, s2{};
    Complex z1, z2; // what the interstage sees at each port
    if (!EndAt(setup.q1, DeviceSide::Q1Output, setup.design, fHz, s1, z1) ||
        !EndAt(setup.q2, DeviceSide::Q2Input, setup.design, fHz, s2, z2)) {
        return r;
    }
    // From Q1 to Q2 the network is: rfc in shunt, arm1 in series, arm2 in shunt, L in series, C in
    // shunt. Each of the next two impedances folds this ladder from the opposite end, starting
    // with the transistor there, so a change to the topology must be made in both.
    const InterstageParts p = InterstagePartsAt(setup.design, f, C1, C2);
    const Complex arm1 = p.c1 + p.lpar, arm2 = p.c2 + p.lpar;
    const Complex towardsQ2 = Par(Par(p.L + Par(z2, p.C), arm2) + arm1, p.rfc);
    const Complex towardsQ1 = Par(Par(Par(z1, p.rfc) + arm1, arm2) + p.L, p.C);
    const Complex load = GammaAt50(towardsQ2), source = GammaAt50(towardsQ1);
    // Magnitudes through the plain square root: no overflow is near, and hypot costs as much as
    // the rest of the evaluation.
    const auto magnitude = [](Complex c) { return std::sqrt(Norm(c)); };
    r.q1LoadGamma = load;
    r.q2SourceGamma = source;
    r.q1Load = magnitude(load);
    r.q2Source = magnitude(source);
    // The reflection at a transistor's far port needs its full S-parameters, so an end without a
    // file leaves this field at its default.
    if (setup.q1.twoPort) {
        r.q1In = magnitude(In(s1, load));
    }
    if (setup.q2.twoPort) {
        r.q2Out = magnitude(Out(s2, source));
    }
    // A division by zero anywhere above surfaces here as a non-finite magnitude and clears ok.
    r.ok = Finite(r.q1Load) && Finite(r.q2Source) && Finite(r.q1In) && Finite(r.q2Out);
    return r;
}

bool UnstableAt(const ChainSetup& setup, double C1, double C2, double fHz) {
    return !ReflectionsAtHz(setup, C1, C2, fHz).stable();
}

// Runs fn(i) for i in [0, count) on `threads` threads, each index once, into flags[i]. The
// threads take small runs of indices as they come free, so that one the machine holds up does
// not hold up the rest; each flag is its own index's, whatever thread computes it.
template <class Fn> std::vector<char> ParallelFlags(std::size_t count, unsigned threads, Fn fn) {
    // One char per flag, not vector<bool>: packed bits share bytes, and threads writing
    // neighbouring flags would then race.
    std::vector<char> flags(count, 0);
    if (threads == 0) {
        // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    threads = unsigned(std::min<std::size_t>(threads, std::max<std::size_t>(count, 1)));
    constexpr std::size_t Run = 4;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // Each fetch_add claims a run that no other thread can get. With count 10 the runs are
        // 0-3, 4-7 and 8-9; the next claim starts at 12 and ends the loop.
        for (std::size_t first = next.fetch_add(Run); first < count; first = next.fetch_add(Run)) {
            for (std::size_t i = first; i < std::min(count, first + Run); ++i) {
                flags[i] = fn(i) ? 1 : 0;
            }
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does a share of the work itself.
    for (unsigned t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& t : pool) {
        t.join();
    }
    return flags;
}

// Point i of n evenly spaced values: 2 to 10 with n = 5 gives 4 at i = 1. The last point returns
// high itself, so rounding cannot push it past the limit, and n = 1 avoids dividing by zero.
double Even(double low, double high, int i, int n) {
    return n == 1 ? low : i == n - 1 ? high : low + (high - low) * (i / double(n - 1));
}

std::string Mhz(double fMHz) {
    return SixDigits(fMHz) + " MHz";
}

} // namespace

// The load circle is the source circle with the two ports swapped. Each takes its stable side from
// the opposite port: with the source at the chart's centre the output reflection is s22, so the
// centre is stable when |s22| is below 1.
StabilityCircles StabilityCirclesOf(const TwoPortS& s) {
    const Complex delta = s.s11 * s.s22 - s.s12 * s.s21;
    const double loop = std::abs(s.s12 * s.s21), d2 = Norm(delta);
    return {.source =
                CircleOf(s.s11 - delta * std::conj(s.s22), Norm(s.s11) - d2, loop, Norm(s.s22) < 1),
            .load = CircleOf(s.s22 - delta * std::conj(s.s11), Norm(s.s22) - d2, loop,
                             Norm(s.s11) < 1)};
}

// A null pointer or a file that is not a two-port leaves that end without S-parameters, and EndAt
// then falls back on the design's own impedance.
ChainSetup ChainSetupOf(const Design& design, const NetworkData* q1, Complex q1Source,
                        const NetworkData* q2, Complex q2Load) {
    ChainSetup setup;
    setup.design = design;
    if (q1 && q1->ports == 2) {
        setup.q1 = {At50(*q1), q1Source};
    }
    if (q2 && q2->ports == 2) {
        setup.q2 = {At50(*q2), q2Load};
    }
    return setup;
}

ChainReflections ChainReflectionsAt(const ChainSetup& setup, double C1, double C2, double fMHz) {
    return ReflectionsAtHz(setup, C1, C2, fMHz * 1e6);
}

// Merges the sample frequencies of both ends, in Hz, ascending and without repeats, and keeps
// those inside the range both ends cover. Samples over 100-500 MHz and 200-800 MHz leave the
// points of both lists from 200 to 500 MHz. The list is empty when neither end has a two-port
// file.
std::vector<double> CheckFrequencies(const ChainSetup& setup) {
    std::vector<double> f;
    if (!setup.q1.twoPort && !setup.q2.twoPort) {
        return f;
    }
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    const auto band = [&](const std::vector<double>& points) {
        if (points.empty()) {
            // An end with no samples at all makes the upper bound negative, so the last filter
            // drops the other end's frequencies too: there is no common range.
            high = -high;
            return;
        }
        // Taking front and back as the limits relies on the points being in ascending order.
        low = std::max(low, points.front());
        high = std::min(high, points.back());
        f.insert(f.end(), points.begin(), points.end());
    };
    const auto samplesHz = [](const ImpedanceSamples& samples) {
        std::vector<double> hz;
        for (const ImpedanceSample& p : samples.points) {
            hz.push_back(p.fMHz * 1e6);
        }
        return hz;
    };
    // An end with neither a file nor samples in the design sets no limit on the range.
    if (setup.q1.twoPort) {
        band(setup.q1.twoPort->fHz);
    } else if (setup.design.q1Output) {
        band(samplesHz(*setup.design.q1Output));
    }
    if (setup.q2.twoPort) {
        band(setup.q2.twoPort->fHz);
    } else if (setup.design.q2Input) {
        band(samplesHz(*setup.design.q2Input));
    }
    std::sort(f.begin(), f.end());
    f.erase(std::unique(f.begin(), f.end()), f.end());
    f.erase(std::remove_if(f.begin(), f.end(), [&](double x) { return x < low || x > high; }),
            f.end());
    return f;
}

// Stops at the first unstable frequency. An empty list counts as stable, so callers that must tell
// "stable" from "not checked" have to test the list first, as StableRegion does.
bool StableAtEvery(const ChainSetup& setup, const std::vector<double>& fHz, double C1, double C2) {
    return std::none_of(fHz.begin(), fHz.end(),
                        [&](double f) { return UnstableAt(setup, C1, C2, f); });
}

ChainCheck CheckChain(const ChainSetup& setup, double C1, double C2) {
    ChainCheck check;
    const std::vector<double> f = CheckFrequencies(setup);
    if (f.empty()) {
        return check;
    }
    check.checked = true;
    check.bothFiles = setup.q1.twoPort && setup.q2.twoPort;
    check.lowMHz = f.front() / 1e6;
    check.highMHz = f.back() / 1e6;
    check.points = f.size();
    // The edge between a stable and an unstable neighbour, on the interpolated S, to about
    // 1e-9 of the frequency; the unstable side is kept.
    const auto edge = [&](double stable, double unstable) {
        // Bisection that works in either direction, since the stable point may lie below or above
        // the unstable one. The break covers the case where no double is left between the two
        // ends.
        while (std::fabs(unstable - stable) > 1e-9 * std::fabs(unstable)) {
            const double mid = 0.5 * (stable + unstable);
            if (mid == stable || mid == unstable) {
                break;
            }
            (UnstableAt(setup, C1, C2, mid) ? unstable : stable) = mid;
        }
        return unstable / 1e6;
    };
    // Consecutive unstable samples merge into one run. With 100 stable, 200 and 300 unstable and
    // 400 stable, the run opens at the edge between 100 and 200, is extended to 300, and closes at
    // the edge between 300 and 400.
    bool previous = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const bool unstable = UnstableAt(setup, C1, C2, f[i]);
        if (unstable && !previous) {
            // A run that begins at the first sample has no stable neighbour to bisect against, so
            // it starts at the sample itself.
            check.unstable.push_back({i == 0 ? f[i] / 1e6 : edge(f[i - 1], f[i]), f[i] / 1e6});
        } else if (!unstable && previous) {
            // Here the stable sample is the higher one, so the arguments come in the reverse order
            // of frequency.
            check.unstable.back().toMHz = edge(f[i], f[i - 1]);
        } else if (unstable) {
            check.unstable.back().toMHz = f[i] / 1e6;
        }
        previous = unstable;
    }
    return check;
}

// Builds the Italian sentence shown to the user. It closes with the limits of the checked range,
// so that the verdict is not read as covering frequencies outside it.
std::string ChainCheckVerdict(const ChainCheck& check) {
    if (!check.checked) {
        return "Nessun transistore da un file a due porte: la stabilità della catena non si "
               "può verificare.";
    }
    std::string text = "Catena come costruita, verificata da " + SixDigits(check.lowMHz) + " a " +
                       Mhz(check.highMHz) + " (" + std::to_string(check.points) +
                       (check.bothFiles ? " frequenze dei due file"
                                        : " frequenze del file, l'altro transistore ai suoi "
                                          "valori") +
                       "): ";
    if (check.unstable.empty()) {
        text += "|Γ| resta sotto 1 a ogni interfaccia, nessuna resistenza negativa.";
    } else {
        text += "|Γ| raggiunge 1 a ";
        for (std::size_t i = 0; i < check.unstable.size(); ++i) {
            const FrequencyRun& run = check.unstable[i];
            if (i > 0) {
                // Three runs read "a, b e c": commas, with " e " before the last.
                text += i + 1 == check.unstable.size() ? " e " : ", ";
            }
            // A run of a single frequency prints as one number; a wider one prints as a range with
            // the unit written once.
            text += run.fromMHz == run.toMHz ? Mhz(run.fromMHz)
                                             : SixDigits(run.fromMHz) + "–" + Mhz(run.toMHz);
        }
        text += ": lì la catena può oscillare.";
    }
    text += " Non valutato sotto " + Mhz(check.lowMHz) + " né sopra " + Mhz(check.highMHz) + ".";
    return text;
}

std::vector<char> StableOnGrid(const ChainSetup& setup, const std::vector<double>& c1Pf,
                               const std::vector<double>& c2Pf, unsigned threads) {
    // Computed once, ahead of the threads, which then share the list read-only.
    const std::vector<double> f = CheckFrequencies(setup);
    const std::size_t columns = c1Pf.size();
    // C1 varies fastest: with three C1 values, index 4 is the second C1 and the second C2.
    // StableRegion decodes its flags the same way, so the two must change together.
    return ParallelFlags(c1Pf.size() * c2Pf.size(), threads, [&](std::size_t i) {
        return StableAtEvery(setup, f, c1Pf[i % columns], c2Pf[i / columns]);
    });
}

// Samples an n by n grid over the capacitor travel, then asks whether the settings that reach 20
// dB of return loss are all stable.
TravelRegion StableRegion(const ChainSetup& setup, double c1Min, double c1Max, double c2Min,
                          double c2Max, int n, unsigned threads) {
    TravelRegion region;
    // The negated comparisons also reject NaN limits, which a plain c1Min > c1Max would let
    // through. Without check frequencies every setting would count as stable, so the region stays
    // unchecked.
    if (n < 1 || CheckFrequencies(setup).empty() || !(c1Min <= c1Max) || !(c2Min <= c2Max)) {
        return region;
    }
    region.checked = true;
    for (int i = 0; i < n; ++i) {
        region.c1Pf.push_back(Even(c1Min, c1Max, i, n));
        region.c2Pf.push_back(Even(c2Min, c2Max, i, n));
    }
    region.stable = StableOnGrid(setup, region.c1Pf, region.c2Pf, threads);
    region.allStable =
        std::all_of(region.stable.begin(), region.stable.end(), [](char s) { return s != 0; });

    // The settings of 20 dB: the grid's, and along rays from the match to where the return
    // loss at f falls to 20 dB or the travel ends, at a quarter, half, three quarters and the
    // edge.
    const Design& d = setup.design;
    const auto returnLoss = [&](double C1, double C2) {
        // Works on a copy, so the setup being checked keeps its own C1 and C2.
        Design at = d;
        at.C1 = C1;
        at.C2 = C2;
        const Reflection r = ResponseAt(at, d.f);
        // An undefined reflection returns -1, which fails every test against 20 dB.
        return r.defined() ? r.returnLossDb : -1.0;
    };
    std::vector<std::pair<double, double>> settings;
    bool any = false, inside = true;
    for (std::size_t i = 0; i < region.stable.size(); ++i) {
        if (returnLoss(region.c1Pf[i % std::size_t(n)], region.c2Pf[i / std::size_t(n)]) >= 20) {
            any = true;
            inside &= region.stable[i] != 0;
        }
    }
    const bool matchInTravel = d.C1 >= c1Min && d.C1 <= c1Max && d.C2 >= c2Min && d.C2 <= c2Max;
    // The bisection along each ray needs a starting point that holds 20 dB, so the rays are
    // skipped unless the match lies within the travel and meets that level.
    if (matchInTravel && returnLoss(d.C1, d.C2) >= 20) {
        constexpr int Rays = 32;
        for (int k = 0; k < Rays; ++k) {
            const double angle = 2 * Pi * k / Rays;
            // Scaling by C1 and C2 makes the steps relative to the match: at angle 0, t = 1
            // doubles C1 and leaves C2 alone.
            const double du = std::cos(angle) * d.C1, dv = std::sin(angle) * d.C2;
            // The travel's edge along the ray, in units of the direction (du, dv) pF.
            double reach = std::numeric_limits<double>::infinity();
            // The nearest wall wins. With C1 = 10, an upper limit of 30 and a step of 10, the ray
            // ends at t = 2; a step of zero meets no wall on that axis.
            const auto limit = [&reach](double from, double step, double low, double high) {
                if (step > 0) {
                    reach = std::min(reach, (high - from) / step);
                } else if (step < 0) {
                    reach = std::min(reach, (low - from) / step);
                }
            };
            limit(d.C1, du, c1Min, c1Max);
            limit(d.C2, dv, c2Min, c2Max);
            const auto point = [&](double t) { return std::pair{d.C1 + t * du, d.C2 + t * dv}; };
            const auto holds = [&](double t) {
                const auto [c1, c2] = point(t);
                return returnLoss(c1, c2) >= 20;
            };
            double good = 0, bad = reach;
            // If 20 dB still holds at the edge of the travel there is nothing to bisect, and the
            // edge is the end of the ray.
            if (holds(reach)) {
                good = reach;
            } else {
                while (bad - good > 1e-9 * bad) {
                    const double mid = 0.5 * (good + bad);
                    if (mid <= good || mid >= bad) {
                        break;
                    }
                    (holds(mid) ? good : bad) = mid;
                }
            }
            // A ray that holds up to t = 0.8 is tested at 0.2, 0.4, 0.6 and 0.8, so that the
            // interior is covered as well as the rim.
            for (const double part : {0.25, 0.5, 0.75, 1.0}) {
                settings.push_back(point(good * part));
            }
        }
        settings.push_back({d.C1, d.C2});
        any = true;
    }
    const std::vector<double> f = CheckFrequencies(setup);
    const std::vector<char> onRays = ParallelFlags(settings.size(), threads, [&](std::size_t i) {
        return StableAtEvery(setup, f, settings[i].first, settings[i].second);
    });
    // When no rays were cast the list is empty, all_of is true, and the result from the grid
    // stands.
    inside &= std::all_of(onRays.begin(), onRays.end(), [](char s) { return s != 0; });
    // Without a single setting at 20 dB there is nothing to judge, and the field keeps its default
    // instead of claiming success.
    if (any) {
        region.twentyDbInside = inside;
    }
    return region;
}

NetworkData Stabilized(const NetworkData& data, const Stabilizer& st) {
    NetworkData out = data;
    if (data.ports != 2) {
        return out;
    }
    // The resistor as a two-port at the file's reference.
    TwoPortS r{};
    if (st.kind == StabilizerKind::Series) {
        // A series resistor reflects z/(z+2) and passes 2/(z+2): 50 ohm at a 50 ohm reference
        // gives 1/3 and 2/3. The shunt case below uses the admittance and a reflection of opposite
        // sign, -1/3 for the same values.
        const double z = st.ohm / data.referenceOhm;
        r = {z / (z + 2), 2 / (z + 2), 2 / (z + 2), z / (z + 2)};
    } else {
        const double y = data.referenceOhm / st.ohm;
        r = {-y / (y + 2), 2 / (y + 2), 2 / (y + 2), -y / (y + 2)};
    }
    for (TwoPortS& s : out.s) {
        // The resistor sits on the interstage side of the device: after Q1's output, before Q2's
        // input. Cascading is not commutative, so the order matters.
        s = st.side == DeviceSide::Q1Output ? Cascade(s, r) : Cascade(r, s);
    }
    // The file's noise is the bare device's; the resistor adds its own.
    out.noise = NoiseWithResistor(data, st.side == DeviceSide::Q2Input,
                                  st.kind == StabilizerKind::Series, st.ohm);
    return out;
}

// The smallest mu over the file's samples once the resistor is in place; 1 or more means
// unconditionally stable at each of them.
double LeastMu(const NetworkData& data, const Stabilizer& stabilizer) {
    const NetworkData with = Stabilized(data, stabilizer);
    double least = std::numeric_limits<double>::infinity();
    for (const TwoPortS& s : with.s) {
        const double mu = StabilityOf(s).mu;
        // std::min(least, NaN) would return least and hide the bad sample. Minus infinity stays
        // the minimum through the remaining samples, so the candidate is rejected.
        least = std::isnan(mu) ? -std::numeric_limits<double>::infinity() : std::min(least, mu);
    }
    return least;
}

// Looks for the smallest series resistor and the largest shunt resistor that work, meaning those
// that disturb the device least. A file that is not a two-port, or that has no unstable runs,
// comes back with needed unset.
DeviceCure CureOf(const NetworkData& data, DeviceSide side) {
    DeviceCure cure;
    if (data.ports != 2 || UnstableRuns(data).empty()) {
        return cure;
    }
    cure.needed = true;
    const auto good = [&](StabilizerKind kind, double ohm) {
        return LeastMu(data, {side, kind, ohm}) >= 1;
    };
    // A scan of 16 steps a decade, then bisection in log R to 1e-12 of the value between the
    // last failing and the first good step.
    constexpr int Steps = 16 * 8;
    const double logMin = std::log10(StabilizerMinOhm), logMax = std::log10(StabilizerMaxOhm);
    const auto ohmAt = [&](int i) {
        // The end values are returned exactly, since going through log10 and pow could land just
        // outside the permitted range.
        return i == 0       ? StabilizerMinOhm
               : i == Steps ? StabilizerMaxOhm
                            : std::pow(10.0, logMin + (logMax - logMin) * i / Steps);
    };
    const auto refine = [&](StabilizerKind kind, double bad, double ok) {
        for (int k = 0; k < 200 && std::fabs(ok - bad) > 1e-12 * ok; ++k) {
            // The geometric mean is the midpoint in log R: between 10 and 1000 ohm it tries 100.
            const double mid = std::sqrt(bad * ok);
            if (mid == bad || mid == ok) {
                break;
            }
            (good(kind, mid) ? ok : bad) = mid;
        }
        // ok has passed the test at every stage, so the value returned is one that was found good,
        // not an estimate between the two.
        return ok;
    };
    const auto search = [&](StabilizerKind kind, bool upward, const char* none) {
        StabilizerValue value;
        // Series scans upward from the minimum and shunt downward from the maximum, so the first
        // success is the mildest one on the grid, and the step before it is known to have failed.
        for (int step = 0; step <= Steps; ++step) {
            const int i = upward ? step : Steps - step;
            if (!good(kind, ohmAt(i))) {
                continue;
            }
            value.found = true;
            value.ohm =
                step == 0 ? ohmAt(i) : refine(kind, ohmAt(upward ? i - 1 : i + 1), ohmAt(i));
            return value;
        }
        value.message = none;
        return value;
    };
    cure.series = search(StabilizerKind::Series, true, "nessun resistore in serie basta");
    cure.shunt = search(StabilizerKind::Shunt, false, "nessun resistore in parallelo basta");
    return cure;
}

// Accepts exactly three words separated by spaces or tabs, in lower case. On failure ok stays
// unset and message tells the user what is wrong.
StabilizerRead ReadStabilizer(std::string_view text) {
    StabilizerRead r;
    const auto word = [&text]() {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
            text.remove_prefix(1);
        }
        std::size_t end = 0;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') {
            ++end;
        }
        const std::string_view w = text.substr(0, end);
        text.remove_prefix(end);
        return w;
    };
    // Each call consumes text from the front, so the order of these declarations is the order of
    // the words. A non-empty fourth word means there was too much input.
    const std::string_view device = word(), kind = word(), ohm = word(), rest = word();
    double value = 0;
    // from_chars ignores the locale and stops at the first character it cannot use. Comparing end
    // with the end of the word therefore rejects "12,5" and "12.5ohm" instead of reading them as
    // 12 and 12.5.
    const auto [end, error] = std::from_chars(ohm.data(), ohm.data() + ohm.size(), value);
    if ((device != "q1" && device != "q2") || (kind != "serie" && kind != "parallelo") ||
        ohm.empty() || error != std::errc() || end != ohm.data() + ohm.size() || !rest.empty()) {
        r.message = "Il resistore di stabilizzazione si scrive «q1 serie 12.5»: q1 (all'uscita "
                    "di Q1) o q2 (all'ingresso di Q2), serie o parallelo, gli ohm.";
        return r;
    }
    // from_chars also accepts "nan" and "inf"; written as a negated range, the test turns both
    // away.
    if (!(value >= StabilizerMinOhm && value <= StabilizerMaxOhm)) {
        r.message = "Il resistore di stabilizzazione deve stare tra 0.01 Ω e 1 MΩ.";
        return r;
    }
    r.ok = true;
    r.stabilizer = {device == "q1" ? DeviceSide::Q1Output : DeviceSide::Q2Input,
                    kind == "serie" ? StabilizerKind::Series : StabilizerKind::Shunt, value};
    return r;
}

// Writes the form that ReadStabilizer reads, such as "q1 serie 12.5". Without a precision,
// to_chars gives the shortest digits that read back as the same double, and these fit in the 32
// characters.
std::string StabilizerText(const Stabilizer& st) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, st.ohm);
    return std::string(st.side == DeviceSide::Q1Output ? "q1 " : "q2 ") +
           (st.kind == StabilizerKind::Series ? "serie " : "parallelo ") +
           std::string(buffer, written.ptr);
}

} // namespace tarvosel
