// Feeds arbitrary bytes to tarvosel-cli's line reader: every line gets one JSON object back, an
// error exactly when it is not a design the window would compute, and never a newline inside.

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
    Require(object.contains(QStringLiteral("error")) != result.ok, "error and outcome disagree");
    Require(result.ok == object.contains(QStringLiteral("C1")), "a result without C1");
    return 0;
}
