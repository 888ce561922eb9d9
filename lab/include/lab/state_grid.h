// SPDX-License-Identifier: MIT
// The lab's picture of a state, apart from its painting: the block as an 8x8 grid of bits
// (rows = bytes, columns = bits), its bytes in hex and as GBK text, its column values, and
// which bits are lit (a dependency set, or the bits that differ from another trace).
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/avalanche.h"
#include "analysis/trace.h"
#include "cipher/cipher.h"

namespace jiami {

struct StateGrid {
    Block block{};
    QString title;                // which step this is
    QString shortTitle;           // the same for a small grid: the step's number and layer
    std::uint64_t lit = 0;        // bits to light up (bit n = 8*r + c)
    std::uint64_t chosen = 0;     // the bit the learner picked, when it is in this state
    bool showDifference = false;  // `lit` holds differing bits rather than dependencies

    bool Bit(int row, int column) const {
        return (block[static_cast<std::size_t>(row)] >> column) & 1;
    }
    int ColumnValue(int column) const;
    QString Hex() const;   // 16 hex digits, byte 0 first
    QString Text() const;  // the bytes as GBK, a middle dot for each byte not shown
};

// A step's name, in Chinese with the English term beside it; decrypting, the inverse layers are
// named as such (逆代换 inverse substitution, 逆置换 inverse permutation), as jiami-cli trace
// --decrypt names them.
QString StepTitle(const TraceStep& step, TraceDirection direction);

// One grid per state of the trace, in order.
std::vector<StateGrid> TraceGrids(const BlockTrace& trace);

// The flipped trace's grids with the bits that differ from the original lit.
std::vector<StateGrid> DifferenceGrids(const BlockAvalanche& avalanche);

// 8 bytes as GBK for display: printable characters as they are, any other byte as U+00B7.
QString BlockText(const Block& block);

// A block from 16 hex digits (spaces allowed between) or from text of at most 8 GBK bytes,
// padded with spaces as a file's last block is; nothing, with `error` set, otherwise.
std::optional<Block> ParseHexInput(const QString& text, QString& error);
std::optional<Block> ParseTextInput(const QString& text, QString& error);

}  // namespace jiami
