// SPDX-License-Identifier: MIT
#include "lab/chosen_attack_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/table_attack.h"
#include "analysis/text_search.h"
#include "cipher/seed_tables.h"
#include "lab/attack_model.h"
#include "lab/lab_widgets.h"

namespace jiami {

namespace {

// The text search's positions: an aligned block of 2^20 around the secret's, a second's work.
constexpr int TextRangeBits = 20;

QString Schedule(const std::array<int, ScheduleLength>& schedule) {
    return QString::fromStdString(ScheduleText(schedule));
}

}  // namespace

ChosenAttackView::ChosenAttackView(LabSession& session, QWidget* parent)
    : LabView(session, parent) {
    setObjectName(QStringLiteral("chosenAttackView"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    newSecret_ = new QPushButton(QStringLiteral("新的秘密 New secret"));
    newSecret_->setObjectName(QStringLiteral("chosenNewSecret"));
    readTables_ = new QPushButton(QStringLiteral("读出表 Read the tables off chosen text"));
    readTables_->setObjectName(QStringLiteral("readTables"));
    searchText_ = new QPushButton(QStringLiteral("只知是中文 Search knowing only it is Chinese"));
    searchText_->setObjectName(QStringLiteral("searchText"));
    buttons->addWidget(newSecret_);
    buttons->addWidget(readTables_);
    buttons->addWidget(searchText_);
    buttons->addStretch();
    layout->addLayout(buttons);
    chosen_ = WrappingLabel();
    chosen_->setObjectName(QStringLiteral("chosenText"));
    tables_ = WrappingLabel();
    tables_->setObjectName(QStringLiteral("tablesResult"));
    text_ = WrappingLabel();
    text_->setObjectName(QStringLiteral("textResult"));
    layout->addWidget(chosen_);
    layout->addWidget(tables_);
    layout->addWidget(text_);
    layout->addStretch();
    connect(newSecret_, &QPushButton::clicked, this, &ChosenAttackView::NewSecret);
    connect(readTables_, &QPushButton::clicked, this, &ChosenAttackView::ReadTables);
    connect(searchText_, &QPushButton::clicked, this, &ChosenAttackView::SearchText);
    NewSecret();
}

void ChosenAttackView::SetSecret(const CipherKey& key, std::uint64_t position) {
    secret_ = key;
    position_ = position;
    tables_->clear();
    text_->clear();
    Refresh();
}

void ChosenAttackView::Offer(Attacks attacks) {
    const bool tables = attacks != Attacks::Text;
    const bool text = attacks != Attacks::Tables;
    readTables_->setVisible(tables);
    chosen_->setVisible(tables);
    tables_->setVisible(tables);
    searchText_->setVisible(text);
    text_->setVisible(text);
}

void ChosenAttackView::NewSecret() {
    const AttackSecret secret = DrawAttackSecret(FullSeedBits, random_);
    SetSecret(secret.key, secret.position);
}

void ChosenAttackView::Refresh() {
    const std::vector<std::uint8_t> chosen = ChosenPlaintext();
    QString start;
    for (std::size_t i = 0; i < 3 * BlockSize; ++i) {
        start += QStringLiteral("%1").arg(chosen[i], 2, 16, QLatin1Char('0'));
        if (i % BlockSize == BlockSize - 1) {
            start += QLatin1Char(' ');
        }
    }
    chosen_->setText(
        QStringLiteral(
            "选择明文 The chosen plaintext: %1 bytes, %2 blocks for each of the 7 classes "
            "(nobody knows beforehand which class has one round): 32 whose columns hold "
            "every value 0..255 once, 16 of scattered bits. It starts %3… "
            "(jiami-cli crack --tables --print-chosen writes it; the lab encrypts it "
            "with the secret key, as the window would.)")
            .arg(chosen.size())
            .arg(ChosenBlocksPerClass)
            .arg(start));
}

void ChosenAttackView::ReadTables() {
    const std::vector<std::uint8_t> chosen = ChosenPlaintext();
    std::vector<std::uint8_t> cipher = chosen;
    const auto key = BuildKeyTables(secret_);
    EncryptBlocks(*key, cipher.data(), cipher.data(), cipher.size() / BlockSize, 0);
    const TableAttackResult r = ReadTablesOffChosenText(chosen, cipher);
    QString text;
    if (r.sbox) {
        text += QStringLiteral(
                    "S 从第 %1 类读出 S read off class %1 (one round: a bare substitution)%2.\n")
                    .arg(r.sboxClass)
                    .arg(*r.sbox == KeyByteSubstitution(*key)
                             ? QStringLiteral(", equal to the secret's")
                             : QStringLiteral(", NOT the secret's"));
    }
    if (r.permutation) {
        text += QStringLiteral(
                    "P 从第 %1 类读出 P read off class %1 (two rounds: S⁻¹ of the ciphertext "
                    "is P of S of the plaintext).\n")
                    .arg(r.permutationClass);
    }
    text += QStringLiteral("轮数表 Schedule read: %1 (the secret's: %2).\n")
                .arg(Schedule(r.schedule), Schedule(secret_.RoundSchedule));
    if (!r.bound.empty()) {
        text += QStringLiteral("停在 Stopped: %1.\n").arg(QString::fromStdString(r.bound));
    } else {
        text += QStringLiteral(
            "没有搜索种子 No seed was searched: a 64-bit or 128-bit seed would not have helped; "
            "the "
            "tables are the key, and there is no key mixing.");
    }
    tables_->setText(text);
}

void ChosenAttackView::SearchText() {
    const std::string plain = DemonstrationPlaintext();
    std::vector<std::uint8_t> cipher(plain.begin(), plain.end());
    EncryptBlocks(*BuildKeyTables(secret_), cipher.data(), cipher.data(), cipher.size() / BlockSize,
                  0);
    TextSearchOptions options;
    const std::uint64_t first = position_ >> TextRangeBits << TextRangeBits;
    options.positions = {first, first + (std::uint64_t{1} << TextRangeBits) - 1};
    const TextSearchResult r = SearchTextKeys(cipher, options);
    QString text = QStringLiteral(
                       "只知道明文是中文 Known: only that the plaintext (the window's %1-byte "
                       "xf.txt) is Chinese text. Searched the %2 positions from %3 in %4 s:\n")
                       .arg(cipher.size())
                       .arg(r.seedsSearched)
                       .arg(first)
                       .arg(r.seconds, 0, 'f', 2);
    for (std::size_t i = 0; i < std::min<std::size_t>(r.candidates.size(), 5); ++i) {
        const TextKeyCandidate& c = r.candidates[i];
        text += QStringLiteral("  %1. seed %2, schedule %3, reads as %4, score %5%6\n")
                    .arg(i + 1)
                    .arg(c.seed)
                    .arg(Schedule(c.schedule), QString::fromStdString(c.reading.encoding))
                    .arg(c.reading.Score(), 0, 'f', 3)
                    .arg(c.seed == secret_.seed && c.schedule == secret_.RoundSchedule
                             ? QStringLiteral("  ← the secret")
                             : QString());
    }
    if (r.candidates.empty()) {
        text += QStringLiteral("  no key decrypts it to text\n");
    }
    text_->setText(text);
}

}  // namespace jiami
