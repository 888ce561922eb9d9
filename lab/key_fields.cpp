// SPDX-License-Identifier: MIT
#include "lab/key_fields.h"

#include <QLineEdit>

#include "lab/lab_key.h"

namespace jiami {

KeyFields::KeyFields(const QString& seedName, const QString& scheduleName)
    : seed_(new QLineEdit), schedule_(new QLineEdit) {
    seed_->setObjectName(seedName);
    seed_->setAccessibleName(QStringLiteral("种子 seed"));
    seed_->setPlaceholderText(QStringLiteral("种子 seed 0 … 4294967295"));
    schedule_->setObjectName(scheduleName);
    schedule_->setAccessibleName(QStringLiteral("轮数表 schedule"));
    schedule_->setPlaceholderText(QStringLiteral("轮数表 schedule, 7 digits"));
    schedule_->setMaxLength(static_cast<int>(ScheduleLength));
}

std::optional<CipherKey> KeyFields::Key(std::string& error) const {
    return ParseSessionKey(seed_->text().trimmed().toStdString(),
                           schedule_->text().trimmed().toStdString(), error);
}

void KeyFields::Clear() {
    seed_->clear();
    schedule_->clear();
}

void KeyFields::SetEnabled(bool enabled) {
    seed_->setEnabled(enabled);
    schedule_->setEnabled(enabled);
}

}  // namespace jiami
