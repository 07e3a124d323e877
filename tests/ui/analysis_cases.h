#pragma once

// What the analysis window's tests share: designs from the cases the calc tests use, and the
// one shape of a text table's check.

#include "calc/circuit.h"
#include "calc/response.h"
#include "tests/calc/design_cases.h"

#include <QTest>

namespace tarvosel::testing {

// The case's design, its trimmers not set yet (MatchedDesign sets them from the first match).
inline Design DesignFrom(const DesignCase& c) {
    return DesignOf(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin, MatchResult{});
}

// The current row's "expected" is what `make` gives for its "input".
template <typename Input, typename Expected, typename Make> void CompareRow(Make make) {
    QFETCH(Input, input);
    QFETCH(Expected, expected);
    QCOMPARE(make(input), expected);
}

} // namespace tarvosel::testing
