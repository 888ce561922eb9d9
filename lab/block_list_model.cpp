// SPDX-License-Identifier: MIT
#include "lab/block_list_model.h"

#include <algorithm>
#include <limits>

#include "analysis/block_bits.h"
#include "commands/block_rules.h"
#include "lab/state_grid.h"

namespace jiami {

// Shows a byte string as a list with one row per cipher block. SetBytes replaces the data inside a
// model reset, and data fetches each row through BlockAt, which does the bounds check for both
// views and direct callers.
BlockListModel::BlockListModel(QObject* parent) : QAbstractListModel(parent) {}

void BlockListModel::SetBytes(std::string bytes) {
    beginResetModel();
    bytes_ = std::move(bytes);
    // Trimmed before the reset ends, so a view asking for rows never meets the untrimmed bytes.
    bytes_.resize(static_cast<std::size_t>(WholeBlockBytes(bytes_.size())));
    endResetModel();
}

std::optional<Block> BlockListModel::BlockAt(std::uint64_t index) const {
    // An index equal to the block count is already past the end; the check must come before the
    // copy, which reads BlockSize bytes unchecked.
    if (index >= Blocks()) {
        return std::nullopt;
    }
    Block block;
    std::copy_n(bytes_.data() + index * BlockSize, BlockSize, block.begin());
    return block;
}

int BlockListModel::rowCount(const QModelIndex& parent) const {
    // The files the lab reads are far smaller than a view's row limit.
    return parent.isValid() ? 0
                            : static_cast<int>(std::min<std::uint64_t>(
                                  Blocks(), std::numeric_limits<int>::max()));
}

QVariant BlockListModel::data(const QModelIndex& index, int role) const {
    const std::optional<Block> block =
        index.isValid() ? BlockAt(static_cast<std::uint64_t>(index.row())) : std::nullopt;
    // Screen readers get the same text as the display; other roles get an empty value.
    if (!block || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) {
        return {};
    }
    return QStringLiteral("%1  %2  %3")
        .arg(index.row(), 5)
        .arg(QString::fromStdString(BlockHex(*block)), BlockText(*block));
}

}  // namespace jiami
