/*
 * Rounds a design to standard values through StandardPartsOf, then adds the trimmers' tolerances
 * and the bands of the design that results.
 */
#include "design/standardrecord.h"

#include "design/record.h"

#include <cstddef>

namespace tarvosel {

StandardRecord StandardRecordOf(const Design& design, ESeries series, double span) {
    StandardRecord record;
    record.parts = StandardPartsOf(design, series);
    record.span = span;
    const StandardParts& parts = record.parts;
    record.figured = parts.allFound && HasTrimmers(parts.match.outcome);
    // Without trimmers there is no design to sweep: only parts and span are filled.
    if (!record.figured) {
        return record;
    }
    record.toleranceReached = parts.match.returnLossDb >= TrimmerToleranceDb;
    if (record.toleranceReached) {
        const std::array values{parts.match.C1, parts.match.C2};
        for (std::size_t t = 0; t < values.size(); ++t) {
            StandardTolerance& tolerance = record.tolerances[t];
            tolerance.sides =
                TrimmerToleranceSides(parts.design, t == 0 ? Trimmer::C1 : Trimmer::C2,
                                      TrimmerToleranceDb, ToleranceLimit);
            // The sides are fractions of the value: 100 pF with 0.05 down and 0.08 up may go from
            // 95 to 108 pF.
            tolerance.lowPf = values[t] * (1 - tolerance.sides.minus);
            tolerance.highPf = values[t] * (1 + tolerance.sides.plus);
        }
    }
    // Computed even when the tolerance level is not reached.
    record.bands = BandsOf(parts.design, span);
    return record;
}

} // namespace tarvosel
