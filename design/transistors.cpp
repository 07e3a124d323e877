/*
 * Reads a design's transistor texts into a TransistorSetting: for each side a Touchstone file and
 * a termination, then the stabilizer. CheckTransistors goes through the Sides table and takes a
 * file either from the copy kept in the design or, if allowed, from disk through ReadInto, which
 * ReadTransistorFile shares. Terminations written as text end in CheckTerminationBoxes, so text
 * and boxes obey the same rules. The first problem met ends the reading with its message, and no
 * partial setting is returned.
 */
#include "design/transistors.h"

#include "design/features.h"
#include "touchstone/stability.h"

#include <array>
#include <cmath>
#include <utility>

namespace tarvosel {
namespace {

struct SideKeys {
    DesignKey name, copy, termination;
    const char* terminationKey;
};
// The order is relied upon: CheckTransistors takes index 0 as Q1 and index 1 as Q2 when it chooses
// the fields to fill.
constexpr std::array<SideKeys, 2> Sides{{
    {DesignKey::Q1Touchstone, DesignKey::Q1TouchstoneData, DesignKey::Q1Source, "q1_source"},
    {DesignKey::Q2Touchstone, DesignKey::Q2TouchstoneData, DesignKey::Q2Load, "q2_load"},
}};

std::string KeyRefused(const char* key, const std::string& why) {
    return std::string("La chiave \"") + key + "\" non si legge. " + why;
}

// The file read and parsed into file; else why not, naming it as shown.
std::string ReadInto(const std::string& path, const std::string& shown,
                     std::optional<TransistorFileSetting>& file) {
    std::string bytes;
    std::string problem = ReadTouchstoneBytes(path, bytes);
    if (problem.empty()) {
        // The number of ports is taken from the file's name, so the path matters to the parsing as
        // well as to the opening.
        ReadOutcome read = ReadTouchstone(bytes, PortsFromName(path));
        if (read.ok) {
            // The bytes are moved out only now, after the parser has read them. On failure file is
            // left untouched, and an empty return means that it holds a value.
            file = TransistorFileSetting{{path, std::move(bytes)}, std::move(read.data)};
            return {};
        }
        problem = std::move(read.message);
    }
    return "Il file «" + shown + "» non è stato letto. " + problem;
}

// Strips blanks and tabs only; a line break stays and makes the text differ from "coniugato".
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

Checked<Termination> CheckTerminationBoxes(DeviceSide side, std::string_view r,
                                           std::string_view x) {
    const std::string_view device = side == DeviceSide::Q1Output ? "Q1" : "Q2";
    std::array<double, 2> z{};
    for (std::size_t i = 0; i < z.size(); ++i) {
        const std::string what = std::string(i == 0 ? "la R" : "la X") + " della terminazione di " +
                                 std::string(device) + " in ohm";
        // R is checked before X, so with both wrong the message is about R.
        const Checked<double> value = CheckNumberBox(i == 0 ? r : x, what);
        if (!value.ok()) {
            return Checked<Termination>::RefusedAs(value);
        }
        // Infinity would pass the test for a positive R, and X has no range test at all, so both
        // are stopped here.
        if (!std::isfinite(value.value())) {
            return Checked<Termination>::Refused("Il valore scritto per " + what + " è fuori scala",
                                                 Refusal::Rule);
        }
        z[i] = value.value();
    }
    // Refuses 0 as well as negative values; X may have either sign.
    if (!(z[0] > 0)) {
        return Checked<Termination>::Refused(
            "La resistenza della terminazione deve essere positiva.", Refusal::Rule);
    }
    return Checked<Termination>::Passed({false, {z[0], z[1]}});
}

Checked<Termination> CheckTermination(DeviceSide side, std::string_view text) {
    const std::string_view t = TrimBlanks(text);
    if (t == "coniugato") {
        return Checked<Termination>::Passed({true, {50, 0}});
    }
    // The length test comes first because front() and back() must not be called on an empty text.
    // Anything not in brackets becomes empty and is refused below.
    const std::string_view inside =
        t.size() >= 2 && t.front() == '[' && t.back() == ']' ? t.substr(1, t.size() - 2) : "";
    // A comma followed by a blank is sought first, so that a comma within a number does not split
    // it: "[12,5, 3]" gives "12,5" and "3". Only without one does the first bare comma count, as
    // in "[50,10]".
    std::size_t comma = inside.find(", ");
    // When nothing was found this sum wraps around, harmlessly: it is set again below, and the
    // text is refused before use if there is no comma at all.
    std::size_t after = comma + 2;
    if (comma == std::string_view::npos) {
        comma = inside.find(',');
        after = comma + 1;
    }
    if (inside.empty() || comma == std::string_view::npos) {
        return Checked<Termination>::Refused(
            "La terminazione deve essere \"coniugato\" oppure [R, X] in ohm.");
    }
    return CheckTerminationBoxes(side, inside.substr(0, comma), inside.substr(after));
}

TransistorInputs TransistorSetting::inputs() const {
    TransistorInputs in;
    if (q1) {
        // Only the name and text go on, not the parsed data.
        in.q1 = q1->text;
    }
    if (q2) {
        in.q2 = q2->text;
    }
    in.q1Source = q1Source;
    in.q2Load = q2Load;
    in.stabilizer = stabilizer;
    return in;
}

Checked<TransistorFileSetting> ReadTransistorFile(const std::string& path,
                                                  const std::string& shown) {
    std::optional<TransistorFileSetting> file;
    if (std::string problem = ReadInto(path, shown, file); !problem.empty()) {
        return Checked<TransistorFileSetting>::Refused(std::move(problem));
    }
    // ReadInto fills file whenever it reports no problem, so the dereference is valid.
    return Checked<TransistorFileSetting>::Passed(std::move(*file));
}

Checked<TransistorSetting> CheckTransistors(const DesignTexts& design, FileReading reading) {
    TransistorSetting setting;
    for (std::size_t i = 0; i < Sides.size(); ++i) {
        const std::string& name = design[Sides[i].name];
        const std::string& copy = design[Sides[i].copy];
        std::optional<TransistorFileSetting>& file = i == 0 ? setting.q1 : setting.q2;
        // The copy in the design wins over the file on disk, which is not even opened then. A name
        // without a copy is read only under CopiesAndFiles; otherwise the side stays without a
        // file and nothing is refused.
        if (!copy.empty()) {
            ReadOutcome read = ReadTouchstone(copy, PortsFromName(name));
            if (!read.ok) {
                // Shows the name after its last slash: "a/b/q.s2p" becomes "q.s2p". Without a
                // slash npos + 1 wraps to 0 and the whole name is shown.
                return Checked<TransistorSetting>::Refused("La copia di «" +
                                                           name.substr(name.find_last_of('/') + 1) +
                                                           "» non si legge. " + read.message);
            }
            file = TransistorFileSetting{{name, copy}, std::move(read.data)};
        } else if (!name.empty() && reading == FileReading::CopiesAndFiles) {
            if (std::string problem = ReadInto(name, name, file); !problem.empty()) {
                return Checked<TransistorSetting>::Refused(std::move(problem));
            }
        }
        // Checked whether or not the side has a file, so a bad termination is refused even when no
        // transistor is given. An empty text keeps the setting's default.
        if (const std::string& text = design[Sides[i].termination]; !text.empty()) {
            const Checked<Termination> t =
                CheckTermination(i == 0 ? DeviceSide::Q1Output : DeviceSide::Q2Input, text);
            // The message is wrapped with the key's name, since here the text comes from a design
            // and not from a box the user is looking at.
            if (!t.ok()) {
                return Checked<TransistorSetting>::Refused(
                    KeyRefused(Sides[i].terminationKey, t.message()));
            }
            (i == 0 ? setting.q1Source : setting.q2Load) = t.value();
        }
    }
    // Belongs to the whole setting rather than to a side, so it is read once, after both.
    if (const std::string& text = design[DesignKey::Stabilizer]; !text.empty()) {
        const StabilizerRead read = ReadStabilizer(text);
        if (!read.ok) {
            return Checked<TransistorSetting>::Refused(KeyRefused("stabilizer", read.message));
        }
        setting.stabilizer = read.stabilizer;
    }
    return Checked<TransistorSetting>::Passed(std::move(setting));
}

} // namespace tarvosel
