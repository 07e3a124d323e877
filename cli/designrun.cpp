#include "cli/designrun.h"

#include "calc/analysis.h"
#include "calc/circuit.h"
#include "calc/eseries.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "calc/yield.h"
#include "design/chainrecord.h"
#include "design/checked.h"
#include "design/commands.h"
#include "design/features.h"
#include "design/noiserecord.h"
#include "design/record.h"
#include "design/standardrecord.h"
#include "design/transistors.h"
#include "design/yieldrecord.h"
#include "designfile/designfile.h"
#include "fieldtext/fieldtext.h"
#include "fieldtext/inputs.h"
#include "fieldtext/number.h"
#include "touchstone/chainnoise.h"
#include "touchstone/device.h"
#include "touchstone/stability.h"
#include "touchstone/touchstone.h"
#include "touchstone/transistors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace tarvosel {
namespace {

void AppendKey(std::string& out, std::string_view key) {
    if (out.back() != '{') {
        out += ',';
    }
    out += '"';
    out += key;
    out += "\":";
}

constexpr std::string_view ValueKey = "{\"value\":", TextKey = ",\"text\":\"";

// {"value": the shortest decimal that reads back to the double, "text": the window's text},
// without its closing brace. Put together on the stack, it is appended at once, and a value the
// line carries twice (the trimmers, again in "roots") is formatted once.
struct NumberObject {
    double value = 0;
    std::size_t size = 0;
    std::array<char,
               ValueKey.size() + ShortestTextCapacity + TextKey.size() + ResultTextCapacity + 1>
        bytes{};
    NumberObject() = default;
    explicit NumberObject(double v)
        : value(v) {
        char* const digits = std::copy(ValueKey.begin(), ValueKey.end(), bytes.data());
        std::array<char, ResultTextCapacity> text{};
        const NumberTextSizes sizes = WriteNumberTexts(value, digits, text.data());
        char* at = std::copy(TextKey.begin(), TextKey.end(), digits + sizes.shortest);
        at = std::copy(text.data(), text.data() + sizes.result, at);
        *at++ = '"';
        size = std::size_t(at - bytes.data());
    }
    // The same bits, so the same text: 0 and -0 differ, a NaN matches itself.
    bool holds(double v) const {
        return size != 0 && std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(value);
    }
};

void AppendNumberObject(std::string& out, const NumberObject& object, std::string_view extra = {}) {
    out.append(object.bytes.data(), object.size);
    out += extra;
    out += '}';
}

void AppendNumberObject(std::string& out, double value, std::string_view extra = {}) {
    AppendNumberObject(out, NumberObject(value), extra);
}

// value's object, taken from those already formatted where one holds it.
void AppendNumberObject(std::string& out, double value, std::span<const NumberObject> formatted) {
    for (const NumberObject& object : formatted) {
        if (object.holds(value)) {
            AppendNumberObject(out, object);
            return;
        }
    }
    AppendNumberObject(out, value);
}

void AppendNumber(std::string& out, std::string_view key, double value) {
    AppendKey(out, key);
    AppendNumberObject(out, value);
}

// "C1" and "C2", formatted already.
void AppendTrimmers(std::string& out, std::span<const NumberObject, 2> trimmers) {
    AppendKey(out, "C1");
    AppendNumberObject(out, trimmers[0]);
    AppendKey(out, "C2");
    AppendNumberObject(out, trimmers[1]);
}

void AppendBand(std::string& out, std::string_view key, const Band& band) {
    AppendKey(out, key);
    if (!band.found) {
        out += "null";
        return;
    }
    out += '[';
    AppendNumberObject(out, band.lowMHz, band.lowOpen ? ",\"open\":true" : ",\"open\":false");
    out += ',';
    AppendNumberObject(out, band.highMHz, band.highOpen ? ",\"open\":true" : ",\"open\":false");
    out += ']';
}

// [{minus}, {plus}]: how far the trimmer alone may go down and up, as fractions.
void AppendTolerance(std::string& out, std::string_view key, const TwoSidedTolerance& tolerance) {
    AppendKey(out, key);
    out += '[';
    AppendNumberObject(out, tolerance.minus,
                       tolerance.minusOpen ? ",\"open\":true" : ",\"open\":false");
    out += ',';
    AppendNumberObject(out, tolerance.plus,
                       tolerance.plusOpen ? ",\"open\":true" : ",\"open\":false");
    out += ']';
}

// "band10", "band20".
void AppendBands(std::string& out, const Bands& bands) {
    static_assert(BandThresholdsDb.size() == 2);
    AppendBand(out, "band10", bands[0]);
    AppendBand(out, "band20", bands[1]);
}

// "tolerance20": {"C1", "C2"}.
void AppendTolerances(std::string& out, const TwoSidedTolerance& c1, const TwoSidedTolerance& c2) {
    AppendKey(out, "tolerance20");
    out += '{';
    AppendTolerance(out, "C1", c1);
    AppendTolerance(out, "C2", c2);
    out += '}';
}

bool Finished(std::string& out, const std::string* error) {
    if (error) {
        AppendKey(out, "error");
        AppendJsonString(out, *error);
    }
    out += '}';
    return error == nullptr;
}

// A double as JSON: the shortest decimal that reads back to it; null where it is not finite (K
// of a device whose S12·S21 is 0).
void AppendPlain(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    std::array<char, 32> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), written.ptr);
}

// The design with Q1's output and Q2's input from their files at every frequency, the
// terminations at design.f: the window's analysis of a design whose files are in force.
Design WithFileImpedances(Design design, const TransistorInputs& in) {
    const auto samples =
        [&design](const TransistorFileText& file, DeviceSide side,
                  const Termination& t) -> std::shared_ptr<const ImpedanceSamples> {
        const ReadOutcome r = ReadTouchstone(file.bytes, PortsFromName(file.name));
        if (!r.ok) {
            return nullptr;
        }
        const std::string shown = file.name.substr(file.name.find_last_of('/') + 1);
        return std::make_shared<const ImpedanceSamples>(
            DeviceImpedanceSamples(r.data, side, design.f, t, shown));
    };
    if (in.q1) {
        design.q1Output = samples(*in.q1, DeviceSide::Q1Output, in.q1Source);
    }
    if (in.q2) {
        design.q2Input = samples(*in.q2, DeviceSide::Q2Input, in.q2Load);
    }
    return design;
}

void AppendText(std::string& out, std::string_view key, std::string_view text) {
    AppendKey(out, key);
    AppendJsonString(out, text);
}

// {"center": [re, im], "radius": r, "stable_inside": b}, or null for a line.
void AppendCircle(std::string& out, std::string_view key, const StabilityCircle& c) {
    AppendKey(out, key);
    if (!c.finite) {
        out += "null";
        return;
    }
    out += "{\"center\":[";
    AppendPlain(out, c.center.real());
    out += ',';
    AppendPlain(out, c.center.imag());
    out += "],\"radius\":";
    AppendPlain(out, c.radius);
    out += c.stableInside ? ",\"stable_inside\":true}" : ",\"stable_inside\":false}";
}

void AppendImpedance(std::string& out, std::string_view key, Complex z) {
    AppendKey(out, key);
    out += '[';
    AppendPlain(out, z.real());
    out += ',';
    AppendPlain(out, z.imag());
    out += ']';
}

void AppendStability(std::string& out, const TransistorReport& report) {
    AppendKey(out, "stability");
    out += '{';
    bool first = true;
    for (const auto& [name, at] : {std::pair{"q1", &report.q1}, std::pair{"q2", &report.q2}}) {
        if (!*at || !(*at)->twoPort) {
            continue;
        }
        const Stability& st = (*at)->stability;
        out += first ? "\"" : ",\"";
        first = false;
        out += name;
        out += "\":{\"K\":";
        AppendPlain(out, st.K);
        out += ",\"delta\":";
        AppendPlain(out, st.deltaMag);
        out += ",\"mu\":";
        AppendPlain(out, st.mu);
        out += ",\"mu_prime\":";
        AppendPlain(out, st.muPrime);
        out += st.unconditional ? ",\"unconditional\":true" : ",\"unconditional\":false";
        const std::optional<StabilityCircles>& circles =
            at == &report.q1 ? report.q1Circles : report.q2Circles;
        if (circles) {
            AppendCircle(out, "source_circle", circles->source);
            AppendCircle(out, "load_circle", circles->load);
        }
        out += '}';
    }
    out += '}';
}

// Where a line's threads come from, for its yield and its chain over the travel: every core
// for a design alone; in a batch, the thread running the line and the cores the other workers
// leave free at the time.
struct LineThreads {
    std::function<int()> borrow;    // lends the free cores, how many
    std::function<void(int)> repay; // gives them back
};

// work(n) on the threads the line may use, n of them (0: every core).
template <class Work> auto OnLineThreads(const LineThreads* threads, Work&& work) {
    const int lent = threads ? threads->borrow() : 0;
    struct Repay {
        const LineThreads* threads;
        int lent;
        ~Repay() {
            if (threads) {
                threads->repay(lent);
            }
        }
    } repay{threads, lent};
    return work(threads ? 1 + lent : 0);
}

// "chain_stability": the chain checked over the files' frequencies and, with both travels given,
// over the trimmers' travel.
void AppendChainStability(std::string& out, const ChainRecord& chain) {
    const ChainCheck& check = chain.check;
    if (!check.checked) {
        return;
    }
    AppendKey(out, "chain_stability");
    out += "{\"checked\":[";
    AppendPlain(out, check.lowMHz);
    out += ',';
    AppendPlain(out, check.highMHz);
    out += "],\"both_files\":";
    out += check.bothFiles ? "true" : "false";
    out += ",\"unstable\":[";
    for (std::size_t i = 0; i < check.unstable.size(); ++i) {
        out += i == 0 ? "[" : ",[";
        AppendPlain(out, check.unstable[i].fromMHz);
        out += ',';
        AppendPlain(out, check.unstable[i].toMHz);
        out += ']';
    }
    out += ']';
    const std::optional<TravelRegion>& region = chain.region;
    AppendKey(out, "stable_over_travel");
    out += !region ? "null" : region->allStable ? "true" : "false";
    AppendKey(out, "region20_stable");
    out += !region || !region->twentyDbInside ? "null" : *region->twentyDbInside ? "true" : "false";
    AppendText(out, "verdict", ChainCheckVerdict(check));
    out += '}';
}

// "stabilizer": for each two-port not unconditionally stable somewhere in its file, the least
// series and the greatest shunt resistor, each with the chain's gain at f once it is in place
// and the trimmers are matched again.
void AppendStabilizer(std::string& out, const ChainRecord& chain) {
    AppendKey(out, "stabilizer");
    out += '{';
    for (const std::optional<ChainCure>& cure : chain.cures) {
        if (!cure || !cure->cure.needed) {
            continue;
        }
        AppendKey(out, cure->side == DeviceSide::Q1Output ? "q1" : "q2");
        out += '{';
        for (const auto& [value, rematched, name] :
             {std::tuple{&cure->cure.series, &cure->series, std::string_view("series")},
              std::tuple{&cure->cure.shunt, &cure->shunt, std::string_view("shunt")}}) {
            AppendKey(out, std::string(name) + "_ohm");
            if (value->found) {
                AppendPlain(out, value->ohm);
            } else {
                out += "null";
                AppendText(out, std::string(name) + "_message", value->message);
            }
            const std::optional<RematchedChain>& with = *rematched;
            for (const auto& [suffix, figure] :
                 {std::pair{"_chain_gain_db", with ? std::optional(with->gainDb) : std::nullopt},
                  std::pair{"_chain_nf_db", with ? with->nfDb : std::nullopt}}) {
                AppendKey(out, std::string(name) + suffix);
                if (figure) {
                    AppendPlain(out, *figure);
                } else {
                    out += "null";
                }
            }
        }
        out += '}';
    }
    out += '}';
}

std::string_view OutcomeName(LossyMatchOutcome outcome) {
    switch (outcome) {
    case LossyMatchOutcome::Converged:
        return "converged";
    case LossyMatchOutcome::Vanished:
        return "vanished";
    case LossyMatchOutcome::NoExactMatch:
        return "no_exact_match";
    case LossyMatchOutcome::Undefined:
        break;
    }
    return "undefined";
}

// The lossy parts' keys, in LossyPart's order.
constexpr std::array<std::string_view, LossyPartCount> PartKeys{"rfc", "L",  "C",
                                                                "C1",  "C2", "Lpar"};

// [{"root", "C1", "C2", "status"}]: each root of a match as what it is, the main window's rule
// apart; the ideal match's "roots" and the lossy one's share this shape.
// formatted: number objects the line already carries, their text taken again.
void AppendRoots(std::string& out, std::string_view key, std::span<const RootReport> roots,
                 std::span<const NumberObject> formatted = {}) {
    AppendKey(out, key);
    out += '[';
    for (const RootReport& r : roots) {
        out += out.back() == '[' ? "{" : ",{";
        out += r.root == MatchRootChoice::First ? "\"root\":\"first\",\"C1\":"
                                                : "\"root\":\"second\",\"C1\":";
        AppendNumberObject(out, r.C1, formatted);
        out += ",\"C2\":";
        AppendNumberObject(out, r.C2, formatted);
        out += ",\"status\":";
        switch (r.status) {
        case RootStatus::Match:
            out += "\"match\"";
            break;
        case RootStatus::RefusedXbPositive:
            out += "\"refused_xb_positive\"";
            break;
        case RootStatus::NotRealisable:
            out += "\"not_realisable\"";
            break;
        }
        out += '}';
    }
    out += ']';
}

// How the trimmers were found: the outcome, which root they are, why there is none.
void AppendMatchOutcome(std::string& out, const LossyMatch& m) {
    AppendText(out, "outcome", OutcomeName(m.outcome));
    if (m.outcome == LossyMatchOutcome::Vanished) {
        AppendText(out, "from", m.from == IdealRoot::Second ? "second" : "first");
    }
    if (m.outcome == LossyMatchOutcome::NoExactMatch) {
        constexpr std::array<std::string_view, 5> Reasons{
            "", "choke_loads_too_much", "matches_vanish", "not_realisable", "no_ideal_match"};
        AppendText(out, "reason", Reasons[std::size_t(m.reason)]);
    }
    std::array<NumberObject, 2> trimmers;
    std::span<const NumberObject> formatted;
    if (HasTrimmers(m.outcome)) {
        trimmers = {NumberObject(m.C1), NumberObject(m.C2)};
        formatted = trimmers;
        AppendTrimmers(out, trimmers);
    }
    if (m.outcome != LossyMatchOutcome::Undefined) {
        AppendRoots(out, "roots", LossyRootReports(m.roots), formatted);
    }
}

// "lossy": the panel of real parts' figures at f, with C1 and C2 re-solved on the lossy network.
void AppendLossy(std::string& out, const LossyAnalysis& a) {
    AppendKey(out, "lossy");
    out += '{';
    AppendMatchOutcome(out, a.match);
    if (a.idealTrimmersDefined) {
        AppendNumber(out, "return_loss_ideal_trimmers_db", a.idealTrimmersReturnLossDb);
    }
    if (a.budget.defined()) {
        AppendNumber(out, "transducer_loss_db", a.budget.transducerLossDb);
        AppendNumber(out, "mismatch_loss_db", a.budget.mismatchLossDb);
        AppendNumber(out, "network_loss_db", a.budget.networkLossDb);
        AppendKey(out, "part_loss_percent");
        out += '{';
        for (std::size_t k = 0; k < PartKeys.size(); ++k) {
            AppendNumber(out, PartKeys[k], a.budget.lostPercent[k]);
        }
        out += '}';
    }
    out += '}';
}

// "standard": rfc, C and L at the series' values, C1 and C2 re-solved on them (with the losses),
// and where they give trimmers, the bands over the span and the trimmers' tolerances.
void AppendStandard(std::string& out, const StandardRecord& record, ESeries series) {
    const StandardParts& s = record.parts;
    AppendKey(out, "standard");
    out += '{';
    AppendText(out, "series", SeriesName(series));
    const std::array<std::pair<std::string_view, const StandardValue*>, 3> parts{
        {{"rfc", &s.rfc}, {"C", &s.C}, {"L", &s.L}}};
    std::string missing;
    for (const auto& [name, value] : parts) {
        if (value->found()) {
            AppendNumber(out, name, value->value);
        } else {
            missing += missing.empty() ? std::string(name) : ", " + std::string(name);
        }
    }
    if (s.allFound) {
        AppendMatchOutcome(out, s.match);
        if (record.figured) {
            AppendBands(out, record.bands);
        }
        if (record.toleranceReached) {
            AppendTolerances(out, record.tolerances[0].sides, record.tolerances[1].sides);
        }
    } else {
        AppendText(out, "message",
                   "Nessun valore normalizzato per " + missing +
                       ": un valore nullo o negativo non ne ha; C1 e C2 non si risolvono di nuovo");
    }
    out += '}';
}

// A feature's own error, in its object: the rest of the design stands, but it has failed.
void AppendError(std::string& out, std::string_view key, std::string_view message) {
    AppendKey(out, key);
    out += "{\"error\":";
    AppendJsonString(out, message);
    out += '}';
}

// Whether the yield's settings were taken: false when the object carries "error".
bool AppendYield(std::string& out, DesignRecord& record, const Checked<YieldInput>& settings,
                 const LineThreads* threads) {
    const Checked<YieldInput> checked = YieldInputOf(record, settings);
    if (!checked.ok()) {
        AppendError(out, "yield", checked.message());
        return false;
    }
    AppendKey(out, "yield");
    YieldInput in = checked.value();
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A fuzzed line may ask for 10^7 boards; a few show the same paths at a fuzzer's pace.
    in.boards = std::min<std::int64_t>(in.boards, 64);
#endif
    // The result is the same on any number of threads, so the count follows the machine.
    OnLineThreads(threads, [&](int n) {
        YieldOptions options;
        options.threads = n;
        return EvaluateYield(record, in, options);
    });
    out += YieldJson(record.yield.value_or(YieldResult{}));
    return true;
}

} // namespace

std::string ErrorJson(std::string_view message) {
    std::string out = "{\"error\":";
    AppendJsonString(out, message);
    out += '}';
    return out;
}

namespace {

void AppendPlainKey(std::string& out, std::string_view key, double value) {
    AppendKey(out, key);
    AppendPlain(out, value);
}

// "noise": where Q2's file has noise data at f, the chain's noise on `d` (the window's trimmers,
// or the lossy match's on the lossy network), its noise matches and budget; plain numbers.
void AppendNoise(std::string& out, const TransistorInputs& in, const TransistorReport& report,
                 const Design& d) {
    // A stabilising resistor is read with its own noise added to the device's.
    const TransistorFiles files = ReadTransistorFiles(in);
    if (!files.ok || !files.q2) {
        return;
    }
    const NoiseRecord noise = EvaluateNoise(
        d,
        NoiseDevicesOf(files.q1 ? &*files.q1 : nullptr, report.q1 ? &*report.q1 : nullptr,
                       &*files.q2, report.q2 ? &*report.q2 : nullptr),
        std::nullopt);
    if (!noise.ok()) {
        return;
    }
    const ChainNoise& n = noise.atF;
    AppendKey(out, "noise");
    out += '{';
    AppendPlainKey(out, "interstage_q2_nf_db", NoiseFigureDb(n.through.fNetworkQ2));
    AppendPlainKey(out, "q2_nf_db", NoiseFigureDb(n.through.fQ2));
    AppendPlainKey(out, "q2_nfmin_db", n.q2.nfMinDb);
    AppendImpedance(out, "q2_source_impedance", n.through.q2Source);
    if (n.withQ1) {
        AppendPlainKey(out, "q1_nf_db", NoiseFigureDb(n.fQ1));
        AppendPlainKey(out, "chain_nf_db", NoiseFigureDb(n.fChain));
    }
    AppendKey(out, "noise_match");
    out += '[';
    for (const NoiseMatch& m : noise.matches.matches) {
        out += out.back() == '[' ? "{" : ",{";
        out += m.kind == NoiseMatchKind::Zopt ? "\"kind\":\"zopt\"" : "\"kind\":\"minimum\"";
        AppendPlainKey(out, "C1", m.C1);
        AppendPlainKey(out, "C2", m.C2);
        AppendPlainKey(out, m.noise.withQ1 ? "chain_nf_db" : "interstage_q2_nf_db",
                       m.noise.ok ? NoiseFigureDb(m.noise.factor()) : std::nan(""));
        AppendPlainKey(out, "return_loss_db", m.returnLossDefined ? m.returnLossDb : std::nan(""));
        AppendPlainKey(out, "chain_gain_db", m.chainGainDb ? *m.chainGainDb : std::nan(""));
        out += '}';
    }
    out += ']';
    if (const NoiseBudget& b = noise.choices.front().budget; b.ok) {
        AppendKey(out, "noise_budget");
        out += '{';
        for (std::size_t k = 0; k < PartKeys.size(); ++k) {
            AppendPlainKey(out, PartKeys[k], b.partPercent[k]);
        }
        if (n.withQ1) {
            AppendPlainKey(out, "q1", b.q1Percent);
        }
        AppendPlainKey(out, "q2", b.q2Percent);
        out += '}';
    }
    out += '}';
}

// Transistors from their files fill their boxes as "Applica" does, six significant digits, and
// the commands then read those texts (kept in fromFiles). What the files give is appended to
// out; on a refusal, its message, with boxes, out and fileMHz left as they were.
std::string ApplyFiles(const DesignTexts& design, Q1Model model, TransistorInputs& transistors,
                       BoxTexts& boxes, std::array<std::string, 4>& fromFiles,
                       std::optional<double>& fileMHz, std::string& out) {
    const Checked<TransistorSetting> files = CheckTransistors(design, FileReading::CopiesAndFiles);
    if (!files.ok()) {
        return files.message();
    }
    transistors = files->inputs();
    // Appended as they come, and taken back on a refusal.
    const std::size_t given = out.size();
    const auto refuse = [&](std::string message) {
        out.resize(given);
        return message;
    };
    // A file applied at another f than the design's holds nothing: the boxes do, as in the
    // window, which never applies a file by itself.
    std::vector<std::string> notes;
    for (const auto& [file, key, side] :
         {std::tuple{&transistors.q1, DesignKey::Q1AppliedF, "Q1"},
          std::tuple{&transistors.q2, DesignKey::Q2AppliedF, "Q2"}}) {
        const std::string& appliedF = design[key];
        if (*file && !appliedF.empty() &&
            !SameFrequencyText(appliedF, design[DesignKey::Frequency])) {
            file->reset();
            notes.push_back(FileNotAtFNote(side, appliedF));
        }
    }
    if (!notes.empty()) {
        AppendKey(out, "notes");
        out += '[';
        for (std::size_t i = 0; i < notes.size(); ++i) {
            out += i == 0 ? "" : ",";
            AppendJsonString(out, notes[i]);
        }
        out += ']';
    }
    if (!transistors.q1 && !transistors.q2) {
        return {};
    }
    const double f = ReadLeadingNumber(boxes[IndexOf(Input::Frequency)]);
    if (!(f > 0) || !std::isfinite(f)) {
        return refuse("I transistori dai file vogliono la frequenza f in MHz.");
    }
    const TransistorReport report = ReportTransistors(transistors, f, nullptr);
    if (!report.ok) {
        return refuse(report.message);
    }
    std::array<std::string, 4> texts;
    if (report.q1) {
        const double Ls = ReadLeadingNumber(boxes[IndexOf(Input::Ls)]);
        const Q1Boxes q1 = Q1BoxesOf({report.q1->z.real(), report.q1->z.imag()}, model, Ls, f);
        if (!q1.ok) {
            return refuse(q1.message);
        }
        texts[0] = SixDigits(q1.RL);
        texts[1] = SixDigits(model == Q1Model::Series ? q1.XL : q1.CL);
        AppendImpedance(out, "q1_zout", report.q1->z);
    }
    if (report.q2) {
        if (!(report.q2->z.real() > 0)) {
            return refuse(
                "La parte reale dell'impedenza d'ingresso di Q2 non è positiva: nessun Rin.");
        }
        texts[2] = SixDigits(report.q2->z.real());
        texts[3] = SixDigits(report.q2->z.imag());
        AppendImpedance(out, "q2_zin", report.q2->z);
    }
    AppendStability(out, report);
    fromFiles = std::move(texts);
    const bool series = model == Q1Model::Series;
    const std::array<Input, 4> into{series ? Input::RLSeries : Input::RLParallel,
                                    series ? Input::XL : Input::CL, Input::Rin, Input::Xin};
    for (std::size_t i = 0; i < into.size(); ++i) {
        if (i < 2 ? report.q1.has_value() : report.q2.has_value()) {
            boxes[IndexOf(into[i])] = fromFiles[i];
        }
    }
    fileMHz = f;
    return {};
}

// The design's result object appended to out; whether it has results. The commands' boxes
// decide the top-level "error"; another feature's bad text stays in that feature's object and
// leaves the others to run as the window would, where it is never put in force.
bool AppendResult(const DesignTexts& design, std::string& out, const LineThreads* lineThreads) {
    const Q1Model model = ModelOf(design);
    BoxTexts boxes = BoxTextsOf(design);
    out += '{';
    bool partsTaken = true;

    // The real parts, checked as the panel checks them; refused, the parts stay ideal.
    const Checked<RealParts> realPartsChecked = CheckRealParts(design);
    if (!realPartsChecked.ok()) {
        AppendError(out, "lossy", realPartsChecked.message());
        partsTaken = false;
    }
    const RealParts realParts = realPartsChecked.ok() ? realPartsChecked.value() : RealParts{};
    const PartQ& losses = realParts.q;

    TransistorInputs transistors;
    std::array<std::string, 4> fromFiles;
    std::optional<double> fileMHz;
    if (const std::string problem =
            ApplyFiles(design, model, transistors, boxes, fromFiles, fileMHz, out);
        !problem.empty()) {
        AppendError(out, "transistors", problem);
        transistors = {};
        partsTaken = false;
    }

    // "Dimensiona rfc, L e C" writes its three results into their boxes as the window does, and
    // the match then reads those texts.
    std::array<std::array<char, ResultTextCapacity>, 3> sized{};
    if (design[DesignKey::Command] == "dimensiona") {
        const Checked<SizingInputs> checked = CheckSizing(model, boxes);
        if (!checked.ok()) {
            return Finished(out, &checked.message());
        }
        const SizingInputs& in = checked.value();
        const SizingOutcome sizing = SizeRfcLC(in.q1, in.Rin, in.Xin, in.f);
        if (!sizing.done()) {
            return Finished(out, &UndefinedMessage(sizing.outcome));
        }
        AppendNumber(out, "rfc", sizing.result.rfc);
        AppendNumber(out, "C", sizing.result.C);
        AppendNumber(out, "L", sizing.result.L);
        const std::array<std::pair<Input, double>, 3> written{{{Input::Rfc, sizing.result.rfc},
                                                               {Input::C, sizing.result.C},
                                                               {Input::L, sizing.result.L}}};
        for (std::size_t i = 0; i < written.size(); ++i) {
            const std::size_t n = WriteResultText(written[i].second, sized[i].data());
            boxes[IndexOf(written[i].first)] = std::string_view(sized[i].data(), n);
        }
    }

    const Checked<MatchingInputs> checked = CheckMatching(model, boxes);
    if (!checked.ok()) {
        return Finished(out, &checked.message());
    }
    const MatchingInputs& in = checked.value();
    const Checked<HeldTrimmers> heldChecked = CheckHeldTrimmers(design);
    if (!heldChecked.ok()) {
        AppendError(out, "C1_set", heldChecked.message());
        partsTaken = false;
    }
    const HeldTrimmers held = heldChecked.ok() ? heldChecked.value() : HeldTrimmers{};
    // The main window's verdict stays the error; the roots say what each one is.
    const MatchAndRoots solved =
        MatchWithRoots(in.q1, in.Lpar, in.f, in.rfc, in.C, in.L, in.Rin, in.Xin);
    const MatchResult& match = solved.match;
    const std::span<const RootReport> roots = solved.roots();
    if (IsUndefined(match.outcome)) {
        AppendRoots(out, "roots", roots);
        return Finished(out, &UndefinedMessage(match.outcome));
    }
    // Trimmers held where they are still have a response when the parts have no match.
    if (match.outcome == Outcome::NoMatch && !held.held) {
        AppendRoots(out, "roots", roots);
        // The lossy matches need no ideal one: they are the network's own.
        if (!realParts.ideal()) {
            Design d = in.designOf(match);
            d.losses = losses;
            AppendLossy(out, AnalyseLossy(d));
        }
        return Finished(out, &NoMatchMessage());
    }
    std::array<NumberObject, 2> trimmers;
    std::span<const NumberObject> formatted;
    if (match.done()) {
        trimmers = {NumberObject(match.C1), NumberObject(match.C2)};
        formatted = trimmers;
        AppendTrimmers(out, trimmers);
        const std::array<std::pair<std::string_view, double>, 6> results{{{"Req", match.Req},
                                                                          {"Xeq", match.Xeq},
                                                                          {"R", match.R},
                                                                          {"X", match.X},
                                                                          {"XA", match.XA},
                                                                          {"XB", match.XB}}};
        for (const auto& [key, value] : results) {
            AppendNumber(out, key, value);
        }
    }
    AppendRoots(out, "roots", roots, formatted);
    // One evaluation gives every figure below: across the band the files give Q1 and Q2 at each
    // frequency, as in the window; the figures of the window's choice, the ideal parts or the
    // board as built; the map, which no key reports, at its least. A line that asks for none of
    // them (a plain match) is spared it.
    const bool analysisAsked = design[DesignKey::Analysis] == "true";
    const bool yieldAsked = YieldAsked(design);
    const bool evaluated = analysisAsked || held.held || fileMHz || !realParts.ideal() ||
                           realParts.series || yieldAsked;
    // The span is the standard values' bands' too.
    const Checked<AnalysisChoices> choices = analysisAsked || realParts.series
                                                 ? CheckAnalysisChoices(design)
                                                 : Checked<AnalysisChoices>::Passed({});
    const Design network =
        fileMHz ? WithFileImpedances(in.designOf(match), transistors) : in.designOf(match);
    DesignRecord record =
        !evaluated ? DesignRecord{}
                   : EvaluateDesign(
                         {.network = network,
                          .matched = match.done(),
                          .roots = roots,
                          .q = losses,
                          .srf = realParts.srf,
                          .asBuilt = design[DesignKey::Figures] == "con perdite",
                          .held = held.held,
                          .scope = {.span = choices.ok() ? choices->span : AnalysisChoices{}.span,
                                    .mapSpan = choices.ok() ? choices->mapSpan : 0.2,
                                    .mapSide = 2,
                                    .analysis = analysisAsked && choices.ok(),
                                    .idealSweep = false},
                          .lossy = !realParts.ideal(),
                          .series = realParts.series});
    // The board as built: with the losses given, at the lossy match's trimmers (or those held).
    const Design& built = evaluated ? *record.built.first : network;
    if (held.held) {
        AppendNumber(out, "C1_set", built.C1);
        AppendNumber(out, "C2_set", built.C2);
        if (record.atF && record.atF->defined()) {
            AppendNumber(out, "return_loss_db", record.atF->returnLossDb);
            AppendNumber(out, "mismatch_loss_db", record.atF->mismatchLossDb);
        }
    }
    if (fileMHz) {
        const TransistorReport chain = ReportTransistors(transistors, *fileMHz, &built);
        if (chain.chainGainDb) {
            AppendKey(out, "chain_gain_db");
            AppendPlain(out, *chain.chainGainDb);
        }
        // The chain and the cure of each device, as the window evaluates them.
        if (const TransistorFiles files = ReadTransistorFiles(transistors);
            files.ok && record.design) {
            const Checked<TravelSetting> travel = CheckTravel(design);
            record.chain =
                std::make_shared<const ChainRecord>(OnLineThreads(lineThreads, [&](int n) {
                    return EvaluateChain(
                        ChainInputsOf(files, transistors, *fileMHz), *record.design,
                        {.travel = travel.ok() ? std::array{travel->c1, travel->c2}
                                               : std::array<std::optional<Travel>, 2>{},
                         .threads = unsigned(n)});
                }));
            AppendChainStability(out, *record.chain);
            if (record.chain->stability) {
                AppendStabilizer(out, *record.chain);
            }
        }
        if (chain.ok && transistors.q2) {
            AppendNoise(out, transistors, chain, built);
        }
    }

    if (!choices.ok()) {
        partsTaken = false;
        // The reader lets no other span through; a caller of RunDesign may.
        AppendError(out, "analysis", choices.message());
    } else if (analysisAsked) {
        const AnalysisRecord& analysis = record.analysis;
        AppendBands(out, analysis.bands);
        AppendTolerances(out, analysis.c1Tolerance, analysis.c2Tolerance);
    }
    if (record.lossy) {
        AppendLossy(out, *record.lossy);
    }
    if (record.standard) {
        AppendStandard(out, *record.standard, *realParts.series);
    }
    if (yieldAsked) {
        partsTaken &=
            AppendYield(out, record, CheckYield(design, CheckTravel(design)), lineThreads);
    }
    return Finished(out, nullptr) && partsTaken;
}

bool AppendLineResult(std::string_view line, std::string& out, const LineThreads* lineThreads) {
    const DesignReadOutcome read = ReadDesign(line, DesignSource::Line);
    if (!read.ok) {
        out += ErrorJson(read.message);
        return false;
    }
    return AppendResult(read.design, out, lineThreads);
}

} // namespace

DesignResult RunDesign(const DesignTexts& design) {
    DesignResult result;
    result.json.reserve(1024);
    result.ok = AppendResult(design, result.json, nullptr);
    return result;
}

DesignResult RunLine(std::string_view line) {
    DesignResult result;
    result.json.reserve(1024);
    result.ok = AppendLineResult(line, result.json, nullptr);
    return result;
}

namespace {

static_assert(BatchLineLimit == std::size_t(64) << 20, "LineTooLongMessage names the limit");

// Lines on their way through the batch: read in order, computed anywhere, written in order.
struct Chunk {
    std::string input;  // whole lines, each ending in '\n'
    std::string output; // their results, one line each
    std::size_t lines = 0, failed = 0;
    bool lineTooLong = false; // after its lines, one past the limit, skipped
    bool done = false;
};

void RunChunk(Chunk& chunk, std::size_t lineLimit, const LineThreads& lineThreads) {
    chunk.output.clear();
    chunk.output.reserve(chunk.input.size() * 4);
    chunk.lines = chunk.failed = 0;
    std::string_view rest = chunk.input;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        // The reader keeps no more than the limit of a line still open; one that ended within
        // the last read may be longer.
        const bool tooLong = line.size() > lineLimit;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        bool ok = false;
        if (tooLong) {
            chunk.output += ErrorJson(LineTooLongMessage);
        } else {
            ok = AppendLineResult(line, chunk.output, &lineThreads);
        }
        chunk.output += '\n';
        ++chunk.lines;
        chunk.failed += ok ? 0 : 1;
    }
    if (chunk.lineTooLong) {
        chunk.output += ErrorJson(LineTooLongMessage);
        chunk.output += '\n';
        ++chunk.lines;
        ++chunk.failed;
    }
}

constexpr std::size_t ChunkBytes = 1 << 16;

// Reads past the rest of a line that is not kept, into scratch; the bytes after its newline,
// empty at the end of the input (atEnd then true).
std::string SkipLine(const BatchIo& io, std::string& scratch, bool& atEnd) {
    scratch.resize(ChunkBytes);
    for (;;) {
        const std::size_t got = io.read(scratch.data(), scratch.size());
        if (got == 0) {
            atEnd = true;
            return {};
        }
        const std::string_view read(scratch.data(), got);
        if (const std::size_t end = read.find('\n'); end != std::string_view::npos) {
            return std::string(read.substr(end + 1));
        }
    }
}

} // namespace

BatchOutcome RunBatch(const BatchIo& io, unsigned threads) {
    threads = std::max(1u, threads);
    std::mutex mutex;
    std::condition_variable work, room;
    std::deque<Chunk*> waiting;                 // read, not yet taken
    std::deque<std::unique_ptr<Chunk>> inOrder; // read, not yet written
    // Written chunks, kept with their buffers: fresh ones cost page faults on every thread,
    // and the faults of one process queue on one lock.
    std::vector<std::unique_ptr<Chunk>> spare;
    bool ended = false;
    // The worker that finishes the head writes it and whatever follows it finished, one worker
    // at a time, so that the reading thread only reads.
    bool writing = false;
    BatchOutcome outcome; // under the mutex
    // Cores not running a chunk: a worker takes one for each chunk, and a yield line borrows
    // the rest for its boards, so that a chunk of long lines does not leave the others idle.
    unsigned freeCores = threads;
    const LineThreads lineThreads{[&] {
                                      std::lock_guard lock(mutex);
                                      return int(std::exchange(freeCores, 0u));
                                  },
                                  [&](int lent) {
                                      if (lent == 0) {
                                          return;
                                      }
                                      {
                                          std::lock_guard lock(mutex);
                                          freeCores += unsigned(lent);
                                      }
                                      work.notify_all();
                                  }};

    const auto writeFinished = [&] {
        for (;;) {
            std::unique_ptr<Chunk> head;
            {
                std::lock_guard lock(mutex);
                if (inOrder.empty() || !inOrder.front()->done) {
                    writing = false;
                    room.notify_one();
                    return;
                }
                head = std::move(inOrder.front());
                inOrder.pop_front();
            }
            room.notify_one();
            const bool failed = outcome.writeFailed || !io.write(head->output);
            head->done = false;
            std::lock_guard lock(mutex); // the reading thread looks at writeFailed
            outcome.lines += head->lines;
            outcome.failed += head->failed;
            outcome.writeFailed = failed;
            spare.push_back(std::move(head));
        }
    };

    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (;;) {
                Chunk* chunk = nullptr;
                {
                    std::unique_lock lock(mutex);
                    work.wait(lock, [&] {
                        return (freeCores > 0 && !waiting.empty()) || (ended && waiting.empty());
                    });
                    if (waiting.empty()) {
                        return;
                    }
                    chunk = waiting.front();
                    waiting.pop_front();
                    --freeCores;
                }
                RunChunk(*chunk, io.lineLimit, lineThreads);
                bool coreWanted = false;
                {
                    std::lock_guard lock(mutex);
                    // Only with every other core lent can a worker be waiting for this one.
                    coreWanted = freeCores++ == 0 && !waiting.empty();
                    chunk->done = true;
                    if (!writing && inOrder.front().get() == chunk) {
                        writing = true;
                    } else {
                        chunk = nullptr;
                    }
                }
                if (coreWanted) {
                    work.notify_one();
                }
                if (chunk) {
                    writeFinished();
                }
            }
        });
    }

    // Chunks read ahead of the writer: room for a worker that the machine's other load holds
    // up with the head, without its results holding up every other thread.
    const std::size_t inFlight = 8 * std::size_t(threads);
    std::string carry;       // the start of a line the last read cut
    bool carryLines = false; // carry holds whole lines too (what followed a skipped line)
    std::string scratch;     // where a line past the limit is read and dropped
    bool atEnd = false;
    for (;;) {
        std::unique_ptr<Chunk> chunk;
        {
            std::unique_lock lock(mutex);
            room.wait(lock, [&] { return inOrder.size() < inFlight; });
            if (outcome.writeFailed) {
                break;
            }
            if (!spare.empty()) {
                chunk = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (atEnd && carry.empty()) {
            break;
        }
        if (!chunk) {
            chunk = std::make_unique<Chunk>();
        }
        // Read straight into the chunk, after the line the last read cut.
        std::string& input = chunk->input;
        input.assign(carry);
        chunk->lineTooLong = false;
        std::size_t cut = carryLines ? input.rfind('\n') : std::string::npos; // the last newline
        carryLines = false;
        // A line still open past the limit is kept no further: the whole lines before it go,
        // then its error line.
        const auto openTooLong = [&] {
            const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
            if (input.size() - start <= io.lineLimit) {
                return false;
            }
            input.resize(start);
            chunk->lineTooLong = true;
            return true;
        };
        bool answer = io.answerEachRead && cut != std::string::npos;
        while (!openTooLong() && !atEnd && !answer &&
               (cut == std::string::npos || input.size() < ChunkBytes)) {
            const std::size_t at = input.size();
            input.resize(at + ChunkBytes);
            const std::size_t got = io.read(input.data() + at, ChunkBytes);
            input.resize(at + got);
            atEnd = got == 0;
            // Only the new bytes: a line longer than a read is not searched again and again.
            if (const std::size_t last = std::string_view(input).substr(at).rfind('\n');
                last != std::string_view::npos) {
                cut = at + last;
            }
            answer = io.answerEachRead && cut != std::string::npos;
        }
        if (chunk->lineTooLong) {
            carry = atEnd ? std::string() : SkipLine(io, scratch, atEnd);
            carryLines = carry.find('\n') != std::string::npos;
        } else {
            if (atEnd && !input.empty() && input.back() != '\n') {
                input += '\n'; // the last line needs no newline of its own
                cut = input.size() - 1;
            }
            if (cut == std::string::npos) {
                break; // nothing more at all
            }
            carry.assign(input, cut + 1);
            input.resize(cut + 1);
        }
        {
            std::lock_guard lock(mutex);
            waiting.push_back(chunk.get());
            inOrder.push_back(std::move(chunk));
        }
        work.notify_one();
    }
    {
        std::unique_lock lock(mutex);
        ended = true;
        work.notify_all();
        room.wait(lock, [&] { return inOrder.empty() && !writing; });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return outcome;
}

} // namespace tarvosel
