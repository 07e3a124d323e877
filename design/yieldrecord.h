#pragma once

#include "calc/response.h"
#include "calc/yield.h"
#include "design/checked.h"
#include "design/record.h"

#include <optional>
#include <string_view>

// The yield of one evaluated design, for the window and the command line alike: the boards
// spread around the record's own board, never one a front end builds beside it. Plain C++.

namespace tarvosel {

// The record has no root to spread the boards around.
inline constexpr std::string_view NoYieldBoardMessage =
    "Nessun adattamento: la resa si calcola sull'ultimo «Calcola C1 e C2» riuscito.";

// The yield's nominal: the board as the record's figures take it, so that the yield speaks of
// the design the figures show: the parts' losses and the chokes' resonances where the figures
// have them, the board of trimmers held by hand. The transistors are the boxes' values at f
// (a file's, once applied), not the files' samples: every board is matched and judged at f
// alone, and a spread of RL or Rin must move its response as it moves its match, which a
// sampled impedance in their place would not. The root analysed, else the other one; every
// board solves both roots of its own match, so neither the root nor its C1, C2 changes a bit
// of the result. None where the figures have no root.
std::optional<Design> YieldNominal(const DesignRecord& record);

// The checked settings around the record's nominal: the settings' own message first, then
// NoYieldBoardMessage.
Checked<YieldInput> YieldInputOf(const DesignRecord& record, const Checked<YieldInput>& settings);

// The yield of the settings (as YieldInputOf passed them) around the record's nominal, into
// record.yield when the run ends; cleared otherwise. Its status.
YieldStatus EvaluateYield(DesignRecord& record, const YieldInput& settings,
                          const YieldOptions& options = {});

} // namespace tarvosel
