// SPDX-License-Identifier: MIT
// A spin box for a block index: any value 0 to 2^64 - 1, as a file's block index may be
// (QSpinBox stops at 2^31 - 1). Arrows and Page keys step; typing takes decimal digits.
#pragma once

#include <QAbstractSpinBox>
#include <cstdint>
#include <optional>

namespace jiami {

class BlockIndexBox : public QAbstractSpinBox {
    Q_OBJECT

  public:
    explicit BlockIndexBox(QWidget* parent = nullptr);

    std::uint64_t Value() const noexcept { return value_; }
    void SetValue(std::uint64_t value);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;

  signals:
    void ValueChanged(quint64 value);

  protected:
    StepEnabled stepEnabled() const override;

  private:
    void TextEdited(const QString& text);

    std::uint64_t value_ = 0;
};

// The decimal digits of `text` as a block index; nothing for anything else or a value past
// 2^64 - 1.
std::optional<std::uint64_t> ParseBlockIndex(const QString& text);

}  // namespace jiami
