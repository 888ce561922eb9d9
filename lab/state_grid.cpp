// SPDX-License-Identifier: MIT
#include "lab/state_grid.h"

#include <QChar>
#include <algorithm>
#include <exception>

#include "analysis/block_bits.h"
#include "commands/block_rules.h"
#include "commands/gbk.h"

namespace jiami {

// Prepares cipher states for display and turns typed input back into blocks. TraceGrids makes one
// titled grid for each step of a trace, and DifferenceGrids starts from those of the flipped run
// and adds the marks for changed bits. The two parsers answer with an empty optional on bad input
// and write to their error argument only then.
int StateGrid::ColumnValue(int column) const {
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function.
    return jiami::ColumnValue(block, column);
}

QString StateGrid::Hex() const {
    return QString::fromStdString(BlockHex(block));
}

QString StateGrid::Text() const {
    return BlockText(block);
}

QString StepTitle(const TraceStep& step, TraceDirection direction) {
    const bool encrypt = direction == TraceDirection::Encrypt;
    switch (step.layer) {
        case TraceLayer::Input:
            return encrypt ? QStringLiteral("输入 input")
                           : QStringLiteral("输入 input (密文 ciphertext)");
        case TraceLayer::Substitute:
            // QString::arg replaces every %1 at once, so a single round number fills both the
            // Chinese and the English half.
            return (encrypt ? QStringLiteral("第%1轮 代换 round %1 substitution")
                            : QStringLiteral("第%1轮 逆代换 round %1 inverse substitution"))
                .arg(step.round);
        case TraceLayer::Permute:
            return (encrypt ? QStringLiteral("第%1轮 置换 round %1 permutation")
                            : QStringLiteral("第%1轮 逆置换 round %1 inverse permutation"))
                .arg(step.round);
    }
    // Reached only by a layer value outside the three cases.
    return {};
}

std::vector<StateGrid> TraceGrids(const BlockTrace& trace) {
    std::vector<StateGrid> grids;
    grids.reserve(trace.steps.size());
    for (const TraceStep& step : trace.steps) {
        StateGrid grid;
        grid.block = step.block;
        grid.title = StepTitle(step, trace.direction);
        const bool encrypt = trace.direction == TraceDirection::Encrypt;
        const char* layer = step.layer == TraceLayer::Input ? "输入 in"
                            : step.layer == TraceLayer::Substitute
                                ? (encrypt ? "代换 S" : "逆代换 S⁻¹")
                                : (encrypt ? "置换 P" : "逆置换 P⁻¹");
        // The size before push_back is the step's own index, so the input is numbered 0.
        grid.shortTitle = QStringLiteral("%1 %2").arg(grids.size()).arg(QString::fromUtf8(layer));
        grids.push_back(grid);
    }
    if (!grids.empty()) {
        // Only the long title is extended. A trace of a single step is marked as input and output
        // at once.
        grids.back().title += QStringLiteral(" = 输出 output");
    }
    return grids;
}

std::vector<StateGrid> DifferenceGrids(const BlockAvalanche& avalanche) {
    std::vector<StateGrid> grids = TraceGrids(avalanche.flipped);
    // Bounded by both lengths, so a grid without a matching difference stays unmarked.
    for (std::size_t s = 0; s < grids.size() && s < avalanche.difference.size(); ++s) {
        grids[s].lit = avalanche.difference[s];
        grids[s].showDifference = true;
    }
    if (!grids.empty()) {
        // The input grid marks the bit that was flipped: bit 10 gives 0x400. The one must be 64
        // bits wide, since an int could not be shifted to the upper half of the block, and the bit
        // must be below 64.
        grids.front().chosen = std::uint64_t{1} << avalanche.bit;
    }
    return grids;
}

QString BlockText(const Block& block) {
    // ASCII needs no GBK tables (building them costs milliseconds at start-up).
    if (std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b < 0x80; })) {
        QString shown;
        for (std::uint8_t b : block) {
            // Control bytes and 0x7f have no glyph and show as a middle dot, so the text keeps one
            // character per byte.
            shown += b >= 0x20 && b < 0x7f ? QChar(b) : QChar(0x00B7);
        }
        return shown;
    }
    // The length is passed because a block has no terminator and may hold zero bytes. Two-byte
    // characters make the result shorter than the block.
    const std::u16string text =
        GbkToUtf16(std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
    QString shown;
    for (char16_t c : text) {
        const QChar q(c);
        // Stand-ins for undecodable bytes, control characters and lone surrogates show as dots.
        const bool standIn = c >= 0xDC80 && c <= 0xDCFF;
        shown += standIn || q.isSurrogate() || !q.isPrint() ? QChar(0x00B7) : q;
    }
    return shown;
}

std::optional<Block> ParseHexInput(const QString& text, QString& error) {
    QString digits = text;
    // Spaces may stand anywhere, so digits typed in groups such as "01 23 45 67 89 ab cd ef" are
    // accepted.
    digits.remove(u' ');
    if (const std::optional<Block> block = ParseBlockHex(digits.toStdString())) {
        return block;
    }
    error = QStringLiteral("须为 16 位十六进制数字 (16 hex digits)");
    return std::nullopt;
}

std::optional<Block> ParseTextInput(const QString& text, QString& error) {
    std::string gbk;
    // A failed conversion becomes a message for the user, and no std::exception leaves this
    // function.
    try {
        gbk = Utf16ToGbk(text.toStdU16String());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    // The limit counts encoded bytes, not characters: three Chinese characters are 6 bytes and get
    // two spaces, five are 10 bytes and are refused.
    const std::optional<Block> block = SpacePaddedBlock(gbk);
    if (!block) {
        error = QStringLiteral("GBK 编码后 %1 字节, 最多 8 字节 (%1 bytes in GBK, at most 8)")
                    .arg(gbk.size());
    }
    return block;
}

}  // namespace jiami
