#pragma once

#include "designfile/designfile.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// What tarvosel-cli does with a design: the window's checks and commands on its texts, the
// results as one line of JSON. No Qt beyond Core, no display.

namespace tarvosel {

struct DesignResult {
    bool ok = false;  // false: the object, or a part of it ("yield"), carries "error"
    std::string json; // one JSON object, no newline
};

// The design's results, as the window would compute them from the same texts.
DesignResult RunDesign(const DesignTexts& design);

// One line of a batch: a design as in a file, every key optional (DesignSource::Line).
DesignResult RunLine(std::string_view line);

// The error object for a message.
std::string ErrorJson(std::string_view message);

// A batch line's most bytes, its newline aside: a longer one is not kept, only skipped to its
// end, and gets LineTooLongMessage.
inline constexpr std::size_t BatchLineLimit = DesignFileSizeLimit;
inline constexpr std::string_view LineTooLongMessage = "La riga è troppo lunga: oltre 64 MiB";

// --batch: lines from read (which fills up to size bytes and returns how many, 0 at the end)
// to write, one result line each, in the input's order, computed on `threads` threads.
// A write that fails ends the run early.
struct BatchIo {
    std::function<std::size_t(char* buffer, std::size_t size)> read;
    std::function<bool(std::string_view bytes)> write;
    // Input from someone waiting for each answer (a pipe, a terminal): the lines a read
    // completes are answered before the next read, rather than once a chunk has filled.
    bool answerEachRead = false;
    std::size_t lineLimit = BatchLineLimit; // smaller for tests only
};
struct BatchOutcome {
    std::size_t lines = 0;
    std::size_t failed = 0; // lines whose result is an error
    bool writeFailed = false;
};
BatchOutcome RunBatch(const BatchIo& io, unsigned threads);

} // namespace tarvosel
