#include "calc/lossy.h"

#include "calc/circuit.h"
#include "calc/eseries.h"
#include "calc/network.h"
#include "calc/response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <iterator>
#include <limits>

namespace tarvosel {

namespace {

using detail::Network;
using detail::Rescaled;
using Complex = std::complex<double>;

Complex Z(Impedance z) {
    return {z.R, z.X};
}

Complex Par(Complex a, Complex b) {
    return a * b / (a + b);
}

double Lost(Complex current, Impedance part) {
    return std::norm(current) * part.R;
}

} // namespace

PowerBudget PowerAt(const Design& d, double fMHz) {
    const Reflection r = ResponseAt(d, fMHz);
    if (!r.defined()) {
        return {.undefined = r.undefined};
    }
    // The parts as ResponseAt forms them; Q1's port driven at 1 V.
    Network at(fMHz);
    Rescaled rescaled(d.f, at);
    const PartQ& q = d.losses;
    // A choke with its winding capacitance takes power only in its loss: the pair's real part.
    const Impedance rfc = at.realInd(d.rfc, q.rfc, d.srf.rfc), c1 = at.lossyCap(d.C1, q.C1),
                    c2 = at.lossyCap(d.C2, q.C2), lpar = at.lossyInd(d.Lpar, q.Lpar),
                    l = at.realInd(d.L, q.L, d.srf.L), c = at.lossyCap(d.C, q.C);
    const Impedance in{d.Rin, rescaled(d.Xin)};

    const Complex zq = Par(Z(c), Z(in)), zLoad = Z(l) + zq;
    const Complex z2 = Z(c2) + Z(lpar), zb = Par(z2, zLoad);
    const Complex iRfc = 1.0 / Z(rfc), i1 = 1.0 / (Z(c1) + Z(lpar) + zb);
    const Complex vb = i1 * zb, i2 = vb / z2, iLoad = vb / zLoad;
    const Complex vc = iLoad * zq;
    const double taken = (iRfc + i1).real();

    std::array<double, LossyPartCount> lost{};
    lost[static_cast<std::size_t>(LossyPart::Rfc)] = Lost(iRfc, rfc);
    lost[static_cast<std::size_t>(LossyPart::C1)] = Lost(i1, c1);
    lost[static_cast<std::size_t>(LossyPart::C2)] = Lost(i2, c2);
    lost[static_cast<std::size_t>(LossyPart::Lpar)] = Lost(i1, lpar) + Lost(i2, lpar);
    lost[static_cast<std::size_t>(LossyPart::L)] = Lost(iLoad, l);
    lost[static_cast<std::size_t>(LossyPart::C)] = Lost(vc / Z(c), c);
    const double rin = Lost(vc / Z(in), in);

    PowerBudget b;
    // From the mismatch loss, which ResponseAt forms so that it keeps its digits (and its
    // sign) where |Gamma| nears 1; 1 - |Gamma|^2 would round to 0 or below there.
    b.delivered = std::pow(10.0, -r.mismatchLossDb / 10);
    b.mismatchLossDb = r.mismatchLossDb;
    // Each part's share of what the network takes, times what it takes of the available power.
    const double scale = b.delivered / taken;
    for (std::size_t k = 0; k < lost.size(); ++k) {
        b.lostPercent[k] = 100 * (lost[k] * scale);
    }
    b.intoRin = rin * scale;
    b.networkLossDb = -10 * std::log10(rin / taken);
    b.transducerLossDb = b.mismatchLossDb + b.networkLossDb;
    const bool finite = std::all_of(b.lostPercent.begin(), b.lostPercent.end(),
                                    [](double v) { return std::isfinite(v); }) &&
                        std::isfinite(b.transducerLossDb) && std::isfinite(b.intoRin);
    if (!at.ok() || !rescaled.ok() || !finite || !(rin > 0) || !(taken > 0)) {
        return {.undefined = ResponseUndefined::Other};
    }
    return b;
}

std::array<PartLoss, LossyPartCount> LargestFirst(const PowerBudget& budget) {
    std::array<PartLoss, LossyPartCount> parts;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        parts[k] = {static_cast<LossyPart>(k), budget.lostPercent[k]};
    }
    std::stable_sort(parts.begin(), parts.end(),
                     [](const PartLoss& a, const PartLoss& b) { return a.percent > b.percent; });
    return parts;
}

namespace {

// log C1, log C2: the trimmers move by ratios, and stay positive.
struct Point {
    double u = 0, v = 0;
};

Point Log(double C1, double C2) {
    return {std::log(C1), std::log(C2)};
}

// The network at f with every 1/Q scaled by t, C1 and C2 the unknowns. Reflection and its
// derivatives in log C1 and log C2, analytic: a capacitor's impedance is k / C, so its
// derivative in log C is minus itself.
class Trimmed {
public:
    explicit Trimmed(const Design& d)
        : d_(d) {
        Network at(d.f);
        Rescaled rescaled(d.f, at);
        Q1Parameters q1 = d.q1;
        if (q1.model == Q1Model::Series) {
            q1.XL = rescaled(q1.XL);
        }
        zs_ = Z(at.q1Output(q1));
        w_ = at.omega;
        xRfc_ = at.indReactance(d.rfc);
        xLpar_ = at.indReactance(d.Lpar);
        xC_ = at.capReactance(d.C);
        xL_ = at.indReactance(d.L);
        xIn_ = rescaled(d.Xin);
        setT(1);
        const double losses[] = {zRfc_.real(),  zLpar_.real(), zLoad_.real(),
                                 zLoad_.imag(), r1_,           r2_};
        ok_ = at.ok() && rescaled.ok() && zs_.real() > 0 &&
              std::all_of(std::begin(losses), std::end(losses),
                          [](double v) { return std::isfinite(v); });
    }

    bool ok() const { return ok_; }
    double t() const { return t_; }

    void setT(double t) {
        t_ = t;
        const PartQ& q = d_.losses;
        zRfc_ = {Loss(xRfc_, q.rfc), xRfc_};
        zLpar_ = {Loss(xLpar_, q.Lpar), xLpar_};
        const Complex c(Loss(xC_, q.C), xC_), in(d_.Rin, xIn_);
        zLoad_ = Par(c, in) + Complex(Loss(xL_, q.L), xL_);
        r1_ = q.C1 == 0 ? 0 : t / q.C1;
        r2_ = q.C2 == 0 ? 0 : t / q.C2;
    }

    // Conjugate match needs Re Y_L = Re 1/Zs*: the choke alone must not take more.
    bool chokeLoadsTooMuch() const { return (1.0 / zRfc_).real() >= (1.0 / zs_).real(); }

    struct Eval {
        Complex g, a, b; // Gamma, dGamma / dlog C1, dGamma / dlog C2
        bool finite() const {
            return std::isfinite(g.real()) && std::isfinite(g.imag()) && std::isfinite(a.real()) &&
                   std::isfinite(a.imag()) && std::isfinite(b.real()) && std::isfinite(b.imag());
        }
    };

    Eval at(Point p) const {
        const double x1 = -1e6 / (w_ * std::exp(p.u)), x2 = -1e6 / (w_ * std::exp(p.v));
        const Complex zc1(-x1 * r1_, x1), zc2(-x2 * r2_, x2);
        const Complex z2 = zc2 + zLpar_, s2 = z2 + zLoad_;
        const Complex zb = z2 * zLoad_ / s2;
        const Complex za = zc1 + zLpar_ + zb, sr = zRfc_ + za;
        const Complex zl = zRfc_ * za / sr, den = zl + zs_;
        const Complex k = 2 * zs_.real() / (den * den) * ((zRfc_ / sr) * (zRfc_ / sr));
        const Complex db = (zLoad_ / s2) * (zLoad_ / s2);
        return {(zl - std::conj(zs_)) / den, -k * zc1, -k * db * zc2};
    }

    double reflected(Point p) const { return std::norm(at(p).g); }

private:
    double Loss(double X, double Q) const { return Q == 0 ? 0 : t_ * std::fabs(X) / Q; }

    const Design& d_;
    Complex zs_, zRfc_, zLpar_, zLoad_;
    double w_ = 0, xRfc_ = 0, xLpar_ = 0, xC_ = 0, xL_ = 0, xIn_ = 0;
    double r1_ = 0, r2_ = 0, t_ = 1;
    bool ok_ = false;
};

// Newton's method for Gamma = 0 at the network's t, from p; true with p the root when |Gamma|
// falls below tolerance. Every iteration is paid from budget.
bool Newton(const Trimmed& net, Point& p, double tolerance, int steps, int& budget) {
    for (int i = 0; i < steps; ++i) {
        if (budget <= 0) {
            return false;
        }
        --budget;
        const Trimmed::Eval e = net.at(p);
        if (!e.finite()) {
            return false;
        }
        if (std::abs(e.g) < tolerance) {
            return true;
        }
        const double det = e.a.real() * e.b.imag() - e.b.real() * e.a.imag();
        if (det == 0) {
            return false;
        }
        double du = (e.b.real() * e.g.imag() - e.b.imag() * e.g.real()) / det;
        double dv = (e.a.imag() * e.g.real() - e.a.real() * e.g.imag()) / det;
        // A step beyond a factor e is no longer Newton's local model.
        const double longest = std::max(std::fabs(du), std::fabs(dv));
        if (longest > 1) {
            du /= longest;
            dv /= longest;
        }
        p.u += du;
        p.v += dv;
    }
    return false;
}

enum class Followed { Reached, Vanished, OutOfIterations };
struct FollowResult {
    Followed how = Followed::OutOfIterations;
    Point p;
    double t = 0; // where it was lost
};

// From the ideal root at t = 0 to t = 1, each step solved from the last; a step that fails or
// moves C1 or C2 by more than a factor 1.5 is halved, and one too small to make way is where
// the root vanished.
FollowResult Follow(Trimmed& net, Point p, int& budget) {
    const double factor = std::log(1.5);
    constexpr double FirstStep = 0.25, SmallestStep = 1.0 / 1024;
    double t = 0, dt = FirstStep;
    while (t < 1) {
        const double next = std::min(1.0, t + dt);
        net.setT(next);
        Point q = p;
        const bool last = next == 1;
        const bool converged = Newton(net, q, last ? 1e-13 : 1e-9, last ? 16 : 8, budget);
        if (converged && std::fabs(q.u - p.u) <= factor && std::fabs(q.v - p.v) <= factor) {
            p = q;
            t = next;
            dt = std::min(2 * dt, FirstStep);
            continue;
        }
        if (budget <= 0) {
            return {Followed::OutOfIterations, p, t};
        }
        dt /= 2;
        if (dt < SmallestStep) {
            return {Followed::Vanished, p, t};
        }
    }
    return {Followed::Reached, p, 1};
}

// A local extremum of a smooth function of two variables: Newton's method on the gradient with
// central differences, a descent step where the curvature is not convex, every step halved until
// it improves, kept inside the box. Minimises; bounded.
struct Box {
    Point low, high;
    Point clamp(Point p) const {
        return {std::clamp(p.u, low.u, high.u), std::clamp(p.v, low.v, high.v)};
    }
    bool onEdge(Point p) const {
        constexpr double Near = 1e-6;
        return p.u < low.u + Near || p.u > high.u - Near || p.v < low.v + Near ||
               p.v > high.v - Near;
    }
};

Box Around(Point centre) {
    const double r = std::log(LossySearchRatio);
    return {{centre.u - r, centre.v - r}, {centre.u + r, centre.v + r}};
}

template <class F> Point Minimise(F f, Point p, const Box& box) {
    constexpr double h = 1e-4;
    double f0 = f(p);
    for (int iteration = 0; iteration < 400; ++iteration) {
        const double fu1 = f({p.u + h, p.v}), fu0 = f({p.u - h, p.v});
        const double fv1 = f({p.u, p.v + h}), fv0 = f({p.u, p.v - h});
        const double gu = (fu1 - fu0) / (2 * h), gv = (fv1 - fv0) / (2 * h);
        const double huu = (fu1 - 2 * f0 + fu0) / (h * h), hvv = (fv1 - 2 * f0 + fv0) / (h * h);
        const double huv = (f({p.u + h, p.v + h}) - f({p.u + h, p.v - h}) - f({p.u - h, p.v + h}) +
                            f({p.u - h, p.v - h})) /
                           (4 * h * h);
        const double det = huu * hvv - huv * huv;
        double su = 0, sv = 0;
        if (huu > 0 && det > 0) {
            su = -(hvv * gu - huv * gv) / det;
            sv = -(huu * gv - huv * gu) / det;
        } else {
            const double g = std::hypot(gu, gv);
            if (!(g > 0)) {
                return p;
            }
            su = -0.1 * gu / g;
            sv = -0.1 * gv / g;
        }
        const double longest = std::max(std::fabs(su), std::fabs(sv));
        if (!(longest > 1e-12)) {
            return p;
        }
        if (longest > 0.5) {
            su *= 0.5 / longest;
            sv *= 0.5 / longest;
        }
        bool improved = false;
        for (int halving = 0; halving < 40 && !improved; ++halving) {
            const Point q = box.clamp({p.u + su, p.v + sv});
            const double fq = f(q);
            if (fq < f0) {
                p = q;
                f0 = fq;
                improved = true;
            } else {
                su /= 2;
                sv /= 2;
            }
        }
        if (!improved) {
            return p;
        }
    }
    return p;
}

// The lowest reflection in the box: a grid of ratios 1/100 to 100 around the centre, moved while
// its best point lies on its edge, then refined.
Point LeastReflection(const Trimmed& net, Point centre, const Box& box) {
    constexpr int Half = 12;
    const double spacing = std::log(100.0) / Half;
    auto f = [&](Point p) {
        const double g = net.reflected(p);
        return std::isfinite(g) ? g : std::numeric_limits<double>::infinity();
    };
    Point best = centre;
    double bestValue = f(centre);
    for (int move = 0; move < 4; ++move) {
        int bi = 0, bj = 0;
        for (int i = -Half; i <= Half; ++i) {
            for (int j = -Half; j <= Half; ++j) {
                const Point p = box.clamp({centre.u + i * spacing, centre.v + j * spacing});
                const double value = f(p);
                if (value < bestValue) {
                    bestValue = value;
                    best = p;
                    bi = i;
                    bj = j;
                }
            }
        }
        if ((std::abs(bi) < Half && std::abs(bj) < Half) || box.onEdge(best)) {
            break;
        }
        centre = best;
    }
    return Minimise(f, best, box);
}

double ReturnLossAt(Design d, double C1, double C2) {
    d.C1 = C1;
    d.C2 = C2;
    const Reflection r = ResponseAt(d, d.f);
    return r.defined() ? r.returnLossDb : 0;
}

} // namespace

LossyMatch SolveLossy(const Design& d) {
    LossyMatch m;
    Trimmed net(d);
    const MatchResult first = MatchC1C2(d.q1, d.Lpar, d.f, d.rfc, d.C, d.L, d.Rin, d.Xin);
    if (first.done()) {
        m.idealC1 = first.C1;
        m.idealC2 = first.C2;
    }
    // As ResponseAt: no response at f <= 0.
    if (!(d.f > 0) || !net.ok() || IsUndefined(first.outcome)) {
        m.outcome = LossyMatchOutcome::Undefined;
        return m;
    }
    int budget = LossyIterationLimit;
    auto done = [&](LossyMatchOutcome outcome, Point p) {
        m.outcome = outcome;
        m.C1 = std::exp(p.u);
        m.C2 = std::exp(p.v);
        // A setting beyond the doubles is no setting: the network has no usable response.
        if (!(m.C1 > 0 && m.C2 > 0 && std::isfinite(m.C1) && std::isfinite(m.C2))) {
            m = {.outcome = LossyMatchOutcome::Undefined,
                 .idealC1 = m.idealC1,
                 .idealC2 = m.idealC2,
                 .iterations = LossyIterationLimit - budget};
            return m;
        }
        m.returnLossDb = ReturnLossAt(d, m.C1, m.C2);
        m.iterations = LossyIterationLimit - budget;
        return m;
    };
    auto outOfIterations = [&] {
        m.outcome = LossyMatchOutcome::NoConvergence;
        m.iterations = LossyIterationLimit - budget;
        return m;
    };
    if (first.done()) {
        const FollowResult r = Follow(net, Log(first.C1, first.C2), budget);
        if (r.how == Followed::Reached) {
            return done(LossyMatchOutcome::Converged, r.p);
        }
        if (r.how == Followed::OutOfIterations) {
            return outOfIterations();
        }
        m.vanishedAt = r.t;
    }
    const MatchResult second = SecondMatch(d.q1, d.Lpar, d.f, d.rfc, d.C, d.L, d.Rin, d.Xin);
    if (second.done()) {
        const FollowResult r = Follow(net, Log(second.C1, second.C2), budget);
        if (r.how == Followed::Reached) {
            m.from = IdealRoot::Second;
            return done(LossyMatchOutcome::Vanished, r.p);
        }
        if (r.how == Followed::OutOfIterations) {
            return outOfIterations();
        }
    }
    net.setT(1);
    if (net.chokeLoadsTooMuch()) {
        m.reason = NoExactMatchReason::ChokeLoadsTooMuch;
    } else if (first.done() || second.done()) {
        m.reason = NoExactMatchReason::MatchesVanish;
    } else {
        m.reason = NoExactMatchReason::NoIdealMatch;
    }
    // Around the ideal match where there is one, else where each trimmer's reactance is |Zs|.
    Point centre;
    if (first.done() || second.done()) {
        const MatchResult& from = first.done() ? first : second;
        centre = Log(from.C1, from.C2);
    } else {
        const Reflection r = ResponseAt(d, d.f);
        const double zs = std::hypot(r.Zs.R, r.Zs.X);
        const double c = 1e6 / (Omega(d.f) * (zs > 0 ? zs : 1));
        if (!(c > 0) || !std::isfinite(c)) {
            m.outcome = LossyMatchOutcome::Undefined;
            m.reason = NoExactMatchReason::None;
            m.iterations = LossyIterationLimit - budget;
            return m;
        }
        centre = Log(c, c);
    }
    const Box box = Around(centre);
    Point best = LeastReflection(net, centre, box);
    // The search may land on a match no ideal one leads to; then that is the other match.
    Point polished = best;
    if (Newton(net, polished, 1e-13, 16, budget) && !box.onEdge(box.clamp(polished))) {
        m.from = IdealRoot::Search;
        m.reason = NoExactMatchReason::None;
        return done(LossyMatchOutcome::Vanished, polished);
    }
    m.atSearchEdge = box.onEdge(best);
    return done(LossyMatchOutcome::NoExactMatch, best);
}

MaxPower MostPowerIntoRin(const Design& d, double C1, double C2) {
    if (!(C1 > 0) || !(C2 > 0)) {
        return {};
    }
    auto intoRin = [&](Point p) {
        Design at = d;
        at.C1 = std::exp(p.u);
        at.C2 = std::exp(p.v);
        const PowerBudget b = PowerAt(at, d.f);
        return b.defined() ? b.intoRin : 0.0;
    };
    const Point start = Log(C1, C2);
    const double from = intoRin(start);
    if (!(from > 0)) {
        return {};
    }
    const Point p = Minimise([&](Point q) { return -intoRin(q); }, start, Around(start));
    MaxPower m{.found = true, .C1 = std::exp(p.u), .C2 = std::exp(p.v), .intoRin = intoRin(p)};
    if (!(m.intoRin >= from)) { // never worse than where it started
        m.C1 = C1;
        m.C2 = C2;
        m.intoRin = from;
    }
    m.returnLossDb = ReturnLossAt(d, m.C1, m.C2);
    m.gainDb = 10 * std::log10(m.intoRin / from);
    return m;
}

Design Retuned(const Design& d) {
    Design tuned = d;
    const LossyMatch m = SolveLossy(d);
    if (HasTrimmers(m.outcome)) {
        tuned.C1 = m.C1;
        tuned.C2 = m.C2;
    }
    return tuned;
}

StandardParts StandardPartsOf(const Design& d, ESeries series) {
    StandardParts s;
    s.rfc = NearestStandard(d.rfc, series);
    s.C = d.C == ZeroCReplacement ? StandardValue{.value = d.C} : NearestStandard(d.C, series);
    s.L = NearestStandard(d.L, series);
    s.design = d;
    s.allFound = s.rfc.found() && s.C.found() && s.L.found();
    if (!s.allFound) {
        return s;
    }
    s.design.rfc = s.rfc.value;
    s.design.C = s.C.value;
    s.design.L = s.L.value;
    s.match = SolveLossy(s.design);
    if (HasTrimmers(s.match.outcome)) {
        s.design.C1 = s.match.C1;
        s.design.C2 = s.match.C2;
    }
    return s;
}

LossyAnalysis AnalyseLossy(const Design& d) {
    LossyAnalysis a;
    a.match = SolveLossy(d);
    if (a.match.idealC1 > 0) {
        Design ideal = d;
        ideal.C1 = a.match.idealC1;
        ideal.C2 = a.match.idealC2;
        const Reflection r = ResponseAt(ideal, d.f);
        a.idealTrimmersDefined = r.defined();
        a.idealTrimmersReturnLossDb = r.defined() ? r.returnLossDb : 0;
    }
    if (HasTrimmers(a.match.outcome)) {
        Design solved = d;
        solved.C1 = a.match.C1;
        solved.C2 = a.match.C2;
        a.budget = PowerAt(solved, d.f);
        a.maxPower = MostPowerIntoRin(d, a.match.C1, a.match.C2);
    } else {
        a.budget.undefined = ResponseUndefined::Other;
    }
    return a;
}

} // namespace tarvosel
