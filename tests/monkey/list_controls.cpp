// Prints the controls a user can click, one a line, for the xdotool pass to aim at:
//   <object name> <role> <left> <top> <width> <height>
// in logical pixels from the client area's top-left corner. Roles: option, box, calculate (the
// two commands that compute), clear, exit. Options first, then boxes, then buttons, each group
// in the table's order, so a seed keeps choosing the same controls.
#include "ui/controls.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdio>
#include <initializer_list>

namespace {

// Only the buttons named here are clicked at random; a command added later stays out of the
// pass until it is given a role.
const char* Role(const tarvosel::ControlRow& row) {
    using tarvosel::Control;
    switch (row.kind) {
    case tarvosel::Kind::OptionButton:
        return "option";
    case tarvosel::Kind::TextBox:
        return "box";
    default:
        break;
    }
    switch (row.key) {
    case Control::SizingButton:
    case Control::MatchingButton:
        return "calculate";
    case Control::ClearButton:
        return "clear";
    case Control::ExitButton:
        return "exit";
    default:
        return nullptr;
    }
}

} // namespace

int main() {
    for (const tarvosel::Kind kind :
         {tarvosel::Kind::OptionButton, tarvosel::Kind::TextBox, tarvosel::Kind::CommandButton}) {
        for (const tarvosel::ControlRow& row : tarvosel::ControlTable()) {
            const char* role = Role(row);
            if (row.kind != kind || !role) {
                continue;
            }
            const QRect place = tarvosel::InPixels(row.frame());
            std::printf("%s %s %d %d %d %d\n", row.name.toString().toUtf8().constData(), role,
                        place.left(), place.top(), place.width(), place.height());
        }
    }
    return 0;
}
