/*
 * Turns a computed chain record into the Italian texts and the curves that the stability panel
 * shows. StabilityViewOf solves no circles or cures itself: it words the record's circles, check,
 * travel region, cures and resistor in force, then turns the circle and reflections of the chosen
 * plane into points for the chart. The helpers before it word a complex number, a resistor's
 * effect and a circle.
 */
#include "ui/stabilitytexts.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tarvosel {

using namespace Qt::StringLiterals;

namespace {

QString Six(double v) {
    return QString::fromStdString(SixDigits(v));
}

QString GammaText(Complex g) {
    // signbit also catches a negative zero. The sign is written here and the magnitude after it,
    // so −0.2 becomes " − j" followed by 0.2.
    return Six(g.real()) + (std::signbit(g.imag()) ? u" − j"_s : u" + j"_s) +
           Six(std::fabs(g.imag()));
}

QString TrimmersText(const StabilizerValue& value, const std::optional<RematchedChain>& chain,
                     bool holdsResistor) {
    if (!value.found) {
        return QString::fromStdString(value.message);
    }
    QString text = Six(value.ohm) + u" Ω"_s;
    // Must be tested before the plain missing chain, which would otherwise give the wrong reason
    // for a device that already has a resistor.
    if (!chain && holdsResistor) {
        return text + u" (GT della catena a f non calcolato: il dispositivo ha già un resistore)"_s;
    }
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
    // When |S|² equals |Δ|² the radius has no finite value and the circle has become a straight
    // line, so centre and radius are not read.
    if (!c.finite) {
        return u"una retta (|S|² = |Δ|²)"_s;
    }
    return u"centro "_s + GammaText(c.center) + u", raggio "_s + Six(c.radius) +
           (c.stableInside ? u", stabile dentro"_s : u", stabile fuori"_s);
}

StabilityView StabilityViewOf(const ChainRecord& r, StabilityPlane plane) {
    StabilityView view;
    if (!r.stability) {
        return view;
    }
    view.shown = true;
    const Design& d = r.design;
    const ChainInputs& in = r.inputs;

    for (std::size_t k = 0; k < 2; ++k) {
        if (const std::optional<StabilityCircles>& c = r.circles[k]) {
            view.circles << (k == 0 ? u"Q1"_s : u"Q2"_s) + u" a "_s + Six(d.f) +
                                u" MHz, cerchio di sorgente (piano di Γs, |Γout| = 1): "_s +
                                CircleText(c->source) +
                                u"; cerchio di carico (piano di ΓL, |Γin| = 1): "_s +
                                CircleText(c->load) + u"."_s;
        }
    }
    view.check = QString::fromStdString(ChainCheckVerdict(r.check));

    if (const std::optional<TravelRegion>& region = r.region) {
        // The flags are 0 for an unstable setting, so this counts those, to be set against the
        // size of the grid below.
        const auto unstable = std::count(region->stable.begin(), region->stable.end(), 0);
        view.travel =
            region->allStable
                ? u"Nella corsa di C1 e C2 la catena è stabile a ogni frequenza dei "
                  u"file (griglia di %1 × %1)."_s.arg(TravelGridSide)
                : u"Nella corsa di C1 e C2 la catena non è stabile a ogni frequenza "
                  u"dei file in %1 regolazioni su %2 (griglia di %3 × %3)."_s.arg(unstable)
                      .arg(region->stable.size())
                      .arg(TravelGridSide);
        // Three answers in one optional: empty when no setting reaches 20 dB, true when all that
        // do are stable, false when some are not. This line tests presence, the dereference below
        // the value.
        if (!region->twentyDbInside) {
            view.travel += u" Nessuna regolazione della corsa dà 20 dB a f."_s;
        } else {
            view.travel += *region->twentyDbInside
                               ? u" Le regolazioni con perdita di ritorno ≥ 20 dB a f sono "
                                 u"tutte stabili."_s
                               : u" Non tutte le regolazioni con perdita di ritorno ≥ 20 dB a f "
                                 u"sono stabili."_s;
        }
        view.stableOnMap = r.stableOnMap;
    } else {
        view.travel = u"La stabilità sulla corsa vuole la corsa di C1 e di C2."_s;
    }

    for (const std::optional<ChainCure>& cure : r.cures) {
        if (!cure || !cure->cure.needed) {
            continue;
        }
        const QString name =
            cure->side == DeviceSide::Q1Output ? u"Q1, all'uscita"_s : u"Q2, all'ingresso"_s;
        for (const auto& [kind, value, words] :
             {std::tuple{StabilizerKind::Series, &cure->cure.series, u"in serie"_s},
              std::tuple{StabilizerKind::Shunt, &cure->cure.shunt, u"in parallelo"_s}}) {
            // Only a value that was found gets a button, while the text below covers both, with
            // the message for one not found. name.left(2) cuts "Q1, all'uscita" down to "Q1".
            if (value->found) {
                view.proposals.emplace_back(Stabilizer{cure->side, kind, value->ohm},
                                            u"Applica "_s + name.left(2) + u", "_s + words +
                                                u" "_s + Six(value->ohm) + u" Ω"_s);
            }
        }
        // The series value is a lower bound and the shunt value an upper one.
        view.cure << name + u": in serie almeno "_s +
                         TrimmersText(cure->cure.series, cure->series, cure->holdsResistor) +
                         u"; in parallelo al più "_s +
                         TrimmersText(cure->cure.shunt, cure->shunt, cure->holdsResistor) + u"."_s;
    }

    if (in.stabilizer) {
        view.inForce =
            u"Nella rete: "_s +
            (in.stabilizer->side == DeviceSide::Q1Output ? u"Q1, all'uscita, "_s
                                                         : u"Q2, all'ingresso, "_s) +
            (in.stabilizer->kind == StabilizerKind::Series ? u"in serie "_s : u"in parallelo "_s) +
            Six(in.stabilizer->ohm) + u" Ω, C1 e C2 di nuovo adattati; "_s;
        // The cure of the device that holds the resistor: needing none is read as μ ≥ 1 over its
        // whole file.
        const std::optional<ChainCure>& built =
            r.cures[in.stabilizer->side == DeviceSide::Q1Output ? 0 : 1];
        view.inForce += built && !built->cure.needed ? u"μ ≥ 1 a ogni frequenza del file."_s
                                                     : u"μ < 1 in qualche punto del file."_s;
    }

    const bool q1Plane = plane == StabilityPlane::Q1Load;
    const std::optional<StabilityCircles>& planeCircles = r.circles[q1Plane ? 0 : 1];
    view.planeCaption = q1Plane ? u"piano di Q1 (il suo carico), normalizzato a 50 Ω"_s
                                : u"piano di Q2 (la sua sorgente), normalizzato a 50 Ω"_s;
    if (planeCircles) {
        // The plane is Q1's load or Q2's source, so the circle and the index above must be chosen
        // together.
        const StabilityCircle& c = q1Plane ? planeCircles->load : planeCircles->source;
        if (c.finite) {
            // Steps of π/36, 5 degrees, make 73 points; the last, at 360 degrees, repeats the
            // first and closes the outline. With centre 0 and radius 1, k = 18 gives (0, 1). A
            // straight line leaves the circle empty.
            for (int k = 0; k <= 72; ++k) {
                const Complex p = c.center + std::polar(c.radius, k * Pi / 36);
                view.circle.emplace_back(p.real(), p.imag());
            }
        }
    }
    for (const ChainReflections& p : r.presented) {
        // Taken in the same plane as the circle, since the two are drawn on one chart.
        const Complex g = q1Plane ? p.q1LoadGamma : p.q2SourceGamma;
        view.presented.emplace_back(g.real(), g.imag());
    }
    return view;
}

} // namespace tarvosel
