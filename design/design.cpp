/*
 * Runs every feature's check on one design and gathers the outcomes, so a refusal in one does not
 * keep the next from running.
 */
#include "design/design.h"

#include "design/commands.h"
#include "design/features.h"
#include "designfile/designfile.h"

namespace tarvosel {

CheckedDesign CheckDesign(const DesignTexts& design) {
    CheckedDesign checked;
    checked.model = ModelOf(design);
    const BoxTexts boxes = BoxTextsOf(design);
    checked.sizing = CheckSizing(checked.model, boxes);
    checked.match = CheckMatching(checked.model, boxes);
    checked.realParts = CheckRealParts(design);
    checked.analysis = CheckAnalysisChoices(design);
    checked.travel = CheckTravel(design);
    // CheckYield takes the travel's outcome, so CheckTravel has to come first.
    checked.yield = CheckYield(design, checked.travel);
    checked.held = CheckHeldTrimmers(design);
    return checked;
}

} // namespace tarvosel
