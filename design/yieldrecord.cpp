/*
 * Takes a copy of the board held in an evaluated record, sets it as the nominal of checked
 * settings and runs the yield on them, each function building on the one before.
 */
#include "design/yieldrecord.h"

#include <string>
#include <utility>

namespace tarvosel {

std::optional<Design> YieldNominal(const DesignRecord& record) {
    std::optional<Design> nominal = record.design          ? record.design
                                    : record.figures.first ? record.figures.first
                                                           : record.figures.second;
    if (nominal) {
        // Only the copy loses these two; the record's own designs keep theirs.
        nominal->q1Output.reset();
        nominal->q2Input.reset();
    }
    return nominal;
}

Checked<YieldInput> YieldInputOf(const DesignRecord& record, const Checked<YieldInput>& settings) {
    if (!settings.ok()) {
        return settings;
    }
    std::optional<Design> nominal = YieldNominal(record);
    if (!nominal) {
        return Checked<YieldInput>::Refused(std::string(NoYieldBoardMessage), Refusal::Rule);
    }
    YieldInput in = settings.value();
    // Replaces whatever nominal the settings came with.
    in.nominal = std::move(*nominal);
    return Checked<YieldInput>::Passed(std::move(in));
}

YieldStatus EvaluateYield(DesignRecord& record, const YieldInput& settings,
                          const YieldOptions& options) {
    // Cleared before any early return, so a refused or unfinished run leaves no earlier result
    // behind.
    record.yield.reset();
    // Wrapped as already passed, so only a missing nominal can refuse here.
    const Checked<YieldInput> in = YieldInputOf(record, Checked<YieldInput>::Passed(settings));
    if (!in.ok()) {
        return YieldStatus::Invalid;
    }
    YieldOutcome outcome = RunYield(in.value(), options);
    if (outcome.status == YieldStatus::Done) {
        record.yield = std::move(outcome.result);
    }
    return outcome.status;
}

} // namespace tarvosel
