#pragma once

#include "calc/circuit.h"
#include "calc/response.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Yield: the share of boards, built from parts that spread around the design, whose two trimmers
// turned within their real travel bring the return loss back to a target. Each board is drawn
// from its own counter-based stream, so a seed gives one result whatever the number of threads.

namespace tarvosel {

// Every fixed quantity that can spread; the order is the ranking's tie order.
enum class SpreadPart {
    Rfc,
    C,
    L,
    Lpar,
    RL,
    CL,
    Ls,
    XL,
    Rin,
    Xin,
    QRfc,
    QL,
    QC,
    QC1,
    QC2,
    QLpar,
};
inline constexpr int SpreadPartCount = 16;

// The key of a part in the design file and on the command line: "rfc", "C", ..., "Q_L".
const char* SpreadPartKey(SpreadPart part);
// The part of a key, false for an unknown key.
bool SpreadPartOfKey(const std::string& key, SpreadPart& part);

enum class Distribution {
    Uniform, // evenly over nominal * (1 +- spread)
    Normal,  // spread is 3 sigma, truncated at +-3 sigma as incoming inspection would
};

// Its name in the design file and on the command line: "uniforme", "normale".
const char* DistributionKey(Distribution distribution);
bool DistributionOfKey(const std::string& key, Distribution& distribution);

struct Travel {
    double min = 0; // pF, > 0
    double max = 0; // pF, >= min, finite
};

inline constexpr std::int64_t MaxYieldBoards = 10'000'000;

struct YieldInput {
    Design nominal;                                      // C1 and C2 are not read
    Travel c1, c2;                                       // the trimmers' travel
    std::array<double, SpreadPartCount> spreadPercent{}; // +- % per part, 0 for exact
    Distribution distribution = Distribution::Uniform;
    std::int64_t boards = 10'000;
    std::uint64_t seed = 1;
    double targetDb = 20;
    bool ranking = true; // also each part's cost: its spread set to zero, on the same boards
    int histogramBins = 40;
};

double& SpreadPercent(YieldInput& input, SpreadPart part);
double SpreadPercent(const YieldInput& input, SpreadPart part);

struct YieldOptions {
    int threads = 0; // 0: every core
    const std::atomic<bool>* cancel = nullptr;
    // Called by the worker threads after each slice of boards: it must be cheap and
    // thread-safe (store into an atomic, say). done only grows.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
};

// Taken in this order: the first that holds is the board's class.
enum class BoardClass {
    Tunable,       // the best return loss within the travel reaches the target
    NoMatch,       // neither root of the match gives positive C1 and C2
    OutsideTravel, // a match exists, but only outside the travel
    BelowTarget,   // the rest: with losses, a board whose lossy solve did not settle
};
inline constexpr int BoardClassCount = 4;

// What became of a board with a match, for its histograms' bars: tuned with its match inside
// the travel, tuned only with a trimmer at an end of it, or neither.
enum class BinLayer { InsideTravel, AtTravelEnd, OutsideTravel, BelowTarget };
inline constexpr int BinLayerCount = 4;

// Counts of the needed C1 (or C2) in bins evenly over [low, high); the rest below and above.
// layers splits counts by BinLayer (each bin's layers sum to its count).
struct YieldHistogram {
    double low = 0, high = 0;
    std::vector<std::int64_t> counts;
    std::int64_t below = 0, above = 0;
    std::array<std::vector<std::int64_t>, BinLayerCount> layers;
};

struct RankEntry {
    SpreadPart part = SpreadPart::Rfc;
    double fractionWithout = 0; // the yield with this part's spread set to zero
    double cost = 0;            // fractionWithout - the yield: what its spread costs
    double costStandardError = 0;
};

struct YieldResult {
    std::int64_t boards = 0;
    std::array<std::int64_t, BoardClassCount> classCounts{};
    double fraction = 0; // tunable boards over boards
    double standardError = 0;
    std::array<double, BoardClassCount> classShare{};
    YieldHistogram c1, c2;          // the C1 and C2 each board with a match needs
    std::vector<RankEntry> ranking; // largest cost first; parts whose spread acts at all
    // Boards with no match inside the travel, whose best return loss over it was searched, and
    // those of them it tunes; the rest of the tunable ones have a match inside.
    std::int64_t bestSearches = 0, tunableByBestSetting = 0;
};

enum class YieldError {
    None,
    SpreadNegative, // part tells which
    SpreadTooLarge, // >= 100 %: a value could reach zero or change sign
    NoBoards,
    TooManyBoards,
    BadTarget,   // not in (0, ReturnLossCapDb]
    BadTravelC1, // not 0 < min <= max < infinity
    BadTravelC2,
    BadBins,
};

struct YieldCheck {
    YieldError error = YieldError::None;
    SpreadPart part = SpreadPart::Rfc; // for the spread errors
    bool ok() const { return error == YieldError::None; }
};

YieldCheck CheckYieldInput(const YieldInput& input);
// The Italian message for a failed check.
std::string YieldErrorText(const YieldCheck& check);

enum class YieldStatus { Done, Cancelled, Invalid };

struct YieldOutcome {
    YieldStatus status = YieldStatus::Invalid;
    YieldCheck check;   // why, when Invalid
    YieldResult result; // only when Done
};

YieldOutcome RunYield(const YieldInput& input, const YieldOptions& options = {});

// The result as the command line reports it, one JSON object: fraction, standard_error,
// classes (no_match, outside_travel, below_target, tunable, each a fraction), tunable_by
// (match_inside, best_setting: the tunable boards' two kinds, fractions of all), ranking (part,
// cost, standard_error, fraction_without, largest cost first) and boards; numbers as the
// shortest text that reads back.
std::string YieldJson(const YieldResult& result);

// --- The pieces, for tests and the benchmark ---

// One board's random numbers: part p's k-th draw is a function of (seed, board, p, k) alone,
// SplitMix64's output at counter (board, p, k) of the stream the seed starts.
class BoardStream {
public:
    BoardStream(std::uint64_t seed, std::uint64_t board)
        : key_(mix(seed) + (board << 32) * Gamma) {}

    std::uint64_t bits(int part, std::uint32_t k) const {
        return mix(key_ + ((static_cast<std::uint64_t>(part) << 24) | k) * Gamma);
    }
    // Evenly in [-1, 1) on 2^32 steps: parts 2m and 2m + 1 share one output, a half each.
    void uniformPair(int pair, double& even, double& odd) const {
        const std::uint64_t b = bits(UniformStream + pair, 0);
        even =
            static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(b))) * 0x1p-31;
        odd = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(b >> 32))) *
              0x1p-31;
    }
    double uniform(int part) const {
        double even, odd;
        uniformPair(part >> 1, even, odd);
        return part & 1 ? odd : even;
    }
    // Standard normal truncated to [-3, 3], by a ziggurat and rejection.
    double truncatedNormal(int part) const;

    // The uniform draws' streams lie past every part's own.
    static constexpr int UniformStream = 64;
    static constexpr std::uint64_t Gamma = 0x9e3779b97f4a7c15;
    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t key_;
};

// The matches of one board, done where C1 and C2 are positive: both roots of the closed form for
// ideal parts (the first whatever the sign of XB), both lossy matches with losses.
struct BoardMatches {
    MatchResult first, second;
};
BoardMatches SolveBoard(const Design& board);

struct BoardVerdict {
    BoardClass cls = BoardClass::NoMatch;
    bool matched = false; // C1 and C2 hold the match the board needs: one inside, else the first
    double C1 = 0, C2 = 0;
    bool bestSearched = false; // no match inside: the best over the travel was searched
};
BoardVerdict ClassifyBoard(const Design& board, const Travel& c1, const Travel& c2,
                           double targetDb);

// The best return loss at f over the whole travel rectangle, its interior included (-infinity
// where it has no value anywhere), from YieldSearchSamples values of C2; the search may stop as
// soon as it finds stopDb.
inline constexpr int YieldSearchSamples = 65;
double BestTravelReturnLoss(const Design& board, const Travel& c1, const Travel& c2, double stopDb);

// The board the draws make of the nominal design: each part's value times (1 + x * spread).
void ApplySpread(Design& board, const Design& nominal, SpreadPart part, double factor);
// Whether a part's spread changes anything in this design: its value (or Q) is not zero, and
// its model has it.
bool SpreadActs(const Design& nominal, SpreadPart part);

} // namespace tarvosel
