#include "cli/designrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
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
