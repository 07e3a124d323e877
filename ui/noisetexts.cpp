/*
 * Turns noise results into the Italian sentences the interface shows. NoiseViewOf builds a view in
 * stages: a failed record gives only a message, a good one gives the lists of choices and matches,
 * then the figures at f for the selected choice, then its noise budget. DeviceNoiseText describes
 * the noise data of a single device's file in the same style. Both draw on the small formatters
 * above them, which settle units and rounding in one place.
 */
#include "ui/noisetexts.h"

#include "calc/lossy.h"
#include "touchstone/interstage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

namespace tarvosel {

using namespace Qt::StringLiterals;

namespace {

QString Six(double v) {
    return QString::fromStdString(SixDigits(v));
}

// A share as the panel's other numbers, six significant digits, but never with an exponent:
// a tiny share reads as the small number it is.
QString Percent(double v) {
    const std::string general = SixDigits(v);
    // A text without an exponent can be used as it is. The finite test keeps infinities and NaN
    // away from the logarithm below.
    if (general.find('e') == std::string::npos || !std::isfinite(v)) {
        return QString::fromStdString(general);
    }
    // Beyond a millionth of a millionth a share is nothing the designer acts on.
    const int decimals = std::min(12, std::max(0, 5 - int(std::floor(std::log10(std::fabs(v))))));
    // For 0.0000123456 the floor of the logarithm is -5, giving 10 decimals and all six digits. A
    // share of 3e-9 would need 14 decimals and gets 12; from a million up the count is held at
    // zero.
    char buffer[64];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    std::string fixed(buffer, r.ptr);
    // Zeros are cut only where there is a decimal point, so 2000000 keeps its own, while
    // 0.000000003000 becomes 0.000000003.
    if (fixed.find('.') != std::string::npos) {
        fixed.erase(fixed.find_last_not_of('0') + 1);
        if (fixed.back() == '.') {
            fixed.pop_back();
        }
    }
    // A negative share too small for 12 decimals, such as -1e-14, has been trimmed to -0 by now
    // and is shown as 0.
    return QString::fromStdString(fixed == "-0" ? "0" : fixed);
}

QString Ohm(Complex z) {
    return QString::fromStdString(ImpedanceText(z)) + u" Ω"_s;
}

QString FigureText(double factor) {
    return Six(NoiseFigureDb(factor)) + u" dB"_s;
}

QString Polar(Complex c) {
    return Six(std::abs(c)) + u"∠"_s + Six(std::arg(c) * 180 / Pi) + u"°"_s;
}

// At one of the file's noise rows NFmin as the file wrote it.
QString Parameters(const NoiseParameters& p, const std::optional<NoisePoint>& row) {
    const QString nfMin = row ? QString::fromStdString(FileDigits(row->nfMinDb)) : Six(p.nfMinDb);
    return u"NFmin = "_s + nfMin + u" dB, Zopt = "_s + Ohm(p.zOpt) + u", Rn = "_s + Six(p.rn) +
           u" Ω"_s;
}

// A Q of exactly zero marks a part counted as lossless; a single non-zero Q is enough to select
// the sentences about losses.
bool Lossless(const PartQ& q) {
    return q.rfc == 0 && q.L == 0 && q.C == 0 && q.C1 == 0 && q.C2 == 0 && q.Lpar == 0;
}

// The order must be that of partPercent and lostPercent, which are read with the same index. A
// larger LossyPartCount without a new name here would leave a null pointer at the end.
constexpr std::array<const char16_t*, LossyPartCount> PartNames{u"rfc", u"L",  u"C",
                                                                u"C1",  u"C2", u"Lpar"};

QString MatchLine(const NoiseMatch& m) {
    QString line = m.kind == NoiseMatchKind::Zopt ? u"Adattamento a Zopt: "_s
                                                  : u"Minimo della cifra di rumore: "_s;
    line += u"C1 = "_s + Six(m.C1) + u" pF, C2 = "_s + Six(m.C2) + u" pF; "_s;
    if (m.noise.ok) {
        line += (m.noise.withQ1 ? u"NF della catena = "_s : u"NF di rete e Q2 = "_s) +
                FigureText(m.noise.factor());
    }
    line += m.returnLossDefined ? u", perdita di ritorno = "_s + Six(m.returnLossDb) + u" dB"_s
                                : u", perdita di ritorno senza valore"_s;
    if (m.chainGainDb) {
        line += u", GT della catena = "_s + Six(*m.chainGainDb) + u" dB"_s;
    }
    return line + u"."_s;
}

} // namespace

NoiseView NoiseViewOf(const NoiseRecord& record, int chosen) {
    NoiseView v;
    if (!record.ok()) {
        v.message = QString::fromStdString(record.atF.message);
        return v;
    }
    v.shown = true;
    int zopt = 0;
    for (const NoiseChoice& c : record.choices) {
        // Each case adds one entry, so a position in v.choices is also the index into
        // record.choices; a new kind without a case here would shift the entries after it. Zopt
        // entries are numbered from 1 in the order they occur, and a count still at zero selects
        // the sentence about no match below.
        switch (c.kind) {
        case NoiseChoiceKind::Design:
            v.choices << u"il progetto (C1 = "_s + Six(c.design.C1) + u" pF, C2 = "_s +
                             Six(c.design.C2) + u" pF)"_s;
            break;
        case NoiseChoiceKind::Zopt:
            v.choices << u"l'adattamento a Zopt "_s + QString::number(++zopt);
            break;
        case NoiseChoiceKind::Minimum:
            v.choices << u"il minimo della cifra di rumore"_s;
            break;
        }
    }
    for (const NoiseMatch& m : record.matches.matches) {
        v.matches << MatchLine(m);
    }
    // The sentence about losses is taken from the first choice's design, whichever one is
    // selected, so record.choices must not be empty here.
    const Design& design = record.choices.front().design;
    if (zopt == 0) {
        v.matches << u"Nessuna coppia di compensatori positivi presenta Zopt a Q2."_s;
    }
    if (!record.matches.minimumFound) {
        v.matches << u"Nessun minimo della cifra di rumore a compensatori positivi."_s;
    } else {
        v.matches << (Lossless(design.losses)
                          ? u"Senza perdite nella rete il minimo è l'adattamento a Zopt: NF di "
                            u"rete e Q2 = NFmin di Q2."_s
                          : u"Con le perdite della rete il minimo non è l'adattamento a Zopt: le "
                            u"perdite aggiungono il loro rumore."_s);
    }

    // The caller's index can be -1 or out of date; what follows uses the clamped one.
    v.chosen = record.clamped(chosen);
    const NoiseChoice& c = record.choices[std::size_t(v.chosen)];
    const Design& d = c.design;
    const ChainNoise& n = c.atF;
    // A failure here concerns just the selected choice: the choices and matches already listed
    // stay and shown remains true, while atF holds the reason and the budget stays empty.
    if (!n.ok) {
        v.atF << QString::fromStdString(n.message);
        return v;
    }
    v.atF << u"Q2 a f = "_s + Six(d.f) + u" MHz: "_s + Parameters(n.q2, n.q2Row) + u"."_s;
    v.atF << u"La rete, alimentata dall'uscita di Q1 ("_s + Ohm(n.q1Output) +
                 u"), presenta a Q2 "_s + Ohm(n.through.q2Source) + u": NF di Q2 = "_s +
                 FigureText(n.through.fQ2) + u"."_s;
    // A passive network at T0 has a noise factor equal to its loss, so an available gain of 0.5
    // gives F = 2, about 3.01 dB.
    v.atF << (Lossless(d.losses)
                  ? u"La rete è senza perdite: il suo fattore di rumore è 1."_s
                  : u"La rete con perdite a T0 = 290 K: F = 1/GA = "_s + Six(n.through.fNetwork) +
                        u" ("_s + FigureText(n.through.fNetwork) + u")."_s);
    v.atF << u"NF di rete e Q2 dall'uscita di Q1 = "_s + FigureText(n.through.fNetworkQ2) + u"."_s;
    if (n.withQ1) {
        // gaQ1 is a power ratio, turned into decibels here: 100 reads as 20 dB.
        v.atF << u"Q1: "_s + Parameters(n.q1, n.q1Row) + u"; con la sua sorgente ("_s +
                     Ohm(n.q1Source) + u") NF = "_s + FigureText(n.fQ1) + u", GA = "_s +
                     Six(10 * std::log10(n.gaQ1)) + u" dB."_s;
        v.atF << u"NF della catena Q1 – rete – Q2 = "_s + FigureText(n.fChain) + u"."_s;
    } else {
        v.atF << u"Q1 non ha dati di rumore a f: la catena si ferma a rete e Q2."_s;
    }

    const NoiseBudget& b = c.budget;
    const PowerBudget& power = c.power;
    if (b.ok) {
        for (std::size_t k = 0; k < PartNames.size(); ++k) {
            QString line = QString::fromUtf16(PartNames[k]) + u": "_s + Percent(b.partPercent[k]) +
                           u" % di F − 1"_s;
            // The lost power may be undefined while the noise shares are good; the line then ends
            // after the share.
            if (power.defined()) {
                line += u", potenza persa "_s + Percent(power.lostPercent[k]) + u" %"_s;
            }
            v.budget << line;
        }
        if (n.withQ1) {
            v.budget << u"Q1: "_s + Percent(b.q1Percent) + u" % di F − 1"_s;
        }
        v.budget << u"Q2: "_s + Percent(b.q2Percent) + u" % di F − 1"_s;
    }
    return v;
}

QString DeviceNoiseText(const NetworkData& data, double fMHz, std::optional<Complex> zSource) {
    const NoiseParametersAt at = NoiseAt(data, fMHz * 1e6);
    // This test comes before at.ok so that a file without noise data gets its own sentence and not
    // the message from NoiseAt.
    if (data.noise.empty()) {
        return u"Nessun dato di rumore nel file."_s;
    }
    if (!at.ok) {
        return u"Rumore: "_s + QString::fromStdString(at.message);
    }
    // At one of the block's rows NFmin and Γopt read as the file wrote them.
    const QString gammaOpt = at.row ? QString::fromStdString(FileDigits(at.row->gammaOptMag) + "∠" +
                                                             FileDigits(at.row->gammaOptDeg) + "°")
                                    : Polar(at.gammaOpt);
    QString text = u"Rumore a f: "_s + Parameters(at.p, at.row) + u", Γopt = "_s + gammaOpt +
                   u" a "_s + Six(data.noiseReferenceOhm) + u" Ω."_s;
    // A noise figure needs an actual source impedance; without one the text ends with the optimum
    // and its reference resistance.
    if (zSource) {
        text += u" Con la sorgente che il progetto gli dà ("_s + Ohm(*zSource) + u"): NF = "_s +
                FigureText(NoiseFactor(at.p, *zSource)) + u"."_s;
    }
    return text;
}

} // namespace tarvosel
