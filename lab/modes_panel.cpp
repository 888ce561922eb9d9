// SPDX-License-Identifier: MIT
#include "lab/modes_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "lab/background_runner.h"
#include "lab/lab_accessibility.h"
#include "lab/lab_widgets.h"

namespace jiami {

namespace {

// Bytes at least this large are encrypted and counted off the window's thread.
constexpr std::size_t BackgroundBytes = 1u << 20;

}  // namespace

ModesPanel::ModesPanel(QWidget* parent) : QWidget(parent), runner_(new BackgroundRunner(this)) {
    setObjectName(QStringLiteral("modesPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* control = new QHBoxLayout;
    auto* title = WrappingLabel(
        QStringLiteral("三种模式比较 three modes compared. * 固定与链接仅用于此图, 加密从不使用 "
                       "(* fixed and chained are for this picture only, never used by 加密)"));
    control->addWidget(title, 1);
    fixedRounds_ = new QSpinBox;
    control->addWidget(NamingLabel(QStringLiteral("固定轮数 fixed rounds"), fixedRounds_));
    fixedRounds_->setObjectName(QStringLiteral("fixedRounds"));
    fixedRounds_->setRange(1, MaxRoundCount);
    fixedRounds_->setValue(4);
    control->addWidget(fixedRounds_);
    layout->addLayout(control);
    auto* pictures = new QHBoxLayout;
    const char* names[] = {"positionPicture", "fixedPicture", "chainedPicture"};
    for (std::size_t m = 0; m < Modes.size(); ++m) {
        pictures_[m] = new BytePictureWidget;
        pictures_[m]->setObjectName(QString::fromLatin1(names[m]));
        pictures->addWidget(pictures_[m]);
    }
    info_ = WrappingLabel();
    info_->setObjectName(QStringLiteral("modesInfo"));
    layout->addWidget(info_);
    layout->addLayout(pictures, 1);
    connect(fixedRounds_, &QSpinBox::valueChanged, this, &ModesPanel::Recompute);
    connect(runner_, &BackgroundRunner::Failed, this, &ModesPanel::Failed);
}

bool ModesPanel::Computing() const noexcept {
    return runner_->Running();
}

void ModesPanel::SetBytes(std::shared_ptr<const KeyTables> key, const std::string& bytes) {
    key_ = std::move(key);
    bytes_ = bytes;
    Recompute();
}

// A new layout only rearranges ciphertext already held, so nothing is encrypted again.
void ModesPanel::SetLayout(const PictureLayout& layout) {
    layout_ = layout;
    DrawPictures();
}

void ModesPanel::SetZoom(int zoom) {
    for (BytePictureWidget* picture : pictures_) {
        picture->SetZoom(zoom);
    }
}

// Works from its arguments alone and touches no widget or field, which is what lets Recompute run
// it off the window's thread as well as directly.
ModesPanel::Result ModesPanel::Compute(const std::shared_ptr<const KeyTables>& key,
                                       const std::string& bytes, int fixedRounds) {
    Result result;
    for (std::size_t m = 0; m < Modes.size(); ++m) {
        result.cipher[m] = EncryptInMode(key, bytes, Modes[m], fixedRounds);
        result.patterns[m] = FindModePatterns(bytes, result.cipher[m], Modes[m], fixedRounds);
    }
    return result;
}

// Runs for new bytes and for a changed round count. Without a key it leaves the panel as it was.
void ModesPanel::Recompute() {
    if (!key_) {
        return;
    }
    const int rounds = fixedRounds_->value();
    // The limit itself goes to the background: 1,048,575 bytes are encrypted here, 1,048,576 by
    // the runner. Background work is dropped first, since it was started for earlier input.
    if (bytes_.size() < BackgroundBytes) {
        runner_->Drop();
        ShowResult(Compute(key_, bytes_, rounds));
        return;
    }
    // Old results are cleared before the wait, so that pictures of the previous bytes don't stand
    // under the new note.
    for (std::string& cipher : cipher_) {
        cipher.clear();
    }
    patterns_ = {};
    DrawPictures();
    info_->setText(QStringLiteral("计算中… (encrypting in three modes)"));
    // Key, bytes and round count are captured by value, so later calls to SetBytes or turns of the
    // spin box can't alter work in progress. The widgets are left to the returned closure, which
    // moves the result out and so is good for one call.
    runner_->Start([this, key = key_, bytes = bytes_, rounds](BackgroundRunner::Control&) {
        auto result = std::make_shared<Result>(Compute(key, bytes, rounds));
        return [this, result] { ShowResult(std::move(*result)); };
    });
}

void ModesPanel::ShowResult(Result result) {
    cipher_ = std::move(result.cipher);
    patterns_ = std::move(result.patterns);
    DrawPictures();
    info_->setText(
        QStringLiteral(
            "重复的密文块 repeated ciphertext blocks: 位置轮数 position %1, 固定 fixed %2, 链接 "
            "chained %3 (明文 plaintext %4). 固定轮数时相同的明文块总给出相同的密文块; jiami 的位置"
            "轮数只藏起轮数不同的那些; 链接把每块与前一密文块异或, 连相同的块也藏起来 (with one "
            "round count, equal plaintext blocks always encrypt alike; jiami's position rounds "
            "hide only those whose round counts differ; chaining XORs each block with the "
            "previous ciphertext block and hides even equal ones).")
            .arg(patterns_[0].ciphertext.repeatedBlocks)
            .arg(patterns_[1].ciphertext.repeatedBlocks)
            .arg(patterns_[2].ciphertext.repeatedBlocks)
            .arg(patterns_[0].plaintext.repeatedBlocks));
}

void ModesPanel::DrawPictures() {
    const QString captions[] = {
        QStringLiteral("jiami 位置轮数 position: 重复 %1 repeated"),
        QStringLiteral("固定 %2 轮 fixed %2 rounds*: 重复 %1"),
        QStringLiteral("链接 chained*: 重复 %1 repeated"),
    };
    for (std::size_t m = 0; m < Modes.size(); ++m) {
        // The first arg fills %1, the lowest marker. Only the fixed caption still has %2, in two
        // places, and one more arg fills both: 3 repeats at 4 rounds read "fixed 4 rounds*: 重复 3".
        QString caption = captions[m].arg(patterns_[m].ciphertext.repeatedBlocks);
        if (Modes[m] == CipherMode::Fixed) {
            caption = caption.arg(fixedRounds_->value());
        }
        pictures_[m]->SetPicture(BytePicture(cipher_[m], layout_), caption);
    }
}

}  // namespace jiami
