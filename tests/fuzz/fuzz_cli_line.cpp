// Feeds arbitrary bytes to tarvosel-cli's line reader: every line gets one JSON object back, an
// error (at the top or in a feature's object) exactly when it is not a design the window would
// compute in full, the match exactly when the top has none, and never a newline inside.

#include "cli/designrun.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_cli_line: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const tarvosel::DesignResult result = tarvosel::RunLine(line);
    Require(result.json.find('\n') == std::string::npos, "a newline inside a result");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(result.json.data(), qsizetype(result.json.size())), &error);
    Require(error.error == QJsonParseError::NoError && document.isObject(), "not a JSON object");
    const QJsonObject object = document.object();
    // The commands' error at the top; a feature's in its own object, the rest standing.
    bool failed = object.contains(QStringLiteral("error"));
    for (auto it = object.begin(); it != object.end(); ++it) {
        failed |= it->isObject() && it->toObject().contains(QStringLiteral("error"));
    }
    Require(failed != result.ok, "error and outcome disagree");
    const bool matched =
        object.contains(QStringLiteral("C1")) ||
        object.value(QStringLiteral("C1_set")).toObject().contains(QStringLiteral("value"));
    Require(object.contains(QStringLiteral("error")) != matched, "a match beside its error");
    return 0;
}
