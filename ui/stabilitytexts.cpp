#include "ui/stabilitytexts.h"

#include "touchstone/device.h"
#include "touchstone/transistors.h"
#include "touchstone/twoport.h"

#include <cmath>
#include <limits>

namespace tarvosel {

using namespace Qt::StringLiterals;

namespace {

constexpr int RegionSide = 21;
constexpr int BandPoints = 201;

QString Six(double v) {
    return QString::fromStdString(SixDigits(v));
}

QString GammaText(Complex g) {
    return Six(g.real()) + (std::signbit(g.imag()) ? u" − j"_s : u" + j"_s) +
           Six(std::fabs(g.imag()));
}

const NetworkData* TwoPort(const NetworkData* data) {
    return data && data->ports == 2 ? data : nullptr;
}

// S at f against 50 Ω.
std::optional<TwoPortS> SAt50(const NetworkData& data, double fMHz) {
    const InterpolationOutcome s = SAt(data, fMHz * 1e6);
    if (!s.ok) {
        return std::nullopt;
    }
    const double r = data.referenceOhm;
    return r == 50 ? s.s : Renormalise(s.s, r, r, 50);
}

QString TrimmersText(const StabilizerValue& value, const std::optional<RematchedChain>& chain) {
    if (!value.found) {
        return QString::fromStdString(value.message);
    }
    QString text = Six(value.ohm) + u" Ω"_s;
    if (!chain) {
        return text + u" (GT della catena a f non calcolato: servono i due file a due porte e "
                      u"un adattamento)"_s;
    }
    text += u" (GT della catena a f "_s + Six(chain->gainDb) + u" dB"_s;
    if (chain->nfDb) {
        text += u", cifra di rumore della catena "_s + Six(*chain->nfDb) + u" dB"_s;
    }
    return text + u", C1 e C2 di nuovo adattati)"_s;
}

} // namespace

QString CircleText(const StabilityCircle& c) {
    if (!c.finite) {
        return u"una retta (|S|² = |Δ|²)"_s;
    }
    return u"centro "_s + GammaText(c.center) + u", raggio "_s + Six(c.radius) +
           (c.stableInside ? u", stabile dentro"_s : u", stabile fuori"_s);
}

StabilityView StabilityViewOf(const Design& d, const ChainInputs& in, StabilityPlane plane,
                              double fLow, double fHigh, const std::vector<double>& c1Pf,
                              const std::vector<double>& c2Pf,
                              const std::array<std::optional<Travel>, 2>& travel) {
    StabilityView view;
    const NetworkData* q1 = TwoPort(in.q1.get());
    const NetworkData* q2 = TwoPort(in.q2.get());
    if (!q1 && !q2) {
        return view;
    }
    view.shown = true;
    const ChainSetup setup = ChainSetupOf(d, q1, in.gammaSource, q2, in.gammaLoad);

    std::array<std::optional<StabilityCircles>, 2> circles;
    for (std::size_t k = 0; k < 2; ++k) {
        const NetworkData* data = k == 0 ? q1 : q2;
        if (const std::optional<TwoPortS> s = data ? SAt50(*data, d.f) : std::nullopt) {
            circles[k] = StabilityCirclesOf(*s);
            view.circles << (k == 0 ? u"Q1"_s : u"Q2"_s) + u" a "_s + Six(d.f) +
                                u" MHz, cerchio di sorgente (piano di Γs, |Γout| = 1): "_s +
                                CircleText(circles[k]->source) +
                                u"; cerchio di carico (piano di ΓL, |Γin| = 1): "_s +
                                CircleText(circles[k]->load) + u"."_s;
        }
    }
    view.check = QString::fromStdString(ChainCheckVerdict(CheckChain(setup, d.C1, d.C2)));

    if (travel[0] && travel[1]) {
        const TravelRegion region = StableRegion(setup, travel[0]->min, travel[0]->max,
                                                 travel[1]->min, travel[1]->max, RegionSide, 0);
        const auto unstable = std::count(region.stable.begin(), region.stable.end(), 0);
        view.travel =
            region.allStable
                ? u"Nella corsa di C1 e C2 la catena è stabile a ogni frequenza dei "
                  u"file (griglia di %1 × %1)."_s.arg(RegionSide)
                : u"Nella corsa di C1 e C2 la catena non è stabile a ogni frequenza "
                  u"dei file in %1 regolazioni su %2 (griglia di %3 × %3)."_s.arg(unstable)
                      .arg(region.stable.size())
                      .arg(RegionSide);
        if (!region.twentyDbInside) {
            view.travel += u" Nessuna regolazione della corsa dà 20 dB a f."_s;
        } else {
            view.travel += *region.twentyDbInside
                               ? u" Le regolazioni con perdita di ritorno ≥ 20 dB a f sono "
                                 u"tutte stabili."_s
                               : u" Non tutte le regolazioni con perdita di ritorno ≥ 20 dB a f "
                                 u"sono stabili."_s;
        }
        const std::vector<char> flags = StableOnGrid(setup, c1Pf, c2Pf, 0);
        view.stableOnMap.reserve(flags.size());
        for (std::size_t i = 0; i < flags.size(); ++i) {
            const double c1 = c1Pf[i % c1Pf.size()], c2 = c2Pf[i / c1Pf.size()];
            const bool inside = c1 >= travel[0]->min && c1 <= travel[0]->max &&
                                c2 >= travel[1]->min && c2 <= travel[1]->max;
            view.stableOnMap.push_back(inside ? double(flags[i])
                                              : std::numeric_limits<double>::quiet_NaN());
        }
    } else {
        view.travel = u"La stabilità sulla corsa vuole la corsa di C1 e di C2."_s;
    }

    for (const auto& [data, side, name] :
         {std::tuple{q1, DeviceSide::Q1Output, u"Q1, all'uscita"_s},
          std::tuple{q2, DeviceSide::Q2Input, u"Q2, all'ingresso"_s}}) {
        if (!data) {
            continue;
        }
        const DeviceCure cure = CureOf(*data, side);
        if (!cure.needed) {
            continue;
        }
        const auto chain = [&](StabilizerKind kind, const StabilizerValue& value) {
            if (!value.found || !q1 || !q2) {
                return std::optional<RematchedChain>();
            }
            const NetworkData with = Stabilized(*data, {side, kind, value.ohm});
            const bool first = side == DeviceSide::Q1Output;
            return RematchedChainAt(first ? with : *q1, in.q1Source, first ? *q2 : with, in.q2Load,
                                    d, d.f);
        };
        for (const auto& [kind, value, words] :
             {std::tuple{StabilizerKind::Series, &cure.series, u"in serie"_s},
              std::tuple{StabilizerKind::Shunt, &cure.shunt, u"in parallelo"_s}}) {
            if (value->found) {
                view.proposals.emplace_back(Stabilizer{side, kind, value->ohm},
                                            u"Applica "_s + name.left(2) + u", "_s + words +
                                                u" "_s + Six(value->ohm) + u" Ω"_s);
            }
        }
        view.cure << name + u": in serie almeno "_s +
                         TrimmersText(cure.series, chain(StabilizerKind::Series, cure.series)) +
                         u"; in parallelo al più "_s +
                         TrimmersText(cure.shunt, chain(StabilizerKind::Shunt, cure.shunt)) +
                         u"."_s;
    }

    if (in.stabilizer) {
        view.inForce =
            u"Nella rete: "_s +
            (in.stabilizer->side == DeviceSide::Q1Output ? u"Q1, all'uscita, "_s
                                                         : u"Q2, all'ingresso, "_s) +
            (in.stabilizer->kind == StabilizerKind::Series ? u"in serie "_s : u"in parallelo "_s) +
            Six(in.stabilizer->ohm) + u" Ω, C1 e C2 di nuovo adattati; "_s;
        const bool first = in.stabilizer->side == DeviceSide::Q1Output;
        const NetworkData* built = first ? q1 : q2;
        view.inForce += built && !CureOf(*built, in.stabilizer->side).needed
                            ? u"μ ≥ 1 a ogni frequenza del file."_s
                            : u"μ < 1 in qualche punto del file."_s;
    }

    const bool q1Plane = plane == StabilityPlane::Q1Load;
    const std::optional<StabilityCircles>& planeCircles = circles[q1Plane ? 0 : 1];
    view.planeCaption = q1Plane ? u"piano di Q1 (il suo carico), normalizzato a 50 Ω"_s
                                : u"piano di Q2 (la sua sorgente), normalizzato a 50 Ω"_s;
    if (planeCircles) {
        const StabilityCircle& c = q1Plane ? planeCircles->load : planeCircles->source;
        if (c.finite) {
            for (int k = 0; k <= 72; ++k) {
                const Complex p = c.center + std::polar(c.radius, k * Pi / 36);
                view.circle.emplace_back(p.real(), p.imag());
            }
        }
    }
    for (int i = 0; i < BandPoints; ++i) {
        const double f = i == BandPoints - 1 ? fHigh : fLow + (fHigh - fLow) * i / (BandPoints - 1);
        const ChainReflections r = ChainReflectionsAt(setup, d.C1, d.C2, f);
        if (r.ok) {
            const Complex g = q1Plane ? r.q1LoadGamma : r.q2SourceGamma;
            view.presented.emplace_back(g.real(), g.imag());
        }
    }
    return view;
}

} // namespace tarvosel
