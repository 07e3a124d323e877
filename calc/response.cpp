#include "response.h"

#include "circuit.h"
#include "network.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvosel {

namespace {

using detail::Network;
using detail::Rescaled;

Reflection NoValue(ResponseUndefined why, double fMHz) {
    return {.undefined = why, .fMHz = fMHz};
}

} // namespace

Design DesignOf(const Q1Parameters& q1, double Lpar, double f, double rfc, double C, double L,
                double Rin, double Xin, const MatchResult& match) {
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

    Q1Parameters q1 = d.q1;
    if (q1.model == Q1Model::Series) {
        q1.XL = rescaled(q1.XL);
    }
    const Impedance zs = at.Q1Output(q1);
    if (!at.ok() || !rescaled.ok()) {
        return NoValue(ResponseUndefined::Other, fMHz);
    }
    if (zs.R <= 0) {
        return NoValue(ResponseUndefined::SourceNotResistive, fMHz);
    }

    // Node B towards Q2, across the C2 arm; then C1's arm in series; then the choke across all.
    const PartQ& q = d.losses;
    const Impedance lpar = at.lossyInd(d.Lpar, q.Lpar);
    const Impedance load = at.Load(d.C, d.L, d.Rin, rescaled(d.Xin), q.C, q.L);
    const Impedance b = at.Parallel(at.series(at.lossyCap(d.C2, q.C2), lpar), load);
    const Impedance zl = at.Parallel(at.lossyInd(d.rfc, q.rfc),
                                     at.series(at.series(b, at.lossyCap(d.C1, q.C1)), lpar));

    // (ZL - Zs*) / (ZL + Zs): both have the imaginary part x.
    const double x = zl.X + zs.X;
    const double nr = zl.R - zs.R, dr = zl.R + zs.R;
    const double d2 = at.Keep(dr * dr + x * x);
    const double gRe = at.Div(nr * dr + x * x, d2);
    const double gIm = at.Div(x * (dr - nr), d2);
    if (!at.ok() || !rescaled.ok()) {
        return NoValue(ResponseUndefined::Other, fMHz);
    }
    if (zl.R <= 0) {
        return NoValue(ResponseUndefined::LoadNotResistive, fMHz);
    }
    const double g2 = gRe * gRe + gIm * gIm;
    const double returnLoss =
        g2 == 0 ? ReturnLossCapDb : std::min(-10 * std::log10(g2), ReturnLossCapDb);
    // 1 - |Gamma|^2 is 4 Ro Re ZL / |ZL + Zs|^2; that form keeps its digits where |Gamma| nears 1,
    // log1p where |Gamma| is small.
    const double mismatchLoss = g2 <= 0.5 ? -10 * std::log1p(-g2) / std::log(10.0)
                                          : -10 * std::log10(at.Div((4 * zs.R) * zl.R, d2));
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

std::vector<Reflection> Sweep(const Design& design, double fLow, double fHigh, int points) {
    std::vector<Reflection> sweep;
    if (points < 2) {
        return sweep;
    }
    sweep.reserve(static_cast<std::size_t>(points));
    const double last = points - 1;
    for (int i = 0; i < points; ++i) {
        // fHigh itself, not a sum that may round past it.
        const double f = i == points - 1 ? fHigh : fLow + (fHigh - fLow) * (i / last);
        sweep.push_back(ResponseAt(design, f));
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
                const double t = (thresholdDb - prev.db) / (it->returnLossDb - prev.db);
                return prev.f + t * (it->fMHz - prev.f);
            }
            prev = {it->fMHz, it->returnLossDb};
        }
        open = true;
        return prev.f;
    };
    const auto leftEnd = std::make_reverse_iterator(above);
    band.lowMHz = edge(left.fMHz == fMHz ? leftEnd + 1 : leftEnd, sweep.rend(), band.lowOpen);
    band.highMHz = edge(above, sweep.end(), band.highOpen);
    return band;
}

namespace {

double& Capacitance(Design& design, Trimmer trimmer) {
    return trimmer == Trimmer::C1 ? design.C1 : design.C2;
}

} // namespace

std::vector<double> TrimmerMap(const Design& design, double span, int n) {
    std::vector<double> map;
    if (n < 1) {
        return map;
    }
    map.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    // (2i - (n - 1)) / (n - 1) is exactly -1, 0 and 1 at the ends and the middle.
    const double half = n - 1;
    auto step = [&](int i) { return n == 1 ? 0 : span * ((2 * i - (n - 1)) / half); };
    Design at = design;
    for (int j = 0; j < n; ++j) {
        at.C2 = design.C2 * (1 + step(j));
        for (int i = 0; i < n; ++i) {
            at.C1 = design.C1 * (1 + step(i));
            const Reflection r = ResponseAt(at, design.f);
            map.push_back(r.defined() ? r.returnLossDb : std::numeric_limits<double>::quiet_NaN());
        }
    }
    return map;
}

double TrimmerTolerance(const Design& design, Trimmer trimmer, double thresholdDb, double limit) {
    auto holds = [&](double u) {
        Design at = design;
        Capacitance(at, trimmer) *= 1 + u;
        const Reflection r = ResponseAt(at, design.f);
        return r.defined() && r.returnLossDb >= thresholdDb;
    };
    if (!(limit > 0) || !holds(0)) {
        return 0;
    }
    // Return loss falls away from the match on either side: one crossing each, bisected.
    double widest = limit;
    for (const double side : {-1.0, 1.0}) {
        if (holds(side * limit)) {
            continue;
        }
        double good = 0, bad = limit;
        for (int i = 0; i < 40; ++i) {
            const double mid = 0.5 * (good + bad);
            (holds(side * mid) ? good : bad) = mid;
        }
        widest = std::min(widest, good);
    }
    return widest;
}

TravelPosition PositionInRange(double value, double min, double max) {
    if (value < min) {
        return {.where = TravelPosition::Below, .outsideBy = min - value};
    }
    if (value > max) {
        return {.where = TravelPosition::Above, .outsideBy = value - max};
    }
    return {.where = TravelPosition::Inside,
            .percent = max > min ? 100 * ((value - min) / (max - min)) : 0};
}

namespace {

// Shortest text that reads back as the same double, '.' whatever the locale.
void Append(std::string& out, double v) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

std::string Text(double v) {
    std::string s;
    Append(s, v);
    return s;
}

// The netlist's lines. Values in SI units.
class Netlist {
public:
    struct Part {
        std::string name;
        double value;
    };

    std::string text;

    void Line(std::string_view line) {
        text += line;
        text += '\n';
    }

    void Comment(std::string_view line) {
        text += "* ";
        Line(line);
    }

    void Element(std::string_view name, std::string_view from, std::string_view to, double v) {
        text += name;
        text += ' ';
        text += from;
        text += ' ';
        text += to;
        text += ' ';
        Append(text, v);
        text += '\n';
    }

    // Elements in series from `from` to `to`. One of value 0 is a plain wire and is left out;
    // when all are, `shortName` joins the two nodes as a 0 V source.
    void Chain(const std::string& from, const std::string& to, std::string_view shortName,
               std::initializer_list<Part> parts) {
        std::vector<Part> kept;
        std::copy_if(parts.begin(), parts.end(), std::back_inserter(kept),
                     [](const Part& p) { return p.value != 0; });
        if (kept.empty()) {
            Element(shortName, from, to, 0);
            return;
        }
        std::string node = from;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const std::string next = k + 1 == kept.size() ? to : "n" + kept[k].name;
            Element(kept[k].name, node, next, kept[k].value);
            node = next;
        }
    }

    // An element from node to ground; of value 0, a short.
    void Shunt(const std::string& name, const std::string& node, double v) {
        Chain(node, "0", "V" + name, {{name, v}});
    }
};

// The component a reactance at f stands for: an inductor for X > 0, a capacitor for X < 0, in
// SI units; a wire (value 0) for X == 0.
Netlist::Part ComponentOf(const std::string& name, double X, double f) {
    Network n(f);
    if (X < 0) {
        return {"C" + name, n.CapOf(X) / 1e12};
    }
    return {"L" + name, n.IndOf(X) / 1e9};
}

std::string ComponentText(double X, double f) {
    Network n(f);
    if (X < 0) {
        return "capacità di " + Text(n.CapOf(X)) + " pF";
    }
    if (X > 0) {
        return "induttanza di " + Text(n.IndOf(X)) + " nH";
    }
    return "un corto";
}

// Q1's output from its terminal to ground. Driven, it holds the generator (a current source
// across RL and CL, or a voltage source behind RL); passive, the generator is left out (open, or
// a short), so that the terminal shows Zs.
void WriteQ1(Netlist& net, const Design& d, const std::string& suffix, const std::string& terminal,
             bool driven) {
    if (d.q1.model == Q1Model::Parallel) {
        const std::string inner = "q1i" + suffix;
        if (driven) {
            net.Line("I1 0 " + inner + " AC 1");
        }
        net.Shunt("RL" + suffix, inner, d.q1.RL);
        net.Element("CL" + suffix, inner, "0", d.q1.CL / 1e12);
        net.Chain(inner, terminal, "VLS" + suffix, {{"LS" + suffix, d.q1.Ls / 1e9}});
        return;
    }
    std::string start = "0";
    if (driven) {
        net.Line("V1 q1g 0 AC 1");
        start = "q1g";
    }
    net.Chain(start, terminal, "VRL" + suffix,
              {{"RL" + suffix, d.q1.RL}, ComponentOf("XL" + suffix, d.q1.XL, d.f)});
}

} // namespace

std::string SpiceNetlist(const Design& d, double fLow, double fHigh, int points) {
    Netlist net;
    net.Line("* Tarvosel: rete interstadio tra Q1 e Q2, adattata a " + Text(d.f) + " MHz");
    if (d.q1.model == Q1Model::Parallel) {
        net.Comment("Q1, modello parallelo: RL " + Text(d.q1.RL) + " ohm, CL " + Text(d.q1.CL) +
                    " pF, Ls " + Text(d.q1.Ls) + " nH");
    } else {
        net.Comment("Q1, modello serie: RL " + Text(d.q1.RL) + " ohm, XL " + Text(d.q1.XL) +
                    " ohm a " + Text(d.f) + " MHz, " + ComponentText(d.q1.XL, d.f));
    }
    net.Comment("rfc " + Text(d.rfc) + " nH, C1 " + Text(d.C1) + " pF, C2 " + Text(d.C2) +
                " pF, Lpar " + Text(d.Lpar) + " nH, L " + Text(d.L) + " nH, C " + Text(d.C) +
                " pF");
    net.Comment("Q2: Rin " + Text(d.Rin) + " ohm, Xin " + Text(d.Xin) + " ohm a " + Text(d.f) +
                " MHz, " + ComponentText(d.Xin, d.f));
    net.Comment(
        "Unità SI (ohm, F, H, Hz). ZL = V(a) / I(Vsonda), dall'uscita di Q1 verso la rete.");
    net.Comment(
        "Un valore negativo resta tale: l'analisi .ac gli dà la reattanza di segno opposto,");
    net.Comment("come il calcolo di Tarvosel (un'analisi nel tempo non avrebbe senso).");
    net.Comment(std::string("ngspice -b scrive ") + SpiceDataFile +
                ": f, Re ZL, Im ZL, Re Gamma, Im Gamma, perdita di ritorno, di disadattamento.");

    WriteQ1(net, d, "", "uscita", true);
    net.Line("Vsonda uscita a DC 0");
    net.Shunt("Lrfc", "a", d.rfc / 1e9);
    net.Chain("a", "b", "VC1", {{"C1", d.C1 / 1e12}, {"Lpar1", d.Lpar / 1e9}});
    net.Chain("b", "0", "VC2", {{"C2", d.C2 / 1e12}, {"Lpar2", d.Lpar / 1e9}});
    net.Chain("b", "c", "VLm", {{"Lm", d.L / 1e9}});
    net.Shunt("Cm", "c", d.C / 1e12);
    net.Chain("c", "0", "VRin", {{"Rin", d.Rin}, ComponentOf("in", d.Xin, d.f)});
    net.Comment("Copia passiva dell'uscita di Q1: Zs = V(q1z) con 1 A.");
    WriteQ1(net, d, "z", "q1z", false);
    net.Line("Iz 0 q1z AC 1");

    net.Line(".ac lin " + std::to_string(points) + ' ' + Text(fLow * 1e6) + ' ' +
             Text(fHigh * 1e6));
    net.Line(".control");
    net.Line("set wr_singlescale");
    net.Line("set wr_vecnames");
    net.Line("option numdgt=15");
    net.Line("run");
    net.Line("let zl = v(a) / i(vsonda)");
    net.Line("let zs = v(q1z)");
    net.Line("let gamma = (zl - (real(zs) - j(imag(zs)))) / (zl + zs)");
    net.Line("let re_zl = real(zl)");
    net.Line("let im_zl = imag(zl)");
    net.Line("let re_gamma = real(gamma)");
    net.Line("let im_gamma = imag(gamma)");
    net.Comment("La perdita di ritorno si ferma a circa " + Text(ReturnLossCapDb) +
                " dB, dove |Gamma| è 0.");
    net.Line("let perdita_ritorno = -10 * log10(mag(gamma)^2 + " +
             Text(std::pow(10.0, -ReturnLossCapDb / 10)) + ")");
    net.Line("let perdita_disadattamento = -10 * log10(1 - mag(gamma)^2)");
    net.Line(std::string("wrdata ") + SpiceDataFile +
             " re_zl im_zl re_gamma im_gamma perdita_ritorno perdita_disadattamento");
    net.Line("quit 0"); // batch mode ends with an error status otherwise
    net.Line(".endc");
    net.Line(".end");
    return net.text;
}

std::string SweepCsv(const std::vector<Reflection>& sweep) {
    std::string out =
        "f_MHz,Re_Gamma,Im_Gamma,perdita_di_ritorno_dB,perdita_di_disadattamento_dB\n";
    for (const Reflection& r : sweep) {
        Append(out, r.fMHz);
        if (r.defined()) {
            for (const double v : {r.gammaRe, r.gammaIm, r.returnLossDb, r.mismatchLossDb}) {
                out += ',';
                Append(out, v);
            }
        } else {
            out += ",,,,";
        }
        out += '\n';
    }
    return out;
}

} // namespace tarvosel
