/*
 * Estimates by random trial what share of boards with spread component values can still be tuned
 * to a target return loss within the trimmers' travel. RunYield checks the input, sets the
 * histograms' span from a first run of boards, then lets threads claim slices of board indices
 * from a shared counter. Engine makes a board from the seed and its index and ClassifyBoard judges
 * it, so the counts do not depend on the number of threads. Each thread fills its own Tally, and
 * the tallies are added up after the join. setBinning has to come before run.
 */
#include "calc/yield.h"

#include "calc/circuit.h"
#include "calc/lossy.h"
#include "calc/response.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tarvosel {

namespace {

// Indexed by the SpreadPart value, so the order must follow the enumeration. The same names go
// into the error texts and the JSON ranking.
constexpr std::array<const char*, SpreadPartCount> Keys = {
    "rfc", "C",   "L",     "Lpar", "RL",  "CL",   "Ls",   "XL",
    "Rin", "Xin", "Q_rfc", "Q_L",  "Q_C", "Q_C1", "Q_C2", "Q_Lpar",
};

constexpr double MinusInfinity = -std::numeric_limits<double>::infinity();

// 53 bits as a signed fraction, evenly in [-1, 1); and as [0, 1).
inline double SignedFraction(std::uint64_t bits) {
    // The signed shift keeps the top bit as the sign: the highest bit alone gives -2^52 and so -1.
    // The 11 bits dropped include the low 8 that pick the ziggurat's layer, so layer and position
    // share none.
    return static_cast<double>(static_cast<std::int64_t>(bits) >> 11) * 0x1p-52;
}
inline double Fraction(std::uint64_t bits) {
    return static_cast<double>(bits >> 11) * 0x1p-53;
}

// Marsaglia and Tsang's ziggurat of 256 layers of equal area V under exp(-x^2/2): layer i spans
// heights f(x[i]) to f(x[i + 1]) and widths to x[i]; the base layer holds the tail beyond R in
// its width x[0] = V / f(R).
struct Ziggurat {
    std::array<double, 257> x{};
    std::array<double, 257> f{};
};

Ziggurat BuildZiggurat() {
    constexpr double R = 3.6541528853610088;
    constexpr double V = 0.00492867323399;
    Ziggurat z;
    auto density = [](double v) { return std::exp(-0.5 * v * v); };
    z.x[0] = V / density(R);
    z.x[1] = R;
    for (int i = 1; i < 255; ++i) {
        // Equal area means V = x[i] (f(x[i + 1]) - f(x[i])), so the next height is V / x[i] +
        // f(x[i]), and the square root inverts the density.
        z.x[i + 1] = std::sqrt(-2 * std::log(V / z.x[i] + density(z.x[i])));
    }
    // Set and not computed: at the peak, rounding could push the height above 1, and the square
    // root would then be NaN.
    z.x[256] = 0;
    for (int i = 0; i < 257; ++i) {
        z.f[i] = density(z.x[i]);
    }
    return z;
}

// Built during static initialisation and read afterwards by the threads without a lock. A draw
// from another static initialiser could find it still zero.
const Ziggurat Zig = BuildZiggurat();

// Serves both as the cut of the draw and, in Engine, as the divisor of the spread; the two have to
// agree for the stated percentage to be the largest deviation.
constexpr double TruncateAt = 3;

} // namespace

const char* SpreadPartKey(SpreadPart part) {
    return Keys[static_cast<std::size_t>(part)];
}

bool SpreadPartOfKey(const std::string& key, SpreadPart& part) {
    for (int i = 0; i < SpreadPartCount; ++i) {
        if (key == Keys[static_cast<std::size_t>(i)]) {
            part = static_cast<SpreadPart>(i);
            return true;
        }
    }
    return false;
}

const char* DistributionKey(Distribution distribution) {
    return distribution == Distribution::Normal ? "normale" : "uniforme";
}

bool DistributionOfKey(const std::string& key, Distribution& distribution) {
    for (const Distribution d : {Distribution::Uniform, Distribution::Normal}) {
        if (key == DistributionKey(d)) {
            distribution = d;
            return true;
        }
    }
    return false;
}

double& SpreadPercent(YieldInput& input, SpreadPart part) {
    return input.spreadPercent[static_cast<std::size_t>(part)];
}

double SpreadPercent(const YieldInput& input, SpreadPart part) {
    return input.spreadPercent[static_cast<std::size_t>(part)];
}

double BoardStream::truncatedNormal(int part) const {
    // Draws beyond +-3 are drawn again, which leaves the truncated normal; the tail beyond R
    // (> 3) is one of them and needs no sampling of its own. 2^23 tries never run out.
    for (std::uint32_t k = 0; k < (1u << 24) - 1; k += 2) {
        // A try owns two counters, k for layer and position and k + 1 for the height, whether or
        // not the second is used. The draw thus does not depend on how many tries other parts
        // took.
        const std::uint64_t b = bits(part, k);
        const unsigned i = static_cast<unsigned>(b & 0xff);
        const double x = SignedFraction(b) * Zig.x[i];
        // Within the next layer's width the rectangle lies wholly under the curve, so no
        // exponential is needed.
        if (std::fabs(x) < Zig.x[i + 1]) {
            if (std::fabs(x) <= TruncateAt) {
                return x;
            }
            continue;
        }
        if (i == 0) {
            continue;
        }
        // The wedge between x[i + 1] and x[i]: a height uniform between the layer's two edges is
        // accepted when it falls under the curve.
        const double y = Zig.f[i] + Fraction(bits(part, k + 1)) * (Zig.f[i + 1] - Zig.f[i]);
        if (y < std::exp(-0.5 * x * x) && std::fabs(x) <= TruncateAt) {
            return x;
        }
    }
    return 0;
}

namespace {

// The design's value a part stands for; null where the design has none.
template <class D> auto Field(D& d, SpreadPart part) -> decltype(&d.rfc) {
    switch (part) {
    case SpreadPart::Rfc:
        return &d.rfc;
    case SpreadPart::C:
        return &d.C;
    case SpreadPart::L:
        return &d.L;
    case SpreadPart::Lpar:
        return &d.Lpar;
    case SpreadPart::RL:
        return &d.q1.RL;
    case SpreadPart::CL:
        return &d.q1.CL;
    case SpreadPart::Ls:
        return &d.q1.Ls;
    case SpreadPart::XL:
        return &d.q1.XL;
    case SpreadPart::Rin:
        return &d.Rin;
    case SpreadPart::Xin:
        return &d.Xin;
    case SpreadPart::QRfc:
        return &d.losses.rfc;
    case SpreadPart::QL:
        return &d.losses.L;
    case SpreadPart::QC:
        return &d.losses.C;
    case SpreadPart::QC1:
        return &d.losses.C1;
    case SpreadPart::QC2:
        return &d.losses.C2;
    case SpreadPart::QLpar:
        return &d.losses.Lpar;
    }
    return nullptr;
}

} // namespace

void ApplySpread(Design& board, const Design& nominal, SpreadPart part, double factor) {
    // Starts from the nominal value and not the board's present one, so repeated calls do not
    // compound and a factor of 1 puts the part back exact, which the ranking in Engine::run uses.
    if (double* to = Field(board, part)) {
        *to = *Field(nominal, part) * factor;
    }
}

bool SpreadActs(const Design& nominal, SpreadPart part) {
    const double* value = Field(nominal, part);
    // Zero times any factor stays zero, so such a part would only cost draws and a ranking entry.
    if (value == nullptr || *value == 0) {
        return false;
    }
    const bool parallel = nominal.q1.model == Q1Model::Parallel;
    switch (part) {
    case SpreadPart::CL:
    case SpreadPart::Ls:
        return parallel;
    case SpreadPart::XL:
        return !parallel;
    default:
        return true;
    }
}

namespace {

MatchResult FirstRoot(const Design& d) {
    return MatchC1C2(d.q1, d.Lpar, d.f, d.rfc, d.C, d.L, d.Rin, d.Xin);
}

bool Within(double v, const Travel& t) {
    return v >= t.min && v <= t.max;
}

bool Inside(const MatchResult& m, const Travel& c1, const Travel& c2) {
    return m.done() && Within(m.C1, c1) && Within(m.C2, c2);
}

bool Lossy(const Design& d) {
    const PartQ& q = d.losses;
    return q.rfc > 0 || q.L > 0 || q.C > 0 || q.C1 > 0 || q.C2 > 0 || q.Lpar > 0;
}

// Parts that are not ideal: a loss, or a choke's winding capacitance. The closed form's roots
// are then the lossy solve's.
bool RealParts(const Design& d) {
    return Lossy(d) || d.srf.rfc != 0 || d.srf.L != 0;
}

MatchResult AsMatch(const LossyRoot& r) {
    // An unrealisable root stays a default MatchResult, so that default must not count as done().
    MatchResult m;
    if (r.realisable) {
        m.outcome = Outcome::Done;
        m.C1 = r.C1;
        m.C2 = r.C2;
    }
    return m;
}

} // namespace

double BestTravelReturnLoss(const Design& board, const Travel& c1, const Travel& c2,
                            double stopDb) {
    const BestSetting best =
        BestReturnLoss(board, {c1.min, c1.max, c2.min, c2.max}, YieldSearchSamples, stopDb);
    return best.found ? best.returnLossDb : MinusInfinity;
}

BoardMatches SolveBoard(const Design& board) {
    if (RealParts(board)) {
        const LossyRoots r = LossyMatchesOf(board);
        return {AsMatch(r.first), AsMatch(r.second)};
    }
    BoardMatches m;
    for (const RootReport& r : MatchRoots(board.q1, board.Lpar, board.f, board.rfc, board.C,
                                          board.L, board.Rin, board.Xin)) {
        // Every status but NotRealisable counts as a match here, so a root refused for some other
        // reason still gives its C1 and C2.
        if (r.status != RootStatus::NotRealisable) {
            MatchResult& to = r.root == MatchRootChoice::First ? m.first : m.second;
            to = {.outcome = Outcome::Done, .C1 = r.C1, .C2 = r.C2, .XB = r.XB};
        }
    }
    return m;
}

namespace {

// The board's class once its main window's match is known not to lie inside the travel: either
// root inside tunes it (the first also where only the main window's rule on XB refuses it);
// else the best return loss over the whole travel decides.
BoardVerdict ClassifyBeyondFirst(const Design& board, const Travel& c1, const Travel& c2,
                                 double targetDb) {
    const BoardMatches m = SolveBoard(board);
    for (const MatchResult* r : {&m.first, &m.second}) {
        if (Inside(*r, c1, c2)) {
            return {.cls = BoardClass::Tunable, .matched = true, .C1 = r->C1, .C2 = r->C2};
        }
    }
    // The setting the board would have needed, for the histograms: the second root stands in when
    // the first is not realisable. With neither, needed is an undone result and matched becomes
    // false.
    const MatchResult& needed = m.first.done() ? m.first : m.second;
    BoardVerdict v{.matched = needed.done(), .bestSearched = true};
    if (v.matched) {
        v.C1 = needed.C1;
        v.C2 = needed.C2;
    }
    // A board without an exact match can still end up Tunable here, with matched false; run then
    // counts it in its class but in no histogram. targetDb is the stop value too, since it matters
    // only whether the target is reached.
    if (BestTravelReturnLoss(board, c1, c2, targetDb) >= targetDb) {
        v.cls = BoardClass::Tunable;
    } else if (!v.matched) {
        v.cls = BoardClass::NoMatch;
    } else {
        v.cls = BoardClass::OutsideTravel;
    }
    return v;
}

} // namespace

BoardVerdict ClassifyBoard(const Design& board, const Travel& c1, const Travel& c2,
                           double targetDb) {
    // Boards with real parts go straight to the full solve, because FirstRoot passes on neither
    // losses nor self-resonances.
    if (!RealParts(board)) {
        // The common case first: the main window's match inside the travel.
        const MatchResult first = FirstRoot(board);
        if (Inside(first, c1, c2)) {
            return {.cls = BoardClass::Tunable, .matched = true, .C1 = first.C1, .C2 = first.C2};
        }
    }
    return ClassifyBeyondFirst(board, c1, c2, targetDb);
}

// Reports the first fault found, spreads first in SpreadPart order. The negated tests refuse a NaN
// as well: a NaN spread is not below 0 but fails s < 100, so it comes out as SpreadTooLarge.
YieldCheck CheckYieldInput(const YieldInput& in) {
    for (int i = 0; i < SpreadPartCount; ++i) {
        const double s = in.spreadPercent[static_cast<std::size_t>(i)];
        const auto part = static_cast<SpreadPart>(i);
        if (s < 0) {
            return {YieldError::SpreadNegative, part};
        }
        // Below 100 percent the factor 1 + scale * draw stays above 0 for draws down to -1, or -3
        // with the normal's scale, so no value vanishes or changes sign.
        if (!(s < 100)) {
            return {YieldError::SpreadTooLarge, part};
        }
    }
    if (in.boards < 1) {
        return {YieldError::NoBoards};
    }
    if (in.boards > MaxYieldBoards) {
        return {YieldError::TooManyBoards};
    }
    if (!(in.targetDb > 0 && in.targetDb <= ReturnLossCapDb)) {
        return {YieldError::BadTarget};
    }
    auto travelOk = [](const Travel& t) {
        return t.min > 0 && t.min <= t.max && std::isfinite(t.max);
    };
    if (!travelOk(in.c1)) {
        return {YieldError::BadTravelC1};
    }
    if (!travelOk(in.c2)) {
        return {YieldError::BadTravelC2};
    }
    if (in.histogramBins < 1 || in.histogramBins > 10'000) {
        return {YieldError::BadBins};
    }
    return {};
}

std::string YieldErrorText(const YieldCheck& check) {
    // Read before the switch, so check.part must be a valid part even for errors that concern
    // none.
    const std::string part = SpreadPartKey(check.part);
    switch (check.error) {
    case YieldError::None:
        return {};
    case YieldError::SpreadNegative:
        return "La dispersione di " + part + " non può essere negativa.";
    case YieldError::SpreadTooLarge:
        return "La dispersione di " + part + " deve restare sotto il 100 %.";
    case YieldError::NoBoards:
        return "Il numero di schede deve essere almeno 1.";
    case YieldError::TooManyBoards:
        // The limits in these texts are literals: a change of MaxYieldBoards, ReturnLossCapDb or
        // the bin limit has to be repeated here.
        return "Il numero di schede non può superare 10000000.";
    case YieldError::BadTarget:
        return "La perdita di ritorno richiesta deve essere maggiore di 0 dB e al massimo "
               "200 dB.";
    case YieldError::BadTravelC1:
        return "La corsa di C1 deve avere un minimo maggiore di 0 pF e non oltre il massimo.";
    case YieldError::BadTravelC2:
        return "La corsa di C2 deve avere un minimo maggiore di 0 pF e non oltre il massimo.";
    case YieldError::BadBins:
        return "Il numero di classi dell'istogramma deve essere tra 1 e 10000.";
    }
    return {};
}

namespace {

void AppendNumber(std::string& out, double v) {
    char buffer[32];
    // to_chars writes the shortest text that reads back as the same double, with a point whatever
    // the locale, and 32 characters are enough for it. Ten million comes out as 1e+07, still a
    // JSON number. v has to be finite, as JSON has no inf or nan.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

void AppendField(std::string& out, const char* key, double v) {
    out += '"';
    out += key;
    out += "\":";
    AppendNumber(out, v);
}

} // namespace

std::string YieldJson(const YieldResult& r) {
    std::string out = "{";
    AppendField(out, "fraction", r.fraction);
    out += ',';
    AppendField(out, "standard_error", r.standardError);
    out += ",\"classes\":{";
    auto share = [&](BoardClass c) { return r.classShare[static_cast<std::size_t>(c)]; };
    AppendField(out, "no_match", share(BoardClass::NoMatch));
    out += ',';
    AppendField(out, "outside_travel", share(BoardClass::OutsideTravel));
    out += ',';
    AppendField(out, "below_target", share(BoardClass::BelowTarget));
    out += ',';
    AppendField(out, "tunable", share(BoardClass::Tunable));
    out += "},\"tunable_by\":{";
    const double n = r.boards > 0 ? static_cast<double>(r.boards) : 1;
    const auto byBest = static_cast<double>(r.tunableByBestSetting);
    // Splits the tunable share by how it was reached: of 10000 boards with 9000 tunable, 500 of
    // them through the best setting, match_inside is 0.85 and best_setting 0.05.
    AppendField(out, "match_inside",
                (static_cast<double>(r.classCounts[std::size_t(BoardClass::Tunable)]) - byBest) /
                    n);
    out += ',';
    AppendField(out, "best_setting", byBest / n);
    out += "},\"ranking\":[";
    for (std::size_t k = 0; k < r.ranking.size(); ++k) {
        const RankEntry& e = r.ranking[k];
        out += k == 0 ? "{\"part\":\"" : ",{\"part\":\"";
        out += SpreadPartKey(e.part);
        out += "\",";
        AppendField(out, "cost", e.cost);
        out += ',';
        AppendField(out, "standard_error", e.costStandardError);
        out += ',';
        AppendField(out, "fraction_without", e.fractionWithout);
        out += '}';
    }
    out += "],";
    AppendField(out, "boards", static_cast<double>(r.boards));
    out += '}';
    return out;
}

namespace {

struct ActivePart {
    SpreadPart part;
    double scale; // the draw's multiplier: spread as a fraction, over 3 for the normal's 3 sigma
};

struct Binning {
    double low = 0, high = 1, perUnit = 1;
    int bins = 1;

    // The bin counted, or -1 for one below or above.
    std::ptrdiff_t add(std::vector<std::int64_t>& counts, std::int64_t& below, std::int64_t& above,
                       double v) const {
        if (v < low) {
            ++below;
            return -1;
        }
        const double at = (v - low) * perUnit;
        // Tested on the scaled value, since rounding can bring it to bins even for a v just below
        // high. A NaN also lands here, so the index below stays within counts.
        if (!(at < bins)) {
            ++above;
            return -1;
        }
        ++counts[static_cast<std::size_t>(at)];
        return static_cast<std::ptrdiff_t>(at);
    }
};

// One thread's counts; merged at the end, so the sums are the same whatever the threads.
struct alignas(64) Tally {
    // The 64-byte alignment keeps the plain counters of two threads off a common 64-byte cache
    // line, where their writes would slow each other down.
    std::array<std::int64_t, BoardClassCount> classes{};
    std::vector<std::int64_t> c1, c2;
    std::int64_t c1Below = 0, c1Above = 0, c2Below = 0, c2Above = 0;
    std::array<std::vector<std::int64_t>, BinLayerCount> c1Layers, c2Layers;
    std::vector<std::int64_t> tunableWithout, gained, lost;
    std::int64_t bestSearches = 0, tunableByBest = 0;
};

class Engine {
public:
    // Keeps a reference to the input, which must therefore outlive the engine.
    explicit Engine(const YieldInput& in)
        : in_(in) {
        const bool normal = in.distribution == Distribution::Normal;
        for (int i = 0; i < SpreadPartCount; ++i) {
            const auto part = static_cast<SpreadPart>(i);
            const double s = SpreadPercent(in, part);
            if (s > 0 && SpreadActs(in.nominal, part)) {
                // A spread of 5 percent gives 0.05 for uniform draws and 0.01667 for normal ones,
                // whose largest draw of 3 then reaches the same 5 percent.
                active_.push_back({part, normal ? s / (100 * TruncateAt) : s / 100});
            }
        }
        normal_ = normal;
        lossy_ = Lossy(in.nominal);
        pairs_ = lossy_ ? SpreadPartCount / 2 : 5;
        for (const ActivePart& a : active_) {
            scale_[static_cast<std::size_t>(a.part)] = a.scale;
        }
    }

    const std::vector<ActivePart>& active() const { return active_; }

    // Depends on the input and the index alone, so the pilot, the slices and any thread get the
    // same board for the same index.
    Design board(std::int64_t index) const {
        const BoardStream stream(in_.seed, static_cast<std::uint64_t>(index));
        // Straight-line code for every part: an exact part has scale 0, so its factor is 1.
        std::array<double, SpreadPartCount> x{};
        if (normal_) {
            for (const ActivePart& a : active_) {
                const int p = static_cast<int>(a.part);
                x[static_cast<std::size_t>(p)] = stream.truncatedNormal(p);
            }
        } else {
            for (int pair = 0; pair < pairs_; ++pair) {
                const auto even = static_cast<std::size_t>(2 * pair);
                stream.uniformPair(pair, x[even], x[even + 1]);
            }
        }
        const Design& n = in_.nominal;
        const auto& k = scale_;
        Design d = n;
        // k and x are indexed by SpreadPart, so the literals 0 to 9 must match the enumeration's
        // order. An L of 100 nH with scale 0.05 and draw -0.4 becomes 98 nH.
        d.rfc = n.rfc * (1 + k[0] * x[0]);
        d.C = n.C * (1 + k[1] * x[1]);
        d.L = n.L * (1 + k[2] * x[2]);
        d.Lpar = n.Lpar * (1 + k[3] * x[3]);
        d.q1.RL = n.q1.RL * (1 + k[4] * x[4]);
        d.q1.CL = n.q1.CL * (1 + k[5] * x[5]);
        d.q1.Ls = n.q1.Ls * (1 + k[6] * x[6]);
        d.q1.XL = n.q1.XL * (1 + k[7] * x[7]);
        d.Rin = n.Rin * (1 + k[8] * x[8]);
        d.Xin = n.Xin * (1 + k[9] * x[9]);
        if (lossy_) {
            for (int p = static_cast<int>(SpreadPart::QRfc); p < SpreadPartCount; ++p) {
                const auto i = static_cast<std::size_t>(p);
                ApplySpread(d, n, static_cast<SpreadPart>(p), 1 + k[i] * x[i]);
            }
        }
        return d;
    }

    BoardVerdict verdict(const Design& d) const {
        return ClassifyBoard(d, in_.c1, in_.c2, in_.targetDb);
    }

    // Has to run before the workers start: run reads the binnings without a lock, and their bin
    // count must match the size of the tally's vectors.
    void setBinning(const Binning& b1, const Binning& b2) {
        bin1_ = b1;
        bin2_ = b2;
    }

    // Takes the boards from `from` up to but not including `to` and writes to t alone, so threads
    // may share one engine as long as each brings its own tally.
    void run(std::int64_t from, std::int64_t to, Tally& t) const {
        for (std::int64_t i = from; i < to; ++i) {
            const Design d = board(i);
            const BoardVerdict v = verdict(d);
            ++t.classes[static_cast<std::size_t>(v.cls)];
            t.bestSearches += v.bestSearched;
            t.tunableByBest += v.bestSearched && v.cls == BoardClass::Tunable;
            if (v.matched) {
                // A tunable board counts as InsideTravel when a root lay inside, and as
                // AtTravelEnd when the search over the travel had to find the setting.
                const BinLayer layer =
                    v.cls == BoardClass::Tunable
                        ? (v.bestSearched ? BinLayer::AtTravelEnd : BinLayer::InsideTravel)
                    : v.cls == BoardClass::OutsideTravel ? BinLayer::OutsideTravel
                                                         : BinLayer::BelowTarget;
                const auto l = static_cast<std::size_t>(layer);
                if (const auto b = bin1_.add(t.c1, t.c1Below, t.c1Above, v.C1); b >= 0) {
                    ++t.c1Layers[l][static_cast<std::size_t>(b)];
                }
                if (const auto b = bin2_.add(t.c2, t.c2Below, t.c2Above, v.C2); b >= 0) {
                    ++t.c2Layers[l][static_cast<std::size_t>(b)];
                }
            }
            if (!in_.ranking) {
                continue;
            }
            const bool tunable = v.cls == BoardClass::Tunable;
            for (std::size_t k = 0; k < active_.size(); ++k) {
                // The same board with one part put back to nominal and the other draws kept.
                // Comparing the pair leaves out the scatter between different boards; it costs one
                // more verdict per active part.
                Design without = d;
                ApplySpread(without, in_.nominal, active_[k].part, 1);
                const bool t2 = verdict(without).cls == BoardClass::Tunable;
                t.tunableWithout[k] += t2;
                t.gained[k] += t2 && !tunable;
                // Making a part exact can also lose a board, where its deviation had offset
                // another part's.
                t.lost[k] += tunable && !t2;
            }
        }
    }

private:
    const YieldInput& in_;
    std::vector<ActivePart> active_;
    std::array<double, SpreadPartCount> scale_{}; // per part, SpreadPart order; 0 for exact
    bool lossy_ = false; // every board then, as a spread below 100 % keeps each Q above 0
    int pairs_ = 5;      // the uniform outputs a board draws: its values, and its Qs if lossy
    bool normal_ = false;
    Binning bin1_, bin2_;
};

Binning BinningOver(double lo, double hi, int bins) {
    // Equal ends would make perUnit infinite, so a span is made: 50 becomes 47.5 to 52.5.
    if (!(hi > lo)) {
        const double pad = lo != 0 ? 0.05 * std::fabs(lo) : 1;
        lo -= pad;
        hi += pad;
    } else {
        // The 2 percent margin keeps the largest value out of the above count. 10 to 110 becomes 8
        // to 112; with 52 bins perUnit is 0.5 and 20 falls in bin 6.
        const double pad = 0.02 * (hi - lo);
        lo -= pad;
        hi += pad;
    }
    return {.low = lo, .high = hi, .perUnit = bins / (hi - lo), .bins = bins};
}

} // namespace

YieldOutcome RunYield(const YieldInput& in, const YieldOptions& options) {
    YieldOutcome out;
    out.check = CheckYieldInput(in);
    if (!out.check.ok()) {
        return out;
    }
    Engine engine(in);
    const std::size_t bins = static_cast<std::size_t>(in.histogramBins);
    const std::size_t parts = engine.active().size();

    // The histograms' span: the travel and the needs of the first boards, the same boards
    // whatever the threads.
    double lo1 = in.c1.min, hi1 = in.c1.max, lo2 = in.c2.min, hi2 = in.c2.max;
    // These boards are computed again in the main run, as nothing can be binned before the span is
    // known. Later boards that need more than the span go to below or above.
    const std::int64_t pilot = std::min<std::int64_t>(in.boards, 1024);
    for (std::int64_t i = 0; i < pilot; ++i) {
        const BoardVerdict v = engine.verdict(engine.board(i));
        if (v.matched) {
            lo1 = std::min(lo1, v.C1), hi1 = std::max(hi1, v.C1);
            lo2 = std::min(lo2, v.C2), hi2 = std::max(hi2, v.C2);
        }
    }
    const Binning bin1 = BinningOver(lo1, hi1, in.histogramBins);
    const Binning bin2 = BinningOver(lo2, hi2, in.histogramBins);
    engine.setBinning(bin1, bin2);

    constexpr std::int64_t Slice = 2048;
    // Rounded up: 5000 boards make 3 slices of 2048, 2048 and 904.
    const std::int64_t slices = (in.boards + Slice - 1) / Slice;
    int threads = options.threads > 0
                      ? options.threads
                      : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // No more threads than slices. With boards >= 1 there is at least one of both, so tallies[0]
    // exists.
    threads = static_cast<int>(std::min<std::int64_t>(threads, slices));

    std::vector<Tally> tallies(static_cast<std::size_t>(threads));
    for (Tally& t : tallies) {
        t.c1.assign(bins, 0);
        t.c2.assign(bins, 0);
        for (std::size_t l = 0; l < BinLayerCount; ++l) {
            t.c1Layers[l].assign(bins, 0);
            t.c2Layers[l].assign(bins, 0);
        }
        t.tunableWithout.assign(parts, 0);
        t.gained.assign(parts, 0);
        t.lost.assign(parts, 0);
    }
    // Relaxed order is enough for these counters: the tallies are read after the joins, which make
    // the threads' writes visible.
    std::atomic<std::int64_t> next{0}, done{0};
    std::atomic<bool> cancelled{false};
    auto work = [&](Tally& tally) {
        for (;;) {
            const std::int64_t s = next.fetch_add(1, std::memory_order_relaxed);
            if (s >= slices) {
                return;
            }
            // Looked at between slices, so the slices under way are still finished. A cancel that
            // comes once the last slice is running is ignored, and the run ends as Done.
            if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
                cancelled.store(true, std::memory_order_relaxed);
                return;
            }
            const std::int64_t from = s * Slice, to = std::min(in.boards, from + Slice);
            engine.run(from, to, tally);
            const std::int64_t now =
                done.fetch_add(to - from, std::memory_order_relaxed) + (to - from);
            if (options.progress) {
                // Called from whichever thread finished the slice, several possibly at once, so
                // the callback must be thread-safe and now may arrive out of order.
                options.progress(now, in.boards);
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) {
        pool.emplace_back(work, std::ref(tallies[static_cast<std::size_t>(t)]));
    }
    work(tallies[0]);
    for (std::thread& t : pool) {
        t.join();
    }
    // The partial tallies are dropped: a cancelled run leaves the result at its defaults.
    if (cancelled.load()) {
        out.status = YieldStatus::Cancelled;
        return out;
    }

    YieldResult& r = out.result;
    r.boards = in.boards;
    for (const auto& [h, bin] : {std::pair{&r.c1, &bin1}, std::pair{&r.c2, &bin2}}) {
        h->low = bin->low;
        h->high = bin->high;
        h->counts.assign(bins, 0);
        for (std::vector<std::int64_t>& layer : h->layers) {
            layer.assign(bins, 0);
        }
    }
    std::vector<std::int64_t> without(parts, 0), gained(parts, 0), lost(parts, 0);
    for (const Tally& t : tallies) {
        for (int c = 0; c < BoardClassCount; ++c) {
            r.classCounts[static_cast<std::size_t>(c)] += t.classes[static_cast<std::size_t>(c)];
        }
        for (std::size_t b = 0; b < bins; ++b) {
            r.c1.counts[b] += t.c1[b];
            r.c2.counts[b] += t.c2[b];
            for (std::size_t l = 0; l < BinLayerCount; ++l) {
                r.c1.layers[l][b] += t.c1Layers[l][b];
                r.c2.layers[l][b] += t.c2Layers[l][b];
            }
        }
        r.c1.below += t.c1Below, r.c1.above += t.c1Above;
        r.c2.below += t.c2Below, r.c2.above += t.c2Above;
        for (std::size_t k = 0; k < parts; ++k) {
            without[k] += t.tunableWithout[k], gained[k] += t.gained[k], lost[k] += t.lost[k];
        }
        r.bestSearches += t.bestSearches;
        r.tunableByBestSetting += t.tunableByBest;
    }
    const double n = static_cast<double>(in.boards);
    for (int c = 0; c < BoardClassCount; ++c) {
        r.classShare[static_cast<std::size_t>(c)] =
            static_cast<double>(r.classCounts[static_cast<std::size_t>(c)]) / n;
    }
    r.fraction = r.classShare[static_cast<std::size_t>(BoardClass::Tunable)];
    // The binomial standard error: a fraction of 0.9 over 10000 boards gives sqrt(0.09 / 10000) =
    // 0.003.
    r.standardError = std::sqrt(r.fraction * (1 - r.fraction) / n);
    if (in.ranking) {
        for (std::size_t k = 0; k < parts; ++k) {
            // The paired difference per board is +1, 0 or -1; its mean is the cost.
            const double mean = static_cast<double>(gained[k] - lost[k]) / n;
            // The difference squared is 1 for a board gained or lost, so square - mean^2 is its
            // variance. With 30 gained and 10 lost of 1000, mean is 0.02, square 0.04 and the
            // standard error sqrt(0.0396 / 1000) = 0.0063. The max keeps rounding from handing the
            // root a negative number.
            const double square = static_cast<double>(gained[k] + lost[k]) / n;
            r.ranking.push_back(
                {.part = engine.active()[k].part,
                 .fractionWithout = static_cast<double>(without[k]) / n,
                 .cost = mean,
                 .costStandardError = std::sqrt(std::max(0.0, square - mean * mean) / n)});
        }
        // Parts with equal cost keep their SpreadPart order, so the ranking is repeatable.
        std::stable_sort(r.ranking.begin(), r.ranking.end(),
                         [](const RankEntry& a, const RankEntry& b) { return a.cost > b.cost; });
    }
    out.status = YieldStatus::Done;
    return out;
}

} // namespace tarvosel
