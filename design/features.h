#pragma once

#include "calc/eseries.h"
#include "calc/response.h"
#include "calc/yield.h"
#include "design/checked.h"
#include "designfile/designfile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The analysis window's inputs on their texts, for the window and the command line alike: each
// feature's boxes in the order its panel checks them, read into calc's records or refused with
// the first message. Plain C++; texts are UTF-8.

namespace tarvosel {

// A number box of the analysis window: the main window's characters rule with the box's two
// messages (what names the box: "il minimo di C1 in pF"), then the whole text must be one
// number ("5-3" is refused, unlike in the main window). An empty text gives emptyValue where
// there is one, else "Hai dimenticato di scrivere <what>".
Checked<double> CheckNumberBox(std::string_view text, std::string_view what,
                               std::optional<double> emptyValue = std::nullopt);

// The panel of real parts: each part's unloaded Q (an empty box: 0, an ideal part), in the order
// rfc, L, C, C1, C2, Lpar; and the series of standard values ("nessuna": none).
inline constexpr std::array<std::string_view, 6> QBoxParts{"rfc", "L", "C", "C1", "C2", "Lpar"};
inline constexpr std::array<double PartQ::*, 6> QBoxFields{&PartQ::rfc, &PartQ::L,  &PartQ::C,
                                                           &PartQ::C1,  &PartQ::C2, &PartQ::Lpar};
inline constexpr std::array<DesignKey, 6> QBoxKeys{DesignKey::QRfc, DesignKey::QL,
                                                   DesignKey::QC,   DesignKey::QC1,
                                                   DesignKey::QC2,  DesignKey::QLpar};
struct RealParts {
    PartQ q;
    std::optional<ESeries> series;
    SelfResonance srf;  // an empty box: 0, no self-resonance
    bool ideal() const; // every Q 0
};
// The chokes' self-resonant frequencies (MHz) in the order rfc, L: each empty or above 0.
inline constexpr std::array<std::string_view, 2> SrfBoxParts{"rfc", "L"};
inline constexpr std::array<double SelfResonance::*, 2> SrfBoxFields{&SelfResonance::rfc,
                                                                     &SelfResonance::L};
inline constexpr std::array<DesignKey, 2> SrfBoxKeys{DesignKey::SrfRfc, DesignKey::SrfL};
Checked<SelfResonance> CheckSrfBoxes(const std::array<std::string_view, 2>& texts);
Checked<PartQ> CheckQBoxes(const std::array<std::string_view, 6>& texts);
Checked<RealParts> CheckRealParts(const DesignTexts& design);

// The trimmers' travel, C1 then C2, minimum then maximum: none for a trimmer whose two boxes are
// both empty; a travel must be finite, above 0 and wider than a point.
struct TravelSetting {
    std::optional<Travel> c1, c2;
};
inline constexpr std::array<std::array<DesignKey, 2>, 2> TravelKeys{
    {{DesignKey::C1Min, DesignKey::C1Max}, {DesignKey::C2Min, DesignKey::C2Max}}};
Checked<TravelSetting> CheckTravel(const DesignTexts& design);

// The yield's settings: the spreads in SpreadPart's order (empty: an exact part), the
// distribution, the boards and the seed (digits only, within their bounds), the target in dB,
// then both travels, which the yield needs. An empty text of the last four keeps its default.
// The nominal design is the evaluation's to give.
Checked<YieldInput> CheckYield(const DesignTexts& design, const Checked<TravelSetting>& travel);
// Its refusal where a trimmer has no travel.
inline constexpr std::string_view YieldTravelMissingMessage =
    "Per la resa servono le corse di C1 e di C2: il minimo e il massimo di ciascun trimmer, in pF.";
// Whether the design asks for the yield: any of its texts given.
bool YieldAsked(const DesignTexts& design);
// Integer boxes: digits only, no sign, no point, no exponent.
Checked<std::int64_t> CheckBoards(std::string_view text); // 1 to MaxYieldBoards
Checked<std::uint64_t> CheckSeed(std::string_view text);  // 0 to 2^64 - 1
inline constexpr std::array<DesignKey, SpreadPartCount> SpreadKeys{
    DesignKey::SpreadRfc, DesignKey::SpreadC,   DesignKey::SpreadL,    DesignKey::SpreadLpar,
    DesignKey::SpreadRL,  DesignKey::SpreadCL,  DesignKey::SpreadLs,   DesignKey::SpreadXL,
    DesignKey::SpreadRin, DesignKey::SpreadXin, DesignKey::SpreadQRfc, DesignKey::SpreadQL,
    DesignKey::SpreadQC,  DesignKey::SpreadQC1, DesignKey::SpreadQC2,  DesignKey::SpreadQLpar};

// The analysis window's choices: the band's span around f and the map's around C1 and C2, as
// fractions (0.2 for ±20 %).
struct AnalysisChoices {
    double span = 0.2;
    double mapSpan = 0.2;
};
Checked<AnalysisChoices> CheckAnalysisChoices(const DesignTexts& design);

// The transistors' files: a file whose boxes "Applica" wrote at another f than the f box holds
// now is not used across the band; the boxes' texts are, and this says so ("Q1", "470").
bool SameFrequencyText(std::string_view a, std::string_view b);
std::string FileNotAtFNote(std::string_view side, std::string_view appliedMHz);

// C1_set and C2_set: the trimmers held where they are, both or neither, each a positive, finite
// number of pF (the number box rule).
struct HeldTrimmers {
    std::optional<std::array<double, 2>> held; // none: the trimmers at the match
};
Checked<HeldTrimmers> CheckHeldTrimmers(const DesignTexts& design);

} // namespace tarvosel
