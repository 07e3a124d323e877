#pragma once

// The lossy match solved apart from the product, for the tests and the fuzzer: the textbook
// network in long double, Newton's method in two real unknowns on ZL = Zs* from many starts for
// every real root, and the ideal first root followed in small steps of the losses. The trimmers
// are u (1/Q - j) with u = 1/(omega C) of either sign, and u2 = tan(theta), so that a root may
// run through C2 open or shorted and on. No test framework here.

#include "calc/circuit.h"
#include "calc/lossy.h"
#include "calc/response.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace tarvosel::testing {

struct ReferenceRoot {
    long double u1 = 0, u2 = 0; // ohm
    double C1 = 0, C2 = 0;      // pF
    bool realisable() const { return u1 > 0 && u2 > 0; }
};

struct ReferenceSolution {
    bool defined = false;
    std::vector<ReferenceRoot> roots; // every real root at the design's losses, larger u1 first
    bool continued = false;           // the ideal first root followed to t = 1 without meeting
    ReferenceRoot first;              // where it ended, when continued
    long double closest = 1;          // the least relative distance of the two on the way
};

class ReferenceNetwork {
public:
    using Real = long double;
    using Complex = std::complex<Real>;

    explicit ReferenceNetwork(const Design& d)
        : d_(d)
        , w_(2 * Real(Pi) * d.f * 1e6L) {
        zs_ = Complex(d.q1.RL, d.q1.XL);
        if (d.q1.model == Q1Model::Parallel) {
            zs_ = Par(Complex(d.q1.RL), Cap(d.q1.CL, 0, 1)) + Ind(d.q1.Ls, 0, 0, 1);
        }
        scale_ = std::abs(zs_);
    }

    Real scale() const { return scale_; }

    // ZL - Zs* at u1, u2 with every 1/Q times t.
    Complex mismatch(Real u1, Real u2, Real t) const {
        const PartQ& q = d_.losses;
        const Complex load =
            Par(Cap(d_.C, q.C, t), Complex(d_.Rin, d_.Xin)) + Ind(d_.L, q.L, d_.srf.L, t);
        const Complex lpar = Ind(d_.Lpar, q.Lpar, 0, t);
        const Complex b = Par(Trimmer(u2, q.C2, t) + lpar, load);
        const Complex zl = Par(Ind(d_.rfc, q.rfc, d_.srf.rfc, t), b + Trimmer(u1, q.C1, t) + lpar);
        return zl - std::conj(zs_);
    }

    // Newton from (u1, theta), u2 = tan(theta); true with the root there.
    bool solve(Real& u1, Real& theta, Real t) const {
        auto f = [&](Real a, Real th) { return mismatch(a, std::tan(th), t) / scale_; };
        for (int i = 0; i < 80; ++i) {
            const Complex g = f(u1, theta);
            if (!std::isfinite(g.real()) || !std::isfinite(g.imag())) {
                return false;
            }
            if (std::abs(g) < 1e-17L) {
                return true;
            }
            const Real h1 = 1e-8L * (std::fabs(u1) + scale_), h2 = 1e-8L;
            const Complex ga = (f(u1 + h1, theta) - f(u1 - h1, theta)) / (2 * h1);
            const Complex gb = (f(u1, theta + h2) - f(u1, theta - h2)) / (2 * h2);
            const Real det = ga.real() * gb.imag() - gb.real() * ga.imag();
            if (det == 0 || !std::isfinite(det)) {
                return false;
            }
            Real da = (gb.real() * g.imag() - gb.imag() * g.real()) / det;
            Real db = (ga.imag() * g.real() - ga.real() * g.imag()) / det;
            // Damped: a step never beyond the scale of its unknown, and halved until |F| falls.
            const Real limitA = 0.5L * (std::fabs(u1) + scale_), limitB = 0.3L;
            Real k = std::min<Real>(
                {Real(1), limitA / (std::fabs(da) + 1e-300L), limitB / (std::fabs(db) + 1e-300L)});
            const Real now = std::abs(g);
            for (int halving = 0; halving < 40; ++halving, k /= 2) {
                const Real next = std::abs(f(u1 + k * da, theta + k * db));
                if (next < now || halving == 39) {
                    break;
                }
            }
            u1 += k * da;
            theta = std::remainder(theta + k * db, Real(Pi));
        }
        return std::abs(f(u1, theta)) < 1e-13L;
    }

    // Every real root at t from a grid of starts; the larger u1 first.
    std::vector<ReferenceRoot> roots(Real t, int starts) const {
        std::vector<ReferenceRoot> found;
        for (int i = 0; i < starts; ++i) {
            for (int j = 0; j < starts; ++j) {
                const Real magnitude =
                    std::pow(Real(10), -2 + 6 * Real(i / 2) / Real(starts / 2 - 1));
                Real u1 = (i % 2 == 0 ? 1 : -1) * magnitude * scale_;
                Real theta = -Real(Pi) / 2 + Real(Pi) * (j + 0.5L) / starts;
                if (!solve(u1, theta, t)) {
                    continue;
                }
                const ReferenceRoot r = rootAt(u1, theta);
                bool known = false;
                for (const ReferenceRoot& k : found) {
                    known |= Near(k, r);
                }
                if (!known) {
                    found.push_back(r);
                }
            }
        }
        std::sort(found.begin(), found.end(),
                  [](const ReferenceRoot& a, const ReferenceRoot& b) { return a.u1 > b.u1; });
        return found;
    }

    ReferenceRoot rootAt(Real u1, Real theta) const {
        const Real u2 = std::tan(theta);
        return {u1, u2, double(1e12L / (w_ * u1)), double(1e12L / (w_ * u2))};
    }

    // Newton from trimmers found elsewhere, at the design's losses: where it settles.
    bool polish(double C1, double C2, ReferenceRoot& root) const {
        Real u1 = 1e12L / (w_ * C1), theta = std::atan(1e12L / (w_ * C2));
        if (!solve(u1, theta, 1)) {
            return false;
        }
        root = rootAt(u1, theta);
        return true;
    }

    static bool Near(const ReferenceRoot& a, const ReferenceRoot& b) {
        return std::fabs(a.u1 - b.u1) <= 1e-7L * (std::fabs(a.u1) + std::fabs(b.u1)) &&
               std::fabs(std::atan(a.u2) - std::atan(b.u2)) <= 1e-7L;
    }

private:
    static Complex Par(Complex a, Complex b) { return a * b / (a + b); }
    Complex Ind(double nH, double q, double srf, Real t) const {
        const Real x = w_ * nH * 1e-9L;
        Complex z(q == 0 ? 0 : t * std::fabs(x) / q, x);
        if (srf != 0) {
            const Real ws = 2 * Real(Pi) * srf * 1e6L;
            const Real c = 1 / (ws * ws * nH * 1e-9L);
            z = Par(z, Complex(0, -1 / (w_ * c)));
        }
        return z;
    }
    Complex Cap(double pF, double q, Real t) const {
        const Real x = -1 / (w_ * pF * 1e-12L);
        return {q == 0 ? 0 : t * std::fabs(x) / q, x};
    }
    Complex Trimmer(Real u, double q, Real t) const { return {q == 0 ? 0 : t * u / q, -u}; }

    const Design& d_;
    Real w_;
    Complex zs_;
    Real scale_ = 1;
};

// The roots at the design's losses, and the ideal first root (the larger u1 of the two at
// t = 0) followed to t = 1 beside the other, in steps that halve where Newton fails or where
// a step would take a root to its neighbour's side.
inline ReferenceSolution SolveReference(const Design& d, int starts = 8) {
    using Real = ReferenceNetwork::Real;
    ReferenceSolution s;
    const ReferenceNetwork net(d);
    if (!(net.scale() > 0) || !(d.f > 0)) {
        return s;
    }
    s.defined = true;
    s.roots = net.roots(1, starts);
    const std::vector<ReferenceRoot> ideal = net.roots(0, starts);
    if (ideal.size() != 2) {
        return s;
    }
    Real a1 = ideal[0].u1, b1 = std::atan(ideal[0].u2);
    Real a2 = ideal[1].u1, b2 = std::atan(ideal[1].u2);
    Real t = 0, dt = 1.0L / 64;
    while (t < 1) {
        const Real next = std::min<Real>(1, t + dt);
        Real p1 = a1, q1 = b1, p2 = a2, q2 = b2;
        const bool ok = net.solve(p1, q1, next) && net.solve(p2, q2, next) &&
                        !ReferenceNetwork::Near(net.rootAt(p1, q1), net.rootAt(p2, q2)) &&
                        (p1 - p2) * (a1 - a2) > 0;
        if (ok) {
            a1 = p1, b1 = q1, a2 = p2, b2 = q2;
            t = next;
            s.closest = std::min<Real>(s.closest, std::fabs(a1 - a2) /
                                                      (std::fabs(a1) + std::fabs(a2) + 1e-300L));
            dt = std::min<Real>(2 * dt, 1.0L / 64);
            continue;
        }
        dt /= 2;
        if (dt < 1e-6L) {
            return s;
        }
    }
    s.continued = true;
    s.first = net.rootAt(a1, b1);
    // The starts may miss a root the path reaches.
    for (const ReferenceRoot& r : {s.first, net.rootAt(a2, b2)}) {
        if (std::none_of(s.roots.begin(), s.roots.end(),
                         [&](const ReferenceRoot& k) { return ReferenceNetwork::Near(k, r); })) {
            s.roots.push_back(r);
        }
    }
    std::sort(s.roots.begin(), s.roots.end(),
              [](const ReferenceRoot& a, const ReferenceRoot& b) { return a.u1 > b.u1; });
    return s;
}

// A product's root and a reference's one are the same trimmers, to 1e-7 of each.
inline bool SameTrimmers(const LossyRoot& r, const ReferenceRoot& k) {
    return std::fabs(r.C1 - k.C1) <= 1e-7 * std::fabs(k.C1) &&
           std::fabs(r.C2 - k.C2) <= 1e-7 * std::fabs(k.C2);
}

// Where the product's lossy match and the reference part: each realisable root of the product
// is a root of the textbook network (Newton from it stays there), every realisable root the
// reference finds is one of the product's, and the class is what they say; empty where they
// agree. Designs too near an edge for either to decide (a root at an open or a short, two roots
// about to meet) are not compared, compared false.
inline std::string ReferenceDisagreement(const Design& d, const LossyMatch& m,
                                         const ReferenceSolution& ref, bool& compared) {
    compared = false;
    std::vector<ReferenceRoot> realisable;
    for (const ReferenceRoot& r : ref.roots) {
        const long double s = std::fabs(r.u1) + std::fabs(r.u2);
        if (std::fabs(r.u1) < 1e-6L * s || std::fabs(r.u2) < 1e-6L * s || std::fabs(r.u2) > 1e9L) {
            return {};
        }
        if (r.realisable()) {
            realisable.push_back(r);
        }
    }
    if (!ref.defined || ref.closest < 1e-4L || m.roots.doubleRoot ||
        std::fabs(m.roots.discriminant) < 1e-6 || m.outcome == LossyMatchOutcome::Undefined) {
        return {};
    }
    compared = true;
    const ReferenceNetwork net(d);
    std::vector<const LossyRoot*> product;
    for (const LossyRoot* r : {&m.roots.first, &m.roots.second}) {
        if (!r->realisable) {
            continue;
        }
        product.push_back(r);
        ReferenceRoot polished;
        if (!net.polish(r->C1, r->C2, polished) || !SameTrimmers(*r, polished)) {
            return "a root that is none: " + std::to_string(r->C1) + ", " + std::to_string(r->C2);
        }
    }
    for (const ReferenceRoot& k : realisable) {
        if (std::none_of(product.begin(), product.end(),
                         [&](const LossyRoot* r) { return SameTrimmers(*r, k); })) {
            return "a root missed: " + std::to_string(k.C1) + ", " + std::to_string(k.C2);
        }
    }
    if (product.empty() != (m.outcome == LossyMatchOutcome::NoExactMatch)) {
        return "no exact match where a root is, or the reverse";
    }
    // Where the reference followed the ideal first root all the way, the class is its verdict.
    if (!product.empty() && ref.continued) {
        const bool converged = ref.first.realisable();
        if ((m.outcome == LossyMatchOutcome::Converged) != converged) {
            return converged ? "the first root continues" : "the first root does not continue";
        }
        if (converged && !SameTrimmers(m.roots.first, ref.first)) {
            return "the continued first root elsewhere";
        }
        if (converged && (m.C1 != m.roots.first.C1 || m.C2 != m.roots.first.C2)) {
            return "the outcome's trimmers not the first root's";
        }
    }
    return {};
}

} // namespace tarvosel::testing
