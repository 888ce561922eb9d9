// SPDX-License-Identifier: MIT
// A block's trace written out, the same for every program that shows one: `jiami-cli trace`
// prints it and the lab copies it.
#pragma once

#include <string>

#include "analysis/trace.h"

namespace jiami {

// For people: a line naming the block, the direction and the round count, the reason for the
// count, then every state as an 8x8 bit matrix with its bytes and its column values, and for
// each substitution what each column's units did.
std::string TraceReport(const BlockTrace& trace);

// For programs: one JSON object, {"direction", "index", "rounds", "steps": [{"layer", "round",
// "block", "columns": [{"in", "fired", "otherMax", "out"}]}]}, columns for substitutions only.
std::string TraceReportJson(const BlockTrace& trace);

}  // namespace jiami
