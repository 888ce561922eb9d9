// SPDX-License-Identifier: MIT
#include "lab/block_index_box.h"

#include <QLineEdit>
#include <limits>

namespace jiami {

// Turns typed decimal text into a 64-bit block index and keeps that index in a spin box. Typing,
// stepping and SetValue all end in value_, and ValueChanged goes out only when the number really
// differs, so listeners see no repeats. Text that does not parse leaves value_ at the last good
// index, which fixup can put back.
std::optional<std::uint64_t> ParseBlockIndex(const QString& text) {
    const QString digits = text.trimmed();
    // The largest 64-bit value has 20 digits, so longer text is refused, even when the extra
    // digits are leading zeros.
    if (digits.isEmpty() || digits.size() > 20) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const std::uint64_t digit = static_cast<std::uint64_t>(c.unicode() - u'0');
        // Tests before multiplying, since unsigned overflow would wrap silently. After
        // 1844674407370955161 a digit 5 passes and gives the maximum, while a 6 lowers the limit
        // to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

BlockIndexBox::BlockIndexBox(QWidget* parent) : QAbstractSpinBox(parent) {
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textEdited, this, &BlockIndexBox::TextEdited);
}

void BlockIndexBox::SetValue(std::uint64_t value) {
    // Text and value are compared separately: "007" is rewritten as "7" although the value stays 7
    // and no signal follows. setText does not raise textEdited, so this cannot re-enter
    // TextEdited.
    if (lineEdit()->text() != QString::number(value)) {
        lineEdit()->setText(QString::number(value));
    }
    if (value != value_) {
        value_ = value;
        emit ValueChanged(value_);
    }
}

void BlockIndexBox::TextEdited(const QString& text) {
    if (const std::optional<std::uint64_t> value = ParseBlockIndex(text)) {
        if (*value != value_) {
            value_ = *value;
            emit ValueChanged(value_);
        }
    }
}

void BlockIndexBox::stepBy(int steps) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // Widened before negating, because the lowest int has no positive counterpart in int.
    const std::uint64_t size =
        static_cast<std::uint64_t>(steps < 0 ? -static_cast<std::int64_t>(steps) : steps);
    // Clamps at both ends instead of wrapping: 3 stepped down by 10 gives 0.
    SetValue(steps < 0 ? (value_ < size ? 0 : value_ - size)
                       : (most - value_ < size ? most : value_ + size));
    selectAll();
}

QAbstractSpinBox::StepEnabled BlockIndexBox::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (value_ > 0) {
        enabled |= StepDownEnabled;
    }
    if (value_ < std::numeric_limits<std::uint64_t>::max()) {
        enabled |= StepUpEnabled;
    }
    return enabled;
}

QValidator::State BlockIndexBox::validate(QString& input, int&) const {
    if (input.trimmed().isEmpty()) {
        return QValidator::Intermediate;
    }
    return ParseBlockIndex(input) ? QValidator::Acceptable : QValidator::Invalid;
}

// Left empty, the box shows the index it holds.
void BlockIndexBox::fixup(QString& input) const {
    input = QString::number(value_);
}

}  // namespace jiami
