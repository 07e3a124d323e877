#include "design/transistors.h"

#include "touchstone/stability.h"

#include <array>
#include <utility>

namespace tarvosel {
namespace {

struct SideKeys {
    DesignKey name, copy, termination;
    const char* terminationKey;
};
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
        ReadOutcome read = ReadTouchstone(bytes, PortsFromName(path));
        if (read.ok) {
            file = TransistorFileSetting{{path, std::move(bytes)}, std::move(read.data)};
            return {};
        }
        problem = std::move(read.message);
    }
    return "Il file «" + shown + "» non è stato letto. " + problem;
}

} // namespace

TransistorInputs TransistorSetting::inputs() const {
    TransistorInputs in;
    if (q1) {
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
    return Checked<TransistorFileSetting>::Passed(std::move(*file));
}

Checked<TransistorSetting> CheckTransistors(const DesignTexts& design, FileReading reading) {
    TransistorSetting setting;
    for (std::size_t i = 0; i < Sides.size(); ++i) {
        const std::string& name = design[Sides[i].name];
        const std::string& copy = design[Sides[i].copy];
        std::optional<TransistorFileSetting>& file = i == 0 ? setting.q1 : setting.q2;
        if (!copy.empty()) {
            ReadOutcome read = ReadTouchstone(copy, PortsFromName(name));
            if (!read.ok) {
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
        if (const std::string& text = design[Sides[i].termination]; !text.empty()) {
            const TerminationRead t = ReadTermination(text);
            if (!t.ok) {
                return Checked<TransistorSetting>::Refused(
                    KeyRefused(Sides[i].terminationKey, t.message));
            }
            (i == 0 ? setting.q1Source : setting.q2Load) = t.termination;
        }
    }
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
