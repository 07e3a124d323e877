#pragma once

// What a user may type into any box, for the tables that hold the window and the command line
// to one reading of it: a sign, a space, a trailing point, a decimal comma, a large exponent, one
// beyond the doubles, nothing, and a long text.

#include <QString>
#include <QStringList>

#include <bit>
#include <cstdint>

namespace tarvosel::testing {

inline QStringList TypedTexts() {
    using namespace Qt::StringLiterals;
    return {u"+5"_s,  u" 5"_s,    u"5."_s,   u"1,5"_s,
            u"3e7"_s, u"1e400"_s, QString(), u"1"_s + QString(200, u'0') + u".5"_s};
}

inline bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace tarvosel::testing
