#include "calc/export.h"

#include "calc/circuit.h"
#include "calc/network.h"
#include "calc/response.h"
#include "calc/units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvosel {

namespace {

using detail::Network;

constexpr double Unbounded = std::numeric_limits<double>::infinity();

// Shortest text that reads back as the same double, '.' whatever the locale. A value beyond
// the doubles has no text: the writer is told, and nothing is written.
bool Append(std::string& out, double v) {
    if (!std::isfinite(v)) {
        return false;
    }
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, ec == std::errc() ? end : buffer);
    return ec == std::errc();
}

// The design's values as text; for the comments, where a value beyond the doubles reads as
// such rather than spoiling the file.
std::string Text(double v) {
    std::string s;
    return Append(s, v) ? s : std::string("fuori scala");
}

// The component a reactance at f stands for, in the program's units: an inductor for X > 0, a
// capacitor for X < 0, a wire for X == 0.
struct Component {
    enum Kind { Capacitor, Inductor, Wire } kind;
    double value; // pF or nH
};

Component ComponentOf(double X, double f) {
    Network n(f);
    if (X < 0) {
        return {Component::Capacitor, n.capacitanceFor(X)};
    }
    if (X > 0) {
        return {Component::Inductor, n.inductanceFor(X)};
    }
    return {Component::Wire, 0};
}

std::string ComponentText(double X, double f) {
    const Component c = ComponentOf(X, f);
    switch (c.kind) {
    case Component::Capacitor:
        return "capacità di " + Text(c.value) + " pF";
    case Component::Inductor:
        return "induttanza di " + Text(c.value) + " nH";
    case Component::Wire:
        break;
    }
    return "un corto";
}

// What the design is, as comment lines without their comment mark.
std::vector<std::string> DesignDescription(const Design& d) {
    std::vector<std::string> lines;
    lines.push_back("Tarvosel: rete interstadio tra Q1 e Q2, adattata a " + Text(d.f) + " MHz");
    if (d.q1.model == Q1Model::Parallel) {
        lines.push_back("Q1, modello parallelo: RL " + Text(d.q1.RL) + " ohm, CL " + Text(d.q1.CL) +
                        " pF, Ls " + Text(d.q1.Ls) + " nH");
    } else {
        lines.push_back("Q1, modello serie: RL " + Text(d.q1.RL) + " ohm, XL " + Text(d.q1.XL) +
                        " ohm a " + Text(d.f) + " MHz, " + ComponentText(d.q1.XL, d.f));
    }
    lines.push_back("rfc " + Text(d.rfc) + " nH, C1 " + Text(d.C1) + " pF, C2 " + Text(d.C2) +
                    " pF, Lpar " + Text(d.Lpar) + " nH, L " + Text(d.L) + " nH, C " + Text(d.C) +
                    " pF");
    lines.push_back("Q2: Rin " + Text(d.Rin) + " ohm, Xin " + Text(d.Xin) + " ohm a " + Text(d.f) +
                    " MHz, " + ComponentText(d.Xin, d.f));
    const PartQ& q = d.losses;
    if (q.rfc != 0 || q.L != 0 || q.C != 0 || q.C1 != 0 || q.C2 != 0 || q.Lpar != 0) {
        lines.push_back("Q a vuoto (0 = ideale): rfc " + Text(q.rfc) + ", L " + Text(q.L) + ", C " +
                        Text(q.C) + ", C1 " + Text(q.C1) + ", C2 " + Text(q.C2) + ", Lpar " +
                        Text(q.Lpar) + "; Q costante in frequenza");
    }
    if (d.srf.rfc != 0 || d.srf.L != 0) {
        lines.push_back("Autorisonanza (0 = nessuna): rfc " + Text(d.srf.rfc) + " MHz, L " +
                        Text(d.srf.L) + " MHz; capacità 1/(omega_srf^2 L) in parallelo");
    }
    return lines;
}

// The netlist's lines. Values in SI units.
class Netlist {
public:
    struct Part {
        std::string name; // its first letter says what it is, as SPICE reads it
        double value;
        std::string expression = {}; // a value that depends on frequency, in place of value
    };

    // False when a value had no text; the design is then not written at all.
    bool complete() const { return complete_; }
    const std::string& text() const { return text_; }

    void line(std::string_view line) {
        text_ += line;
        text_ += '\n';
    }

    void comment(std::string_view line) {
        text_ += "* ";
        this->line(line);
    }

    void number(double v) { complete_ &= Append(text_, v); }

    void acSweep(int points, double fLow, double fHigh) {
        text_ += ".ac lin " + std::to_string(points) + ' ';
        number(fLow);
        text_ += ' ';
        number(fHigh);
        text_ += '\n';
    }

    void element(std::string_view name, const std::string& from, const std::string& to, double v) {
        text_ += name;
        text_ += ' ';
        text_ += from;
        text_ += ' ';
        text_ += to;
        text_ += ' ';
        number(v);
        text_ += '\n';
        // Capacitors and current sources carry no direct current; all else joins its nodes.
        const bool conducts = !name.starts_with('C') && !name.starts_with('I');
        join(from, to, conducts);
    }

    // A source of AC 1 (a current source for a name starting with I, else a voltage source).
    void source(std::string_view name, const std::string& from, const std::string& to,
                std::string_view value = "AC 1") {
        text_ += name;
        text_ += ' ' + from + ' ' + to + ' ';
        text_ += value;
        text_ += '\n';
        join(from, to, !name.starts_with('I'));
    }

    // Elements in series from `from` to `to`. One of value 0 is a plain wire and is left out;
    // when all are, `shortName` joins the two nodes as a 0 V source.
    void chain(const std::string& from, const std::string& to, std::string_view shortName,
               std::initializer_list<Part> parts) {
        std::vector<Part> kept;
        std::copy_if(parts.begin(), parts.end(), std::back_inserter(kept),
                     [](const Part& p) { return p.value != 0; });
        if (kept.empty()) {
            element(shortName, from, to, 0);
            return;
        }
        std::string node = from;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const std::string next = k + 1 == kept.size() ? to : "n" + kept[k].name;
            if (kept[k].expression.empty()) {
                element(kept[k].name, node, next, kept[k].value);
            } else {
                text_ +=
                    kept[k].name + ' ' + node + ' ' + next + " r = {" + kept[k].expression + "}\n";
                join(node, next, true);
            }
            node = next;
        }
    }

    // An element from node to ground; of value 0, a short.
    void shunt(const std::string& name, const std::string& node, double v) {
        chain(node, "0", "V" + name, {{name, v}});
    }

    // Every group of nodes that reaches ground through capacitors alone (or not at all) has no
    // DC operating point: one node of each gets a resistor to ground of 1 Gohm at DC and
    // 1e30 ohm in the AC analysis, where its conductance is below the doubles' last digit.
    void anchorFloatingNodes() {
        // One node per group, a named one rather than one inside a chain ("n...") where it can.
        std::vector<std::string> floating;
        for (const std::string& node : order_) {
            if (root(node) == root("0")) {
                continue;
            }
            const auto same =
                std::find_if(floating.begin(), floating.end(),
                             [&](const std::string& other) { return root(other) == root(node); });
            if (same == floating.end()) {
                floating.push_back(node);
            } else if (same->starts_with('n') && !node.starts_with('n')) {
                *same = node;
            }
        }
        if (floating.empty()) {
            return;
        }
        comment("Nodi senza percorso in continua verso massa: ciascuno ha una resistenza di");
        comment("1 Gohm in continua e 1e30 ohm nell'analisi .ac, che non cambia il risultato.");
        for (const std::string& node : floating) {
            text_ += "Rdc_" + node + ' ' + node + " 0 1e9 ac=1e30\n";
        }
    }

private:
    // Union-find over node names for the DC paths.
    std::string root(const std::string& node) {
        std::string r = node;
        while (parent_.at(r) != r) {
            r = parent_.at(r);
        }
        return r;
    }

    void join(const std::string& a, const std::string& b, bool conducts) {
        for (const std::string& node : {a, b}) {
            if (parent_.emplace(node, node).second) {
                order_.push_back(node);
            }
        }
        if (conducts) {
            parent_[root(a)] = root(b);
        }
    }

    std::string text_;
    bool complete_ = true;
    std::map<std::string, std::string> parent_{{"0", "0"}};
    std::vector<std::string> order_;
};

Netlist::Part PartOf(const std::string& name, double X, double f) {
    const Component c = ComponentOf(X, f);
    if (c.kind == Component::Capacitor) {
        return {"C" + name, Farads(c.value)};
    }
    return {"L" + name, Henries(c.value)};
}

// The loss of a part of unloaded Q as a resistor that follows frequency as the program's does:
// |X| / Q from the part's value in SI units (an inductor's grows with f, a capacitor's falls).
// Of value 0, so left out, for an ideal part. At the operating point ngspice's hertz is 0, where
// such a resistor would be 0 or infinite and the matrix singular: 1 Hz stands in for it there,
// far below any frequency of the sweep.
Netlist::Part LossOf(const std::string& name, Component::Kind kind, double si, double q) {
    if (q == 0) {
        return {name, 0};
    }
    std::string expression;
    bool ok = true;
    if (kind == Component::Inductor) {
        expression = "2*pi*max(hertz,1)*";
        ok &= Append(expression, std::fabs(si));
        expression += '/';
        ok &= Append(expression, q);
    } else {
        expression = "1/(2*pi*max(hertz,1)*";
        ok &= Append(expression, std::fabs(si));
        expression += '*';
        ok &= Append(expression, q);
        expression += ')';
    }
    // A value without text leaves the netlist incomplete, as a plain value does.
    return {name, q, ok ? expression : std::string()};
}

// Q1's output from its terminal to ground. Driven, it holds the generator (a current source
// across RL and CL, or a voltage source behind RL); passive, the generator is left out (open, or
// a short), so that the terminal shows Zs.
void WriteQ1(Netlist& net, const Design& d, const std::string& suffix, const std::string& terminal,
             bool driven) {
    if (d.q1.model == Q1Model::Parallel) {
        const std::string inner = "q1i" + suffix;
        if (driven) {
            net.source("I1" + suffix, "0", inner);
        }
        net.shunt("RL" + suffix, inner, d.q1.RL);
        net.element("CL" + suffix, inner, "0", Farads(d.q1.CL));
        net.chain(inner, terminal, "VLS" + suffix, {{"LS" + suffix, Henries(d.q1.Ls)}});
        return;
    }
    std::string start = "0";
    if (driven) {
        net.source("V1" + suffix, "q1g" + suffix, "0");
        start = "q1g" + suffix;
    }
    net.chain(start, terminal, "VRL" + suffix,
              {{"RL" + suffix, d.q1.RL}, PartOf("XL" + suffix, d.q1.XL, d.f)});
}

} // namespace

std::string FrozenAtFNote(const Design& d) {
    const bool q1 = d.q1Output != nullptr, q2 = d.q2Input != nullptr;
    if (!q1 && !q2) {
        return {};
    }
    const std::string which = q1 && q2 ? "Q1 e Q2 sono fissi" : q1 ? "Q1 è fisso" : "Q2 è fisso";
    return which + " ai valori a f: il netlist non porta la dipendenza dalla frequenza dei file, "
                   "che l'analisi segue.";
}

std::string SpiceNetlist(const Design& d, double fLow, double fHigh, int points) {
    Netlist net;
    const std::vector<std::string> description = DesignDescription(d);
    net.line("* " + description.front());
    for (std::size_t k = 1; k < description.size(); ++k) {
        net.comment(description[k]);
    }
    if (const std::string frozen = FrozenAtFNote(d); !frozen.empty()) {
        net.comment(frozen);
    }
    net.comment(
        "Unità SI (ohm, F, H, Hz). ZL = V(a) / I(Vsonda), dall'uscita di Q1 verso la rete.");
    net.comment(
        "Un valore negativo resta tale: l'analisi .ac gli dà la reattanza di segno opposto,");
    net.comment("come il calcolo di Tarvosel (un'analisi nel tempo non avrebbe senso).");
    net.comment(std::string("ngspice -b scrive ") + SpiceDataFile +
                ": f, Re ZL, Im ZL, Re Gamma, Im Gamma, perdita di ritorno,");
    net.comment("di disadattamento e di trasduzione.");

    const PartQ& q = d.losses;
    constexpr Component::Kind Ind = Component::Inductor, Cap = Component::Capacitor;
    if (!(q.rfc == 0 && q.L == 0 && q.C == 0 && q.C1 == 0 && q.C2 == 0 && q.Lpar == 0)) {
        net.comment("Ogni perdita è una resistenza in serie al suo componente che segue la");
        net.comment("frequenza (hertz): 2*pi*f*L/Q per un induttore, 1/(2*pi*f*C*Q) per un");
        net.comment("condensatore, con Q costante nella banda.");
    }
    WriteQ1(net, d, "", "uscita", true);
    net.source("Vsonda", "uscita", "a", "DC 0");
    net.chain("a", "0", "VLrfc",
              {{"Lrfc", Henries(d.rfc)}, LossOf("Rrfc", Ind, Henries(d.rfc), q.rfc)});
    net.chain("a", "b", "VC1",
              {{"C1", Farads(d.C1)},
               LossOf("RC1", Cap, Farads(d.C1), q.C1),
               {"Lpar1", Henries(d.Lpar)},
               LossOf("RLpar1", Ind, Henries(d.Lpar), q.Lpar)});
    net.chain("b", "0", "VC2",
              {{"C2", Farads(d.C2)},
               LossOf("RC2", Cap, Farads(d.C2), q.C2),
               {"Lpar2", Henries(d.Lpar)},
               LossOf("RLpar2", Ind, Henries(d.Lpar), q.Lpar)});
    net.chain("b", "c", "VLm", {{"Lm", Henries(d.L)}, LossOf("RLm", Ind, Henries(d.L), q.L)});
    // Each winding's own capacitance across the whole inductor, loss included.
    if (d.srf.rfc != 0) {
        net.element("Csrf_rfc", "a", "0", Farads(SelfCapacitance(d.rfc, d.srf.rfc)));
    }
    if (d.srf.L != 0) {
        net.element("Csrf_L", "b", "c", Farads(SelfCapacitance(d.L, d.srf.L)));
    }
    net.chain("c", "0", "VCm", {{"Cm", Farads(d.C)}, LossOf("RCm", Cap, Farads(d.C), q.C)});
    // The probe of Q2's current, for the power into Rin.
    net.source("Vq2", "c", "q2", "DC 0");
    net.chain("q2", "0", "VRin", {{"Rin", d.Rin}, PartOf("in", d.Xin, d.f)});
    net.comment("Copia passiva dell'uscita di Q1: Zs = V(q1z) con 1 A.");
    WriteQ1(net, d, "z", "q1z", false);
    net.source("Iz", "0", "q1z");
    net.comment("Copia a vuoto dell'uscita di Q1 con il suo generatore: la tensione V(q1o).");
    WriteQ1(net, d, "o", "q1o", true);
    net.anchorFloatingNodes();

    net.acSweep(points, Hertz(fLow), Hertz(fHigh));
    net.line(".control");
    net.line("set wr_singlescale");
    net.line("set wr_vecnames");
    net.line("option numdgt=15");
    net.line("run");
    net.line("let zl = v(a) / i(vsonda)");
    net.line("let zs = v(q1z)");
    net.line("let gamma = (zl - (real(zs) - j(imag(zs)))) / (zl + zs)");
    net.line("let re_zl = real(zl)");
    net.line("let im_zl = imag(zl)");
    net.line("let re_gamma = real(gamma)");
    net.line("let im_gamma = imag(gamma)");
    net.comment("La perdita di ritorno si ferma a circa " + Text(ReturnLossCapDb) +
                " dB, dove |Gamma| è 0.");
    net.line("let perdita_ritorno = -10 * log10(mag(gamma)^2 + " +
             Text(std::pow(10.0, -ReturnLossCapDb / 10)) + ")");
    net.line("let perdita_disadattamento = -10 * log10(1 - mag(gamma)^2)");
    net.comment("Perdita di trasduzione: potenza su Rin / disponibile da Q1, |V(q1o)|^2 / 4 Ro.");
    net.line("let p_rin = " + Text(d.Rin) + " * mag(i(vq2))^2");
    net.line("let p_disponibile = mag(v(q1o))^2 / (4 * real(zs))");
    net.line("let perdita_trasduzione = -10 * log10(p_rin / p_disponibile)");
    net.line(std::string("wrdata ") + SpiceDataFile +
             " re_zl im_zl re_gamma im_gamma perdita_ritorno perdita_disadattamento"
             " perdita_trasduzione");
    net.line("quit 0"); // batch mode ends with an error status otherwise
    net.line(".endc");
    net.line(".end");
    if (!net.complete()) {
        // A value beyond the doubles in SI units: no circuit rather than a wrong one.
        return "* " + description.front() +
               "\n* Un valore della rete esce dall'intervallo dei numeri in unità SI: netlist "
               "non scritta.\n.end\n";
    }
    return net.text();
}

std::string SweepCsv(const Design& design, const std::vector<Reflection>& sweep) {
    std::string out;
    for (const std::string& line : DesignDescription(design)) {
        out += "# " + line + '\n';
    }
    out += "# Punti senza valore definito: solo f. ROS vuoto dove |Gamma| arriva a 1.\n";
    out += "f_MHz,Re_ZL_ohm,Im_ZL_ohm,Re_Gamma,Im_Gamma,modulo_Gamma,ROS,perdita_di_ritorno_dB,"
           "perdita_di_disadattamento_dB\n";
    for (const Reflection& r : sweep) {
        Append(out, r.fMHz);
        if (r.defined()) {
            const double magnitude = std::hypot(r.gammaRe, r.gammaIm);
            // Non-finite where |Gamma| rounds to 1, and then left empty.
            const double vswr = magnitude < 1 ? (1 + magnitude) / (1 - magnitude) : Unbounded;
            for (const double v : {r.ZL.R, r.ZL.X, r.gammaRe, r.gammaIm, magnitude, vswr,
                                   r.returnLossDb, r.mismatchLossDb}) {
                out += ',';
                Append(out, v);
            }
        } else {
            out += ",,,,,,,,";
        }
        out += '\n';
    }
    return out;
}

} // namespace tarvosel
