#include "cli/designrun.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvosel {
namespace {

// A batch from memory, read in pieces of `piece` bytes, written to a string.
struct Memory {
    std::string input;
    std::size_t piece = 1 << 20;
    std::size_t at = 0;
    std::string output;
    int writesAllowed = -1; // -1: every write succeeds

    BatchIo io() {
        return {[this](char* buffer, std::size_t size) {
                    const std::size_t n = std::min({size, piece, input.size() - at});
                    std::memcpy(buffer, input.data() + at, n);
                    at += n;
                    return n;
                },
                [this](std::string_view bytes) {
                    if (writesAllowed == 0) {
                        return false;
                    }
                    writesAllowed -= writesAllowed > 0 ? 1 : 0;
                    output += bytes;
                    return true;
                }};
    }
};

std::string Design(int i) {
    return R"({"model": "serie", "serie": {"RL": "12.7", "XL": "-6.87"}, "Rin": "1.6", "Xin": )"
           R"("5.2", "f": ")" +
           std::to_string(400 + i % 200) + R"(", "Lpar": "6", "rfc": "50", "C": "30", "L": "9.4"})";
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Many lines of every kind through many threads and odd read sizes: each result stands where
// its line stood, as RunLine gives it alone.
TEST(Batch, KeepsTheOrderOnEveryThread) {
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i) {
        switch (i % 5) {
        case 0:
            lines.push_back("not json " + std::to_string(i));
            break;
        case 1:
            lines.push_back(R"({"f": ")" + std::to_string(i) + R"("})"); // refused: RL empty
            break;
        default:
            lines.push_back(Design(i));
        }
    }
    Memory memory;
    for (const std::string& line : lines) {
        memory.input += line + '\n';
    }
    memory.piece = 4093;
    const BatchOutcome outcome = RunBatch(memory.io(), 8);
    EXPECT_EQ(outcome.lines, lines.size());
    EXPECT_EQ(outcome.failed, lines.size() * 2 / 5);
    EXPECT_FALSE(outcome.writeFailed);
    const std::vector<std::string> results = Lines(memory.output);
    ASSERT_EQ(results.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); i += 997) {
        EXPECT_EQ(results[i], RunLine(lines[i]).json) << i;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(results[i].starts_with("{\"error\""), i % 5 < 2) << i;
    }
}

TEST(Batch, EveryLineGetsOneResult) {
    Memory memory;
    memory.input = Design(1) + "\r\n\n" + Design(2); // CRLF, a blank line, no final newline
    const BatchOutcome outcome = RunBatch(memory.io(), 3);
    const std::vector<std::string> results = Lines(memory.output);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], RunLine(Design(1)).json);
    EXPECT_EQ(results[1], R"({"error":"La riga non è un progetto di Tarvosel: il JSON non è )"
                          R"x(valido, non c'è nulla (riga 1, colonna 1)"})x");
    EXPECT_EQ(results[2], RunLine(Design(2)).json);
    EXPECT_EQ(outcome.failed, 1u);

    Memory empty;
    EXPECT_EQ(RunBatch(empty.io(), 2).lines, 0u);
    EXPECT_EQ(empty.output, "");
}

TEST(Batch, StopsWritingAfterAFailedWrite) {
    Memory memory;
    for (int i = 0; i < 5000; ++i) {
        memory.input += Design(i) + '\n';
    }
    memory.writesAllowed = 1;
    const BatchOutcome outcome = RunBatch(memory.io(), 4);
    EXPECT_TRUE(outcome.writeFailed);
    EXPECT_LT(Lines(memory.output).size(), 5000u);
}

// What a batch with this line limit writes, line by line: each line's own result, or the
// refusal of its length.
std::string Expected(std::string_view input, std::size_t limit) {
    std::string out;
    for (std::string line : Lines(input)) {
        const bool tooLong = line.size() > limit;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out += (tooLong ? ErrorJson(LineTooLongMessage) : RunLine(line).json) + '\n';
    }
    return out;
}

struct LongLineCase {
    const char* name;
    std::string input;
    std::size_t piece; // bytes per read
};

class LongLines : public testing::TestWithParam<LongLineCase> {};

// Around a small limit: a line at it is read, one past it (however the reads cut it, ended by
// its newline or by the input's end) is refused once and the lines after it are read.
TEST_P(LongLines, AreRefusedOnceAndSkipped) {
    constexpr std::size_t Limit = 12;
    for (const unsigned threads : {1u, 3u}) {
        Memory memory;
        memory.input = GetParam().input;
        memory.piece = GetParam().piece;
        BatchIo io = memory.io();
        io.lineLimit = Limit;
        const BatchOutcome outcome = RunBatch(io, threads);
        EXPECT_EQ(memory.output, Expected(memory.input, Limit)) << threads;
        EXPECT_EQ(outcome.lines, Lines(memory.input).size());
    }
}

const std::string AtLimit = "{\"f\": \"470\"}"; // 13 bytes, one past the limit
INSTANTIATE_TEST_SUITE_P(
    Batch, LongLines,
    testing::Values(LongLineCase{"AtTheLimit", "{\"f\": \"47\"}\n{}\n", 1},
                    LongLineCase{"OnePast", AtLimit + "\n{}\n", 1 << 16},
                    LongLineCase{"OnePastCrLf", "{\"f\": \"47\"}\r\n{\"f\":\"47\"}\r\n", 3},
                    LongLineCase{"LongAcrossReads", std::string(100, ' ') + "\n{}\n" + AtLimit, 7},
                    LongLineCase{"LongAtTheEnd", "{}\n" + std::string(100, ' '), 5},
                    LongLineCase{"ManyInOneRead",
                                 std::string(40, 'x') + "\n{}\n" + std::string(30, '{') + "\n\n" +
                                     AtLimit,
                                 1 << 16}),
    [](const testing::TestParamInfo<LongLineCase>& row) { return row.param.name; });

// Its shadow memory alone is larger than any limit worth setting: those builds check the output
// only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool AddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool AddressSanitizer = false;
#endif

// The address space this process has mapped, in bytes.
std::size_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * std::size_t(::sysconf(_SC_PAGESIZE));
}

// 100 MiB and 1 GiB of spaces before a short line, in a child that may map no more than
// 512 MiB beyond what it holds (the earlier tests' threads left their heaps mapped): the long
// line is refused at the real limit and the next one read, in bounded memory.
TEST(Batch, ALongLineKeepsMemoryBounded) {
    for (const std::size_t spaces : {std::size_t(100) << 20, std::size_t(1) << 30}) {
        SCOPED_TRACE(spaces);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!AddressSanitizer) {
                const rlim_t most = MappedBytes() + (std::size_t(512) << 20);
                const rlimit limit{most, most};
                if (::setrlimit(RLIMIT_AS, &limit) != 0) {
                    ::_exit(3);
                }
            }
            std::size_t at = 0;
            const std::string tail = "\n{}\n";
            std::string output;
            BatchIo io{[&](char* buffer, std::size_t size) {
                           const std::size_t n = std::min(size, spaces + tail.size() - at);
                           const std::size_t blank = at < spaces ? std::min(n, spaces - at) : 0;
                           std::memset(buffer, ' ', blank);
                           for (std::size_t k = blank; k < n; ++k) {
                               buffer[k] = tail[at + k - spaces];
                           }
                           at += n;
                           return n;
                       },
                       [&](std::string_view bytes) {
                           output += bytes;
                           return true;
                       }};
            try {
                RunBatch(io, 2);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(output == ErrorJson(LineTooLongMessage) + "\n" + RunLine("{}").json + "\n" ? 0
                                                                                               : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong output, 2: out of memory";
    }
}

// A script that writes a line and waits for its answer: every line is answered before the
// next is written. The wait is a guard against a hang, not a measure.
TEST(Batch, AnswersEachLineBeforeTheNextArrives) {
    const std::vector<std::string> lines{Design(1), "{}", Design(2), "not json"};
    std::mutex mutex;
    std::condition_variable answered;
    std::size_t sent = 0;
    std::string output;
    bool hung = false;
    BatchIo io{[&](char* buffer, std::size_t size) -> std::size_t {
                   std::unique_lock lock(mutex);
                   if (!answered.wait_for(lock, std::chrono::seconds(30),
                                          [&] { return Lines(output).size() == sent; })) {
                       hung = true;
                       return 0;
                   }
                   if (sent == lines.size()) {
                       return 0;
                   }
                   const std::string line = lines[sent++] + '\n';
                   EXPECT_LE(line.size(), size);
                   std::memcpy(buffer, line.data(), line.size());
                   return line.size();
               },
               [&](std::string_view bytes) {
                   {
                       std::lock_guard lock(mutex);
                       output += bytes;
                   }
                   answered.notify_all();
                   return true;
               }};
    io.answerEachRead = true;
    RunBatch(io, 2);
    EXPECT_FALSE(hung) << "no answer to line " << sent;
    const std::vector<std::string> results = Lines(output);
    ASSERT_EQ(results.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(results[i], RunLine(lines[i]).json);
    }
}

std::string YieldLine(int boards, int seed) {
    return R"({"model": "parallelo", "parallelo": {"RL": "20.3", "CL": "12.9", "Ls": "1"}, )"
           R"("Rin": "1.6", "Xin": "5.2", "f": "470", "Lpar": "6", "rfc": "50", "C": "30", )"
           R"("L": "9.4", "C1_range": [4.6, 5.1], "C2_range": [2.95, 3.25], "Q": {"L": "80"}, )"
           R"("yield": {"N": )" +
           std::to_string(boards) + R"(, "seed": )" + std::to_string(seed) +
           R"(, "distribution": "normale", "spread": {"L": 10, "Xin": 5, "Q_L": 20}}})";
}

std::size_t ThreadsNow() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::size_t(std::distance(begin(tasks), end(tasks)));
}

// Yield lines in one chunk: a line's boards go to the cores the other workers leave idle,
// and the results are the same bits on one thread and on many.
TEST(Batch, YieldLinesSpreadOverIdleCores) {
    Memory one;
    for (int i = 0; i < 6; ++i) {
        one.input += YieldLine(3000 + 977 * i, i) + '\n';
    }
    RunBatch(one.io(), 1);
    for (const unsigned threads : {2u, 5u}) {
        Memory many;
        many.input = one.input;
        RunBatch(many.io(), threads);
        EXPECT_EQ(many.output, one.output) << threads;
    }

    // While a long yield line runs, the process has more threads than the batch's own.
    constexpr unsigned Workers = 4;
    const std::string line = YieldLine(200'000, 7) + '\n';
    std::size_t reads = 0, before = 0, most = 0;
    std::atomic<bool> written{false};
    BatchIo io{[&](char* buffer, std::size_t) -> std::size_t {
                   if (reads++ == 0) {
                       before = ThreadsNow();
                       std::memcpy(buffer, line.data(), line.size());
                       return line.size();
                   }
                   const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                   while (!written && most <= before && std::chrono::steady_clock::now() < guard) {
                       most = std::max(most, ThreadsNow());
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                   }
                   return 0;
               },
               [&](std::string_view) {
                   written = true;
                   return true;
               }};
    io.answerEachRead = true;
    RunBatch(io, Workers);
    EXPECT_GT(most, before) << "the yield ran on its worker alone";
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The outputs of designs of every kind, byte for byte as they were when they were last checked
// against the window: a change in the reading, the checks or the writing of numbers shows here
// first. Regenerate batch.expected.jsonl only for a change of output that is meant.
TEST(Batch, WritesTheKnownOutput) {
    const std::string dir = TARVOSEL_GOLDEN_DIR;
    const std::string expected = FileText(dir + "/batch.expected.jsonl");
    ASSERT_FALSE(expected.empty());
    for (const unsigned threads : {1u, 4u}) {
        Memory memory;
        memory.input = FileText(dir + "/batch.jsonl");
        memory.piece = 777;
        RunBatch(memory.io(), threads);
        const std::vector<std::string> got = Lines(memory.output);
        const std::vector<std::string> want = Lines(expected);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
        }
    }
}

} // namespace
} // namespace tarvosel
