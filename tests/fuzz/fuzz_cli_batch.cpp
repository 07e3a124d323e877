// Feeds arbitrary bytes to tarvosel-cli's batch reader, with a small line limit and reads of
// odd sizes: each line gets one result, in order, the one RunLine gives it alone or, past the
// limit, the refusal of its length.

#include "cli/designrun.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_cli_batch: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes choose the limit, the reads' size, the threads and the reading mode.
    const std::size_t limit = data[0] & 0x3f;
    const std::size_t piece = 1 + (data[1] & 0x3f);
    const unsigned threads = 1 + ((data[1] >> 6) & 1);
    const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

    std::size_t at = 0;
    std::string output;
    tarvosel::BatchIo io{[&](char* buffer, std::size_t room) {
                             const std::size_t n = std::min({room, piece, input.size() - at});
                             std::memcpy(buffer, input.data() + at, n);
                             at += n;
                             return n;
                         },
                         [&](std::string_view bytes) {
                             output += bytes;
                             return true;
                         }};
    io.answerEachRead = (data[1] & 0x80) != 0;
    io.lineLimit = limit;
    const tarvosel::BatchOutcome outcome = tarvosel::RunBatch(io, threads);

    std::string expected;
    std::size_t lines = 0, failed = 0;
    for (std::string_view rest = input; !rest.empty(); ++lines) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const bool tooLong = line.size() > limit;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const tarvosel::DesignResult result =
            tooLong
                ? tarvosel::DesignResult{false, tarvosel::ErrorJson(tarvosel::LineTooLongMessage)}
                : tarvosel::RunLine(line);
        expected += result.json + '\n';
        failed += result.ok ? 0 : 1;
    }
    Require(output == expected, "a result other than the line's own");
    Require(outcome.lines == lines && outcome.failed == failed && !outcome.writeFailed,
            "the counts");
    return 0;
}
