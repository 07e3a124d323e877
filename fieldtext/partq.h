#pragma once

#include "calc/response.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>

// The Q boxes of the real parts, checked and read alike by the analysis window and the command
// line. Qt Core only; showing a message is the caller's business.

namespace tarvosel {

// The parts in the order their boxes are checked, as messages and keys name them.
inline constexpr std::array<QStringView, 6> QBoxParts{u"rfc", u"L", u"C", u"C1", u"C2", u"Lpar"};
inline constexpr std::array<double PartQ::*, 6> QBoxFields{&PartQ::rfc, &PartQ::L,  &PartQ::C,
                                                           &PartQ::C1,  &PartQ::C2, &PartQ::Lpar};

struct QBoxesOutcome {
    bool passed = true;
    PartQ q;         // when passed: 0 for an empty box, an ideal part
    QString message; // the one message to show when !passed
};

// An empty box is an ideal part; any other text must be one positive, finite number. The first
// refusal ends the check.
QBoxesOutcome CheckQBoxes(const std::array<QStringView, 6>& texts);

} // namespace tarvosel
