// SPDX-License-Identifier: MIT
#include "lab/key_panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "lab/key_fields.h"
#include "lab/lab_session.h"
#include "lab/lab_widgets.h"

namespace jiami {

KeyPanel::KeyPanel(LabSession& session, QWidget* parent)
    : QGroupBox(QStringLiteral("密钥 Key"), parent),
      session_(session),
      form_(new QFormLayout(this)),
      which_(WrappingLabel()),
      another_(new QPushButton(QStringLiteral("另一个密钥… Another key…"))) {
    setObjectName(QStringLiteral("keyPanel"));
    form_->setRowWrapPolicy(QFormLayout::WrapLongRows);
    which_->setObjectName(QStringLiteral("keyLabel"));
    form_->addRow(which_);
    another_->setObjectName(QStringLiteral("anotherKey"));
    form_->addRow(another_);
    connect(another_, &QPushButton::clicked, this, &KeyPanel::ShowKeyFields);
    connect(&session_, &LabSession::KeyChanged, this, &KeyPanel::ShowKey);
    ShowKey();
}

KeyPanel::~KeyPanel() = default;

void KeyPanel::ShowKeyFields() {
    another_->hide();
    fields_ = std::make_unique<KeyFields>(QStringLiteral("seed"), QStringLiteral("schedule"));
    form_->addRow(QStringLiteral("种子 seed"), fields_->Seed());
    form_->addRow(QStringLiteral("轮数表 schedule"), fields_->Schedule());
    auto* buttons = new QHBoxLayout;
    auto* use = new QPushButton(QStringLiteral("试用 Try"));
    use->setObjectName(QStringLiteral("useKey"));
    use->setToolTip(QStringLiteral("只用于本次, 不保存 (this session only, never saved)"));
    auto* back = new QPushButton(QStringLiteral("设置的密钥 Settings' key"));
    back->setObjectName(QStringLiteral("settingsKey"));
    buttons->addWidget(use);
    buttons->addWidget(back);
    form_->addRow(buttons);
    error_ = WrappingLabel();
    SetErrorColour(error_);
    form_->addRow(error_);
    connect(use, &QPushButton::clicked, this, &KeyPanel::UseSessionKey);
    connect(back, &QPushButton::clicked, this, &KeyPanel::UseSettingsKey);
    connect(fields_->Seed(), &QLineEdit::returnPressed, this, &KeyPanel::UseSessionKey);
    connect(fields_->Schedule(), &QLineEdit::returnPressed, this, &KeyPanel::UseSessionKey);
    fields_->Seed()->setFocus();
}

void KeyPanel::UseSessionKey() {
    std::string error;
    const std::optional<CipherKey> key = fields_->Key(error);
    error_->setText(QString::fromUtf8(error.c_str()));
    if (key) {
        session_.UseSessionKey(*key);
    }
}

void KeyPanel::UseSettingsKey() {
    error_->clear();
    fields_->Clear();  // the session's key is gone from the fields as well
    session_.UseSettingsKey();
}

void KeyPanel::ShowKey() {
    const LabKey& key = session_.Key();
    which_->setText(
        key.UsingSessionKey()
            ? QStringLiteral("本次试用的密钥 (a key for this session only, never saved)")
        : key.HasSettingsKey()
            ? QStringLiteral("设置的密钥 (the settings' key, not shown)")
            : QStringLiteral("内置密钥: 设置无效 (the built-in key: the settings are invalid)"));
}

}  // namespace jiami
