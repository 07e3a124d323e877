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
#include <utility>
#include <vector>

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

// No factor 1/2 for peak values: PowerAt uses these figures only as ratios to a total formed the
// same way, so the factor would cancel.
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
    // Stable, so that parts with equal losses, such as several lossless ones at 0, keep the enum's
    // order.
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

// A quotient by a complex number as one real division: the doubles' complex division guards
// against overflow that these impedances never reach.
Complex Inverse(Complex z) {
    const double r = 1 / (z.real() * z.real() + z.imag() * z.imag());
    return {z.real() * r, -z.imag() * r};
}

double Norm(Complex z) {
    return z.real() * z.real() + z.imag() * z.imag();
}

// The lossy network at f with every 1/Q scaled by t, the trimmers' u = 1/(omega C) the unknowns:
// trimmer k is u (1/Q_k t - j). Zs* = Zrfc || (C1 arm + Lpar + Zb) fixes the series arm at W =
// 1 / (1/Zs* - 1/Zrfc); u1 real leaves Im[conj(k1) (W - Lpar - Zb(u2))] = 0, which times |den
// Zb|^2 is the real quadratic a u2^2 + b u2 + c.
class LossyNetwork {
public:
    explicit LossyNetwork(const Design& d) {
        Network at(d.f);
        Rescaled rescaled(d.f, at);
        Q1Parameters q1 = d.q1;
        if (q1.model == Q1Model::Series) {
            q1.XL = rescaled(q1.XL);
        }
        const Impedance zs = at.q1Output(q1);
        zs_ = Z(zs);
        omega_ = at.omega;
        const PartQ& q = d.losses;
        rfc_ = at.lossyInd(d.rfc, q.rfc);
        lpar_ = at.lossyInd(d.Lpar, q.Lpar);
        c_ = at.lossyCap(d.C, q.C);
        l_ = at.lossyInd(d.L, q.L);
        // A winding capacitance across a choke, where it resonates by itself.
        if (d.srf.rfc != 0) {
            xSelfRfc_ = at.capReactance(at.selfCapacitance(d.rfc, d.srf.rfc));
        }
        if (d.srf.L != 0) {
            xSelfL_ = at.capReactance(at.selfCapacitance(d.L, d.srf.L));
        }
        in_ = {d.Rin, rescaled(d.Xin)};
        inv1_ = q.C1 == 0 ? 0 : at.quotient(1, q.C1);
        inv2_ = q.C2 == 0 ? 0 : at.quotient(1, q.C2);
        lossless_ = q.rfc == 0 && q.Lpar == 0 && q.C == 0 && q.L == 0 && q.C1 == 0 && q.C2 == 0 &&
                    d.srf.rfc == 0 && d.srf.L == 0;
        const double values[] = {rfc_.R, rfc_.X, lpar_.R, lpar_.X, c_.R,  c_.X,      l_.R,
                                 l_.X,   in_.R,  in_.X,   inv1_,   inv2_, xSelfRfc_, xSelfL_};
        ok_ = at.ok() && rescaled.ok() && zs.R > 0 && rfc_.X != 0 &&
              std::all_of(std::begin(values), std::end(values),
                          [](double v) { return std::isfinite(v); });
        ysConj_ = Inverse(std::conj(zs_));
    }

    bool ok() const { return ok_; }
    bool lossless() const { return lossless_; }
    double omega() const { return omega_; }

    void setT(double t) {
        zRfc_ = WithSelf({t * rfc_.R, rfc_.X}, xSelfRfc_);
        zLpar_ = {t * lpar_.R, lpar_.X};
        const Complex zc(t * c_.R, c_.X), zin(in_.R, in_.X);
        zLoad_ = zc * zin * Inverse(zc + zin) + WithSelf({t * l_.R, l_.X}, xSelfL_);
        k1_ = {t * inv1_, -1};
        k2_ = {t * inv2_, -1};
        const Complex zsConj = std::conj(zs_);
        const Complex r = Inverse(zRfc_);
        const Complex y = ysConj_ - r;
        chokeLoadsTooMuch_ = !(y.real() > 0);
        w_ = Inverse(y);
        const Complex a0 = w_ - zLpar_;
        g0_ = zLpar_ + zLoad_;
        e1_ = k2_ * (a0 - zLoad_);
        e0_ = a0 * g0_ - zLpar_ * zLoad_;
        // Towards the reflection at u1 for a given u2 (over Zrfc, which may be huge).
        p_ = 1.0 - zsConj * r;
        s_ = 1.0 + zs_ * r;
    }

    // Re 1/Zs* <= Re 1/Zrfc: Re W <= 0, which no passive arm of positive u reaches.
    bool chokeLoadsTooMuch() const { return chokeLoadsTooMuch_; }

    struct Quadratic {
        double a = 0, b = 0, c = 0;
        double na = 0, nb = 0, nc = 0; // the size of each one's terms
        // (b^2 - 4ac) / (b^2 + 4|ac|), in [-1, 1]; 1 where the quadratic is linear
        double discriminant() const {
            const double scale = b * b + 4 * std::fabs(a * c);
            return scale > 0 ? (b * b - 4 * a * c) / scale : 0;
        }
    };

    Quadratic quadratic() const {
        const Complex k = std::conj(k1_);
        const Complex g1 = std::conj(k2_), g0 = std::conj(g0_);
        const Complex ka = k * e1_, kc = k * e0_;
        const Complex ta = ka * g1, tb1 = ka * g0, tb0 = kc * g1, tc = kc * g0;
        auto size = [](Complex z) { return std::fabs(z.real()) + std::fabs(z.imag()); };
        return {ta.imag(), tb1.imag() + tb0.imag(), tc.imag(),
                size(ta),  size(tb1) + size(tb0),   size(tc)};
    }

    // u1 at a root u2: (W - Lpar - Zb) / k1, real there.
    double seriesU(double u2) const {
        const Complex e = e1_ * u2 + e0_, den = k2_ * u2 + g0_;
        return (e * std::conj(den) * std::conj(k1_)).real() / (Norm(den) * Norm(k1_));
    }

    double capacitance(double u) const { return 1e6 / (omega_ * u); }
    double uOf(double C) const { return 1e6 / (omega_ * C); }

    LossyRoot rootAt(double u1, double u2) const {
        LossyRoot r;
        r.real = std::isfinite(u2);
        if (!r.real) {
            return r;
        }
        r.C1 = capacitance(u1);
        r.C2 = capacitance(u2);
        r.shuntInductive = -u2 + zLpar_.imag() > 0;
        r.realisable =
            u1 > 0 && u2 > 0 && r.C1 > 0 && r.C2 > 0 && std::isfinite(r.C1) && std::isfinite(r.C2);
        return r;
    }

    // Both roots at the network's t, the one with the larger u1 first.
    LossyRoots roots() const {
        LossyRoots out;
        out.defined = true;
        out.chokeLoadsTooMuch = chokeLoadsTooMuch_;
        const Quadratic q = quadratic();
        out.discriminant = q.discriminant();
        constexpr double Tol = LossyRootTolerance;
        const bool aZero = std::fabs(q.a) <= Tol * q.na, bZero = std::fabs(q.b) <= Tol * q.nb,
                   cZero = std::fabs(q.c) <= Tol * q.nc;
        double u[2] = {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::quiet_NaN()};
        int count = 0;
        if (aZero && bZero && cZero) {
            // Every u2 matches: the series arm alone sets the match. The ideal C2 is as good
            // as any; failing that, one whose reactance is the load's.
            u[0] = std::fabs(zLoad_) > 0 ? std::fabs(zLoad_) : 1;
            count = 1;
        } else if (aZero) {
            if (!bZero) {
                u[0] = -q.c / q.b;
                count = 1;
            }
        } else {
            const double disc = q.discriminant();
            if (std::fabs(disc) <= Tol) {
                u[0] = -q.b / (2 * q.a);
                count = 1;
                out.doubleRoot = true;
            } else if (disc > 0) {
                const double root = std::sqrt(q.b * q.b - 4 * q.a * q.c);
                const double h = -0.5 * (q.b + std::copysign(root, q.b));
                u[0] = h / q.a;
                u[1] = q.c / h;
                count = 2;
            }
        }
        if (count == 0) {
            return out;
        }
        double u1[2] = {seriesU(u[0]), count == 2 ? seriesU(u[1]) : 0};
        if (count == 2 && u1[1] > u1[0]) {
            std::swap(u[0], u[1]);
            std::swap(u1[0], u1[1]);
        }
        out.first = rootAt(u1[0], u[0]);
        out.second = count == 2 ? rootAt(u1[1], u[1]) : out.doubleRoot ? out.first : LossyRoot{};
        return out;
    }

    // |Gamma|^2 at u1, u2, and the least of it over u1 in [lo, hi] at u2: Gamma is a Moebius
    // function of u1, (alpha u1 + beta) / (gamma u1 + delta), whose |.|^2 has its extremes
    // where a quadratic vanishes.
    double leastReflection(double u2, double lo, double hi, double& bestU1) const {
        const Complex zc2 = k2_ * u2 + zLpar_;
        const Complex zb = zc2 * zLoad_ * Inverse(zc2 + zLoad_);
        const Complex arm = zLpar_ + zb;
        const Complex zsConj = std::conj(zs_);
        const Complex alpha = k1_ * p_, beta = arm * p_ - zsConj, gamma = k1_ * s_,
                      delta = arm * s_ + zs_;
        auto at = [&](double u1) { return Norm(alpha * u1 + beta) / Norm(gamma * u1 + delta); };
        bestU1 = lo;
        double best = at(lo);
        auto consider = [&](double u1) {
            if (!(u1 >= lo && u1 <= hi)) {
                return;
            }
            const double v = at(u1);
            if (v < best) {
                best = v;
                bestU1 = u1;
            }
        };
        consider(hi);
        const double n2 = Norm(alpha), n1 = 2 * (alpha * std::conj(beta)).real(), n0 = Norm(beta);
        const double d2 = Norm(gamma), d1 = 2 * (gamma * std::conj(delta)).real(), d0 = Norm(delta);
        const double A = n2 * d1 - n1 * d2, B = 2 * (n2 * d0 - n0 * d2), C = n1 * d0 - n0 * d1;
        if (A != 0) {
            const double disc = B * B - 4 * A * C;
            if (disc >= 0) {
                const double h = -0.5 * (B + std::copysign(std::sqrt(disc), B));
                consider(h / A);
                if (h != 0) {
                    consider(C / h);
                }
            }
        } else if (B != 0) {
            consider(-C / B);
        }
        return best;
    }

private:
    static Complex WithSelf(Complex z, double xSelf) {
        if (xSelf == 0) {
            return z;
        }
        const Complex c(0, xSelf);
        return z * c * Inverse(z + c);
    }

    Complex zs_, ysConj_, zRfc_, zLpar_, zLoad_, k1_, k2_, w_, g0_, e1_, e0_, p_, s_;
    Impedance rfc_, lpar_, c_, l_, in_;
    double omega_ = 0, inv1_ = 0, inv2_ = 0, xSelfRfc_ = 0, xSelfL_ = 0;
    bool ok_ = false, lossless_ = false, chokeLoadsTooMuch_ = false;
};

// A lossless design's roots from the closed form itself, so that an ideal match is MatchC1C2's
// to the bit.
LossyRoots LosslessRoots(const Design& d, const LossyNetwork& net) {
    LossyRoots r = net.roots();
    for (const RootReport& ideal : MatchRoots(d.q1, d.Lpar, d.f, d.rfc, d.C, d.L, d.Rin, d.Xin)) {
        if (ideal.status != RootStatus::NotRealisable) {
            (ideal.root == MatchRootChoice::First ? r.first : r.second) =
                LossyRoot{.real = true,
                          .realisable = true,
                          .C1 = ideal.C1,
                          .C2 = ideal.C2,
                          .shuntInductive = ideal.XB > 0};
        }
    }
    return r;
}

// Takes the design by value so that the caller's trimmers stay as they are. An undefined response
// gives 0.
double ReturnLossAt(Design d, double C1, double C2) {
    d.C1 = C1;
    d.C2 = C2;
    const Reflection r = ResponseAt(d, d.f);
    return r.defined() ? r.returnLossDb : 0;
}

// Golden-section search for the least of f on [a, c] that holds b, f(b) <= f(a), f(c).
template <class F> double GoldenMinimum(F f, double a, double b, double c, double& fb) {
    constexpr double Golden = 0.3819660112501051;
    for (int i = 0; i < 200 && c - a > 1e-12 * (std::fabs(a) + std::fabs(c)) + 1e-300; ++i) {
        const bool right = c - b > b - a;
        const double x = right ? b + Golden * (c - b) : b - Golden * (b - a);
        const double fx = f(x);
        if (fx < fb) {
            (right ? a : c) = b;
            b = x;
            fb = fx;
        } else {
            (right ? c : a) = x;
        }
    }
    return b;
}

// The first t in (lo, hi] where f turns <= 0, f(lo) > 0 >= f(hi), by bisection.
template <class F> double FirstCrossing(F f, double lo, double hi) {
    for (int i = 0; i < 60 && hi - lo > 1e-15; ++i) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) > 0 ? lo : hi) = mid;
    }
    return hi;
}

BestSetting Best(const Design& d, const LossyNetwork& net, const TrimmerRectangle& box, int samples,
                 double stopDb) {
    BestSetting out;
    const double lo1 = net.uOf(box.c1Max), hi1 = net.uOf(box.c1Min);
    const double from = std::log(box.c2Min), to = std::log(box.c2Max);
    const int n = std::max(samples, 2);
    const double stop = std::pow(10.0, -stopDb / 10);
    auto g = [&](double x, double& u1) {
        const double v = net.leastReflection(net.uOf(std::exp(x)), lo1, hi1, u1);
        return std::isfinite(v) ? v : std::numeric_limits<double>::infinity();
    };
    std::vector<double> values(static_cast<std::size_t>(n));
    auto xOf = [&](int i) { return i == n - 1 ? to : from + (to - from) * (double(i) / (n - 1)); };
    int besti = 0;
    double bestU1 = lo1, bestX = from;
    for (int i = 0; i < n; ++i) {
        double u1 = 0;
        values[std::size_t(i)] = g(xOf(i), u1);
        if (values[std::size_t(i)] < values[std::size_t(besti)] || i == 0) {
            besti = i;
            bestU1 = u1;
            bestX = xOf(i);
        }
        if (values[std::size_t(i)] <= stop) {
            break;
        }
    }
    double best = values[std::size_t(besti)];
    // Every local minimum of the samples as deep as the best's order is refined; the
    // continuous function decides.
    if (best > stop && to > from) {
        for (int i = 0; i < n; ++i) {
            const double v = values[std::size_t(i)];
            const bool low = (i == 0 || v <= values[std::size_t(i - 1)]) &&
                             (i == n - 1 || v <= values[std::size_t(i + 1)]);
            if (!low || !(v <= 4 * best)) {
                continue;
            }
            double fb = v, u1 = 0;
            const double a = xOf(std::max(i - 1, 0)), c = xOf(std::min(i + 1, n - 1));
            const double x = GoldenMinimum(
                [&](double t) {
                    double w = 0;
                    return g(t, w);
                },
                a, xOf(i), c, fb);
            if (fb < best) {
                g(x, u1);
                best = fb;
                bestX = x;
                bestU1 = u1;
            }
        }
    }
    if (!std::isfinite(best)) {
        return out;
    }
    out.C1 = std::clamp(net.capacitance(bestU1), box.c1Min, box.c1Max);
    out.C2 = std::clamp(std::exp(bestX), box.c2Min, box.c2Max);
    Design at = d;
    at.C1 = out.C1;
    at.C2 = out.C2;
    const Reflection r = ResponseAt(at, d.f);
    if (!r.defined()) {
        return out;
    }
    out.found = true;
    out.returnLossDb = r.returnLossDb;
    constexpr double Near = 1e-6;
    out.onEdge = out.C1 <= box.c1Min * (1 + Near) || out.C1 >= box.c1Max * (1 - Near) ||
                 out.C2 <= box.c2Min * (1 + Near) || out.C2 >= box.c2Max * (1 - Near);
    return out;
}

// A local extremum of a smooth function of two variables: Newton's method on the gradient with
// central differences, a descent step where the curvature is not convex, every step halved until
// it improves, kept inside the box. Minimises; bounded.
struct Box {
    Point low, high;
    Point clamp(Point p) const {
        return {std::clamp(p.u, low.u, high.u), std::clamp(p.v, low.v, high.v)};
    }
};

Box Around(Point centre) {
    const double r = std::log(LossySearchRatio);
    return {{centre.u - r, centre.v - r}, {centre.u + r, centre.v + r}};
}

template <class F> Point Minimise(F f, Point p, const Box& box) {
    // A step in the logarithm, so a relative change of 0.01 % in C1 or C2. The difference points
    // are not clamped and may lie this far outside the box.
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
        // Both conditions together mean a positive definite Hessian, for which the Newton step
        // leads to a minimum. Otherwise it could lead to a saddle or a maximum, so a step of
        // length 0.1 down the gradient is taken instead.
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
        // Written as a negation so that a NaN step ends the search as well.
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
            // Strict improvement keeps the value from ever rising; a NaN value fails the test and
            // halves the step.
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

} // namespace

std::vector<RootReport> LossyRootReports(const LossyRoots& roots) {
    std::vector<RootReport> reports;
    for (const auto& [choice, r] : {std::pair{MatchRootChoice::First, &roots.first},
                                    std::pair{MatchRootChoice::Second, &roots.second}}) {
        if (r->real && std::isfinite(r->C1) && std::isfinite(r->C2)) {
            reports.push_back(
                {.root = choice,
                 .status = r->realisable ? RootStatus::Match : RootStatus::NotRealisable,
                 .C1 = r->C1,
                 .C2 = r->C2});
        }
    }
    return reports;
}

LossyRoots LossyMatchesOf(const Design& d) {
    if (!(d.f > 0)) {
        return {};
    }
    LossyNetwork net(d);
    if (!net.ok()) {
        return {};
    }
    net.setT(1);
    return net.lossless() ? LosslessRoots(d, net) : net.roots();
}

BestSetting BestReturnLoss(const Design& d, const TrimmerRectangle& box, int samples,
                           double stopDb) {
    if (!(d.f > 0) ||
        !(box.c1Min > 0 && box.c1Min <= box.c1Max && box.c2Min > 0 && box.c2Min <= box.c2Max &&
          std::isfinite(box.c1Max) && std::isfinite(box.c2Max))) {
        return {};
    }
    LossyNetwork net(d);
    if (!net.ok()) {
        return {};
    }
    net.setT(1);
    return Best(d, net, box, samples, stopDb);
}

LossyMatch SolveLossy(const Design& d) {
    LossyMatch m;
    // The main window's own numbers, to the bit.
    const MatchResult main = MatchC1C2(d.q1, d.Lpar, d.f, d.rfc, d.C, d.L, d.Rin, d.Xin);
    if (main.done()) {
        m.idealC1 = main.C1;
        m.idealC2 = main.C2;
    }
    // As ResponseAt: no response at f <= 0.
    if (!(d.f > 0) || IsUndefined(main.outcome)) {
        return m;
    }
    LossyNetwork net(d);
    if (!net.ok()) {
        return m;
    }
    // The ideal roots, the quadratic without losses at t = 0, where they are needed.
    auto idealRootsOf = [&] {
        if (net.lossless()) {
            return m.roots;
        }
        net.setT(0);
        const LossyRoots r = net.roots();
        net.setT(1);
        return r;
    };
    bool continued = true, idealRoots = true;
    if (net.lossless()) {
        net.setT(1);
        m.roots = LosslessRoots(d, net);
        idealRoots = m.roots.first.real;
    } else {
        // Whether the ideal first root carries on to t = 1: the two roots stay apart all the
        // way (the discriminant above the tolerance), which keeps their order in u1. The
        // discriminant at 0, 1/2 and 1; an inner dip bracketed and its least refined.
        constexpr double Tol = LossyRootTolerance;
        auto disc = [&](double t) {
            net.setT(t);
            return net.quadratic().discriminant();
        };
        auto apart = [&](double t) { return disc(t) - Tol; };
        const double d0 = disc(0);
        idealRoots = d0 >= -Tol;
        net.setT(1);
        m.roots = net.roots();
        const double d1 = m.roots.discriminant;
        if (d0 < -Tol) {
            continued = false;
        } else {
            // Only an ideal pair can dip on its way; without one the inner probe is not read.
            const double dh = disc(0.5);
            double tLow = -1, dLow = dh;
            if (dh < d0 && dh < d1) {
                tLow = GoldenMinimum(disc, 0, 0.5, 1, dLow);
            }
            if (tLow >= 0 && dLow <= Tol) {
                continued = false;
                m.vanishedAt = d0 > Tol ? FirstCrossing(apart, 0, tLow) : 0;
            } else if (d1 < -Tol) {
                continued = false;
                m.vanishedAt = d0 > Tol ? FirstCrossing(apart, 0, 1) : 0;
            }
        }
        if (continued && !m.roots.first.realisable && idealRootsOf().first.realisable) {
            // Where the continued first root stopped being a network.
            m.vanishedAt = FirstCrossing(
                [&](double t) {
                    net.setT(t);
                    return net.roots().first.realisable ? 1.0 : -1.0;
                },
                0, 1);
        }
        net.setT(1);
    }
    const LossyRoots& roots = m.roots;
    auto give = [&](LossyMatchOutcome outcome, IdealRoot from, const LossyRoot& r) {
        m.outcome = outcome;
        m.from = from;
        m.C1 = r.C1;
        m.C2 = r.C2;
        // An exact match: what the doubles leave of the reflection is rounding alone.
        m.returnLossDb = ReturnLossCapDb;
        return m;
    };
    if (continued && roots.first.realisable) {
        return give(LossyMatchOutcome::Converged, IdealRoot::First, roots.first);
    }
    if (!continued && roots.first.realisable) {
        return give(LossyMatchOutcome::Vanished, IdealRoot::First, roots.first);
    }
    if (roots.second.realisable) {
        return give(LossyMatchOutcome::Vanished, IdealRoot::Second, roots.second);
    }
    m.outcome = LossyMatchOutcome::NoExactMatch;
    if (roots.chokeLoadsTooMuch) {
        m.reason = NoExactMatchReason::ChokeLoadsTooMuch;
    } else if (roots.first.real || roots.second.real) {
        m.reason = NoExactMatchReason::NotRealisable;
    } else if (idealRoots) {
        m.reason = NoExactMatchReason::MatchesVanish;
    } else {
        m.reason = NoExactMatchReason::NoIdealMatch;
    }
    // Around the ideal match where there is one, else where each trimmer's reactance is |Zs|.
    double c1 = 0, c2 = 0;
    const LossyRoots ideal = idealRootsOf();
    if (ideal.first.realisable || ideal.second.realisable) {
        const LossyRoot& centre =
            m.idealC1 > 0 || !ideal.second.realisable ? ideal.first : ideal.second;
        c1 = centre.C1;
        c2 = centre.C2;
    } else {
        const Reflection r = ResponseAt(d, d.f);
        const double zs = std::hypot(r.Zs.R, r.Zs.X);
        c1 = c2 = net.capacitance(zs > 0 ? zs : 1);
    }
    const TrimmerRectangle box{c1 / LossySearchRatio, c1 * LossySearchRatio, c2 / LossySearchRatio,
                               c2 * LossySearchRatio};
    const BestSetting best = Best(d, net, box, LossySearchSamples, ReturnLossCapDb);
    if (!best.found || !(c1 > 0) || !std::isfinite(c1)) {
        return LossyMatch{.idealC1 = m.idealC1, .idealC2 = m.idealC2, .roots = m.roots};
    }
    m.C1 = best.C1;
    m.C2 = best.C2;
    m.returnLossDb = best.returnLossDb;
    m.atSearchEdge = best.onEdge;
    return m;
}

// The conjugate match maximises what enters the network, not what leaves it: a setting with some
// reflection can lose less in the parts and put more into Rin. The search therefore starts at (C1,
// C2) and maximises PowerAt's intoRin.
MaxPower MostPowerIntoRin(const Design& d, double C1, double C2) {
    if (!(C1 > 0) || !(C2 > 0)) {
        return {};
    }
    auto intoRin = [&](Point p) {
        Design at = d;
        at.C1 = std::exp(p.u);
        at.C2 = std::exp(p.v);
        const PowerBudget b = PowerAt(at, d.f);
        // An undefined budget counts as no power, the worst value here, so the search moves away
        // from it.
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
    // From 0.80 to 0.84 of the available power, for example, is a gain of 0.21 dB. The fallback
    // above keeps the ratio at 1 or more.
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

Design RetunedTo(const Design& d, IdealRoot root) {
    Design tuned = d;
    const LossyRoots roots = LossyMatchesOf(d);
    const LossyRoot& r = root == IdealRoot::First ? roots.first : roots.second;
    if (r.realisable) {
        tuned.C1 = r.C1;
        tuned.C2 = r.C2;
    }
    return tuned;
}

StandardParts StandardPartsOf(const Design& d, ESeries series) {
    StandardParts s;
    s.rfc = NearestStandard(d.rfc, series);
    s.C = d.C == ZeroCReplacement ? StandardValue{.value = d.C} : NearestStandard(d.C, series);
    s.L = NearestStandard(d.L, series);
    // Copied before the early return, so a caller gets the original parts when one of them has no
    // standard value.
    s.design = d;
    s.allFound = s.rfc.found() && s.C.found() && s.L.found();
    if (!s.allFound) {
        return s;
    }
    s.design.rfc = s.rfc.value;
    s.design.C = s.C.value;
    s.design.L = s.L.value;
    // Solved on the replaced parts, so the trimmers make up for the shift that rounding rfc, C and
    // L causes.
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
    // The ideal values stay 0 without an ideal match, so a positive one marks that there is a
    // setting to evaluate.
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
        // A default budget would count as defined, with all its figures at 0.
        a.budget.undefined = ResponseUndefined::Other;
    }
    return a;
}

} // namespace tarvosel
