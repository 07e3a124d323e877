#include "calc/tuning.h"

#include "calc/circuit.h"
#include "calc/response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace tarvosel {
namespace {

using Complex = std::complex<double>;

constexpr int NewtonLimit = 30;
constexpr double NewtonTolerance = 1e-12;
constexpr double DerivativeStep = 1e-7; // relative

// ZL at f with the trimmers at (C1, C2); not finite where the response has no value.
Complex LoadAt(Design d, double C1, double C2) {
    d.C1 = C1;
    d.C2 = C2;
    const Reflection r = ResponseAt(d, d.f);
    if (!r.defined()) {
        return {std::nan(""), std::nan("")};
    }
    return {r.ZL.R, r.ZL.X};
}

// Newton's method in log C1, log C2, which keeps both positive; false where it does not settle.
bool Polish(const Design& d, Complex target, TrimmerSetting& s) {
    const double scale = std::abs(target);
    for (int i = 0; i < NewtonLimit; ++i) {
        const Complex z = LoadAt(d, s.C1, s.C2);
        const Complex miss = z - target;
        if (!std::isfinite(miss.real()) || !std::isfinite(miss.imag())) {
            return false;
        }
        if (std::abs(miss) <= NewtonTolerance * scale) {
            return true;
        }
        const Complex d1 = (LoadAt(d, s.C1 * (1 + DerivativeStep), s.C2) - z) / DerivativeStep;
        const Complex d2 = (LoadAt(d, s.C1, s.C2 * (1 + DerivativeStep)) - z) / DerivativeStep;
        // [Re d1 Re d2; Im d1 Im d2] [u; v] = -[Re miss; Im miss]
        const double det = d1.real() * d2.imag() - d2.real() * d1.imag();
        if (!(std::fabs(det) > 0) || !std::isfinite(det)) {
            return false;
        }
        double u = -(miss.real() * d2.imag() - d2.real() * miss.imag()) / det;
        double v = -(d1.real() * miss.imag() - miss.real() * d1.imag()) / det;
        // A step of at most a factor e in either trimmer.
        const double largest = std::max(std::fabs(u), std::fabs(v));
        if (largest > 1) {
            u /= largest;
            v /= largest;
        }
        s.C1 *= std::exp(u);
        s.C2 *= std::exp(v);
    }
    return std::abs(LoadAt(d, s.C1, s.C2) - target) <= NewtonTolerance * scale;
}

bool Exact(const Design& d) {
    const PartQ& q = d.losses;
    return q.rfc == 0 && q.L == 0 && q.C == 0 && q.C1 == 0 && q.C2 == 0 && q.Lpar == 0 &&
           !d.q1Output && !d.q2Input;
}

} // namespace

Impedance ImpedanceOfGamma(double gammaRe, double gammaIm, Impedance reference) {
    const Complex g(gammaRe, gammaIm), r(reference.R, reference.X);
    const Complex z = (std::conj(r) + g * r) / (1.0 - g);
    return {z.real(), z.imag()};
}

std::vector<TrimmerSetting> TrimmersPresentingToQ1(const Design& design, Impedance target) {
    std::vector<TrimmerSetting> found;
    if (!(target.R > 0) || !std::isfinite(target.R) || !std::isfinite(target.X) ||
        !(design.f > 0)) {
        return found;
    }
    // The ideal arms: ZL = Zrfc || (jX1 + (jX2 || Zload)), X1 and X2 each a trimmer with Lpar.
    const double omega = Omega(design.f);
    const double xLpar = IndReactance(design.Lpar, design.f);
    const Complex zRfc(0, IndReactance(design.rfc, design.f));
    // The load without its losses or files: the closed form only starts what Polish finishes.
    const Impedance load = LoadImpedance(design.C, design.L, design.Rin, design.Xin, design.f);
    const Complex yLoad = 1.0 / Complex(load.R, load.X);
    const Complex zt(target.R, target.X);
    const Complex yArm = 1.0 / zt - 1.0 / zRfc;
    const Complex zArm = 1.0 / yArm;
    const double g = yLoad.real(), b = yLoad.imag();
    if (!(zArm.real() > 0) || !(g > 0)) {
        return found;
    }
    const double s2 = g / zArm.real() - g * g;
    if (!(s2 >= 0)) {
        return found;
    }
    for (const double s : {std::sqrt(s2), -std::sqrt(s2)}) {
        const double b2 = s - b;                // the C2 arm's susceptance
        const double xb = -s * zArm.real() / g; // Im of node B's impedance
        const double xc2 = -1 / b2 - xLpar;
        const double xc1 = zArm.imag() - xb - xLpar;
        TrimmerSetting t{-1e6 / (omega * xc1), -1e6 / (omega * xc2)};
        if (!(t.C1 > 0) || !(t.C2 > 0) || !std::isfinite(t.C1) || !std::isfinite(t.C2)) {
            continue;
        }
        if (!Exact(design) && !Polish(design, zt, t)) {
            continue;
        }
        if (std::none_of(found.begin(), found.end(), [&](const TrimmerSetting& o) {
                return std::fabs(o.C1 - t.C1) <= 1e-9 * t.C1 &&
                       std::fabs(o.C2 - t.C2) <= 1e-9 * t.C2;
            })) {
            found.push_back(t);
        }
    }
    const auto distance = [&](const TrimmerSetting& t) {
        const double a = std::log(t.C1 / design.C1), c = std::log(t.C2 / design.C2);
        return std::isfinite(a + c) ? a * a + c * c : 0.0;
    };
    std::sort(found.begin(), found.end(), [&](const TrimmerSetting& x, const TrimmerSetting& y) {
        return distance(x) < distance(y);
    });
    return found;
}

} // namespace tarvosel
