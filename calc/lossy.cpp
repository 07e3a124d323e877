#include "calc/lossy.h"

#include "calc/circuit.h"
#include "calc/network.h"
#include "calc/response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>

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
    const Impedance rfc = at.lossyInd(d.rfc, q.rfc), c1 = at.lossyCap(d.C1, q.C1),
                    c2 = at.lossyCap(d.C2, q.C2), lpar = at.lossyInd(d.Lpar, q.Lpar),
                    l = at.lossyInd(d.L, q.L), c = at.lossyCap(d.C, q.C);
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
    b.delivered = 1 - (r.gammaRe * r.gammaRe + r.gammaIm * r.gammaIm);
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

} // namespace tarvosel
