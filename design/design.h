#pragma once

#include "calc/circuit.h"
#include "calc/yield.h"
#include "design/checked.h"
#include "design/commands.h"
#include "design/features.h"
#include "designfile/designfile.h"

// Every text of a design checked once: one outcome per feature, each its record or the first
// message in that feature's own order. A refusal stays in its feature: a bad spread leaves the
// match as it is, a bad Q the sizing.

namespace tarvosel {

struct CheckedDesign {
    Q1Model model = Q1Model::Parallel;
    Checked<SizingInputs> sizing;  // "Dimensiona rfc, L e C"
    Checked<MatchingInputs> match; // "Calcola C1 e C2"
    Checked<RealParts> realParts;  // the panel of real parts
    Checked<AnalysisChoices> analysis;
    Checked<TravelSetting> travel;
    Checked<YieldInput> yield;  // its nominal design is the evaluation's to set
    Checked<HeldTrimmers> held; // C1_set, C2_set
};

CheckedDesign CheckDesign(const DesignTexts& design);

} // namespace tarvosel
