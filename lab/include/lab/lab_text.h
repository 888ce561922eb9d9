// SPDX-License-Identifier: MIT
// How the lab writes small values, the same in every view and in what a screen reader reads.
#pragma once

#include <QString>

namespace jiami {

// A byte as two lower-case hex digits: "4a".
QString Hex2(int value);

// An S-box entry: "S[00] = 4a", or with another table's name ("S⁻¹[4a] = 00").
QString SboxEntryText(const QString& table, int in, int out);

}  // namespace jiami
