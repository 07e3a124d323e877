#pragma once

#include "fieldtext.h"
#include "messagebox/messagebox.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

// GoogleTest shows a QString as its text rather than as its bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Two doubles are the same when their bits are: -0 is not 0 here. Printed with to_chars so
// that the locale of the run cannot change the digits.
inline std::string Digits(double value) {
    std::array<char, 64> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), written.ptr);
}

inline testing::AssertionResult SameDouble(double actual, double expected) {
    if (std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "got " << Digits(actual) << ", want " << Digits(expected);
}

// Records the messages shown while it lives, in place of the real box.
class RecordedMessages {
public:
    RecordedMessages()
        : previous_(tarvosel::SetMessagePresenter(
              [this](const QString& message) { messages.append(message); })) {}
    ~RecordedMessages() { tarvosel::SetMessagePresenter(std::move(previous_)); }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

    QStringList messages;

private:
    tarvosel::MessagePresenter previous_;
};
