// SPDX-License-Identifier: MIT
// The whole blocks of a file as a list: row i is block i, its index, hex and text, made only
// when a view asks for it, so that every block of any file is listed at no cost.
#pragma once

#include <QAbstractListModel>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cipher/cipher.h"

namespace jiami {

class BlockListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    explicit BlockListModel(QObject* parent = nullptr);

    // The file's bytes; a tail of fewer than 8 bytes is not listed.
    void SetBytes(std::string bytes);
    std::uint64_t Blocks() const noexcept { return bytes_.size() / BlockSize; }
    std::optional<Block> BlockAt(std::uint64_t index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    std::string bytes_;
};

}  // namespace jiami
