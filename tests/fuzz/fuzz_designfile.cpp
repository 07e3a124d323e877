// Feeds arbitrary bytes to the design reader, as a file and as a command-line line. Its quick
// path must agree with the reader of the messages; whatever it accepts must come back unchanged
// through the writer; whatever it refuses must say something.

#include "designfile/designfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_designfile: %s\n", what);
        std::abort();
    }
}

void Check(std::string_view bytes, tarvosel::DesignSource source) {
    const tarvosel::DesignReadOutcome outcome = tarvosel::ReadDesign(bytes, source);
    // The quick reader and the one with the messages take the same designs, text for text.
    const tarvosel::DesignReadOutcome careful = tarvosel::ReadDesignWithMessages(bytes, source);
    Require(outcome.ok == careful.ok, "the two readers disagree");
    Require(outcome.message == careful.message, "the two readers' messages differ");
    for (const tarvosel::KeyRow& row : tarvosel::KeyTable()) {
        Require(!outcome.ok || outcome.design[row.key] == careful.design[row.key],
                "the two readers read a text differently");
    }
    if (!outcome.ok) {
        Require(!outcome.message.empty(), "a refusal without a message");
        return;
    }
    const std::string written = tarvosel::WriteDesign(outcome.design);
    Require(!written.empty(), "an accepted design that cannot be written");
    const tarvosel::DesignReadOutcome back =
        tarvosel::ReadDesign(written, tarvosel::DesignSource::File);
    Require(back.ok, "a written design that does not read back");
    for (const tarvosel::KeyRow& row : tarvosel::KeyTable()) {
        if (row.written) {
            Require(back.design[row.key] == outcome.design[row.key], "a text changed on the way");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes, tarvosel::DesignSource::File);
    Check(bytes, tarvosel::DesignSource::Line);
    return 0;
}
