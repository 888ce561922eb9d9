// SPDX-License-Identifier: MIT
#include "lab/patterns_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>

#include "commands/block_rules.h"
#include "commands/commands.h"
#include "commands/files.h"
#include "lab/background_runner.h"
#include "lab/byte_picture.h"
#include "lab/file_chooser.h"
#include "lab/lab_accessibility.h"
#include "lab/lab_widgets.h"
#include "lab/modes_panel.h"

namespace jiami {

namespace {

// Files at least this large are encrypted and searched for repeats off the window's thread.
constexpr std::size_t BackgroundBytes = 1u << 20;

}  // namespace

PatternsView::PatternsView(LabSession& session, QWidget* parent)
    : LabView(session, parent), runner_(NewRunner()) {
    setObjectName(QStringLiteral("patternsView"));
    auto* layout = new QVBoxLayout(this);
    auto* control = new QHBoxLayout;
    file_ = new FileChooser(QStringLiteral("patternFile"), QStringLiteral("patternBrowse"),
                            session_.Drive());
    auto* example = new QPushButton(QStringLiteral("示例图 Example picture"));
    example->setObjectName(QStringLiteral("patternExample"));
    width_ = new QSpinBox;
    width_->setObjectName(QStringLiteral("pictureWidth"));
    width_->setRange(1, 4096);
    width_->setValue(ExamplePictureWidth);
    // Seven blocks to a line put blocks with the same round count under one another.
    auto* seven = new QPushButton(QStringLiteral("56 = 7 块 blocks"));
    seven->setObjectName(QStringLiteral("sevenBlocks"));
    seven->setToolTip(QStringLiteral(
        "每行 7 块: 轮数相同的块上下对齐 (seven blocks to a line: blocks with the same round "
        "count line up)"));
    zoom_ = new QComboBox;
    zoom_->setObjectName(QStringLiteral("pictureZoom"));
    zoom_->addItem(QStringLiteral("适应 fit"), 0);
    for (int zoom : {1, 2, 4, 8}) {
        zoom_->addItem(QStringLiteral("%1×").arg(zoom), zoom);
    }
    header_ = new QSpinBox;
    header_->setObjectName(QStringLiteral("pictureHeader"));
    header_->setRange(0, 1 << 20);
    bytesPerPixel_ = new QSpinBox;
    bytesPerPixel_->setObjectName(QStringLiteral("bytesPerPixel"));
    bytesPerPixel_->setRange(1, 4);
    bottomUp_ = new QCheckBox(QStringLiteral("自下而上 bottom-up"));
    bottomUp_->setObjectName(QStringLiteral("bottomUp"));
    bottomUp_->setToolTip(
        QStringLiteral("BMP 文件从最后一行存起 (a BMP file keeps its last line first)"));
    control->addWidget(file_, 1);
    control->addWidget(example);
    layout->addLayout(control);
    auto* shape = new QHBoxLayout;
    shape->addWidget(NamingLabel(QStringLiteral("宽 width (像素 pixels)"), width_));
    shape->addWidget(width_);
    shape->addWidget(seven);
    shape->addWidget(NamingLabel(QStringLiteral("缩放 zoom"), zoom_));
    shape->addWidget(zoom_);
    shape->addStretch();
    layout->addLayout(shape);
    // How a picture file keeps its pixels.
    auto* file = new QHBoxLayout;
    file->addWidget(NamingLabel(QStringLiteral("文件头 header (字节 bytes)"), header_));
    file->addWidget(header_);
    file->addWidget(NamingLabel(QStringLiteral("每像素字节 bytes per pixel"), bytesPerPixel_));
    file->addWidget(bytesPerPixel_);
    file->addWidget(bottomUp_);
    file->addStretch();
    layout->addLayout(file);
    auto* pictures = new QHBoxLayout;
    plainPicture_ = new BytePictureWidget;
    plainPicture_->setObjectName(QStringLiteral("plainPicture"));
    cipherPicture_ = new BytePictureWidget;
    cipherPicture_->setObjectName(QStringLiteral("cipherPicture"));
    for (BytePictureWidget* picture : {plainPicture_, cipherPicture_}) {
        auto* area = new QScrollArea;
        area->setAccessibleName(picture == plainPicture_ ? QStringLiteral("明文 plaintext")
                                                         : QStringLiteral("密文 ciphertext"));
        area->setWidget(picture);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        // Tall enough for the example at twice its size: the modes panel below gives way
        // first, and the area scrolls only for a zoomed picture.
        area->setMinimumHeight(picture->HeightFor(ExamplePictureHeight, 2));
        pictures->addWidget(area);
    }
    layout->addLayout(pictures, 1);
    info_ = WrappingLabel();
    info_->setObjectName(QStringLiteral("patternInfo"));
    layout->addWidget(info_);
    modes_ = new ModesPanel;
    layout->addWidget(modes_, 1);
    connect(file_, &FileChooser::Chosen, this, &PatternsView::ShowFile);
    connect(example, &QPushButton::clicked, this, &PatternsView::ShowExamplePicture);
    connect(width_, &QSpinBox::valueChanged, this, &PatternsView::DrawPictures);
    connect(header_, &QSpinBox::valueChanged, this, &PatternsView::DrawPictures);
    connect(bytesPerPixel_, &QSpinBox::valueChanged, this, &PatternsView::DrawPictures);
    connect(bottomUp_, &QCheckBox::toggled, this, &PatternsView::DrawPictures);
    connect(seven, &QPushButton::clicked, this, [this] {
        width_->setValue(7 * static_cast<int>(BlockSize) / bytesPerPixel_->value());
    });
    connect(zoom_, &QComboBox::currentIndexChanged, this, [this] {
        plainPicture_->SetZoom(zoom_->currentData().toInt());
        cipherPicture_->SetZoom(zoom_->currentData().toInt());
        modes_->SetZoom(zoom_->currentData().toInt());
    });
    connect(modes_, &ModesPanel::Failed, &session_, &LabSession::ReportError);
    RefreshOn(&LabSession::KeyChanged);
    ShowExamplePicture();
}

// The whole blocks encrypted as the file commands would, block i with index i (a tail of fewer
// than 8 bytes stays as it is), and the repeated blocks of both.
PatternsView::Result PatternsView::Compute(const KeyTables& key, const std::string& bytes) {
    // Uses nothing but its arguments, so Refresh can call it directly or from a background job.
    Result result;
    const std::size_t blocks = bytes.size() / BlockSize;
    // Starts as a full copy, so that the tail is already in place when the whole blocks are
    // overwritten. For 20 bytes blocks is 2: bytes 0..15 are encrypted and 16..19 stay.
    result.cipher = bytes;
    EncryptBlocks(key, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                  reinterpret_cast<std::uint8_t*>(result.cipher.data()), blocks, 0);
    // Both searches get the same length, which makes the two counts comparable; the unencrypted
    // tail is in neither.
    const std::size_t whole = static_cast<std::size_t>(WholeBlockBytes(bytes.size()));
    result.plain = FindBlockPatterns(reinterpret_cast<const std::uint8_t*>(bytes.data()), whole);
    result.encrypted =
        FindBlockPatterns(reinterpret_cast<const std::uint8_t*>(result.cipher.data()), whole);
    return result;
}

void PatternsView::ShowExamplePicture() {
    bytes_ = ExamplePictureBytes();
    file_->ShowDescription(QStringLiteral("示例图: 太阳下的房子 (example: a house under the sun)"));
    {
        const QSignalBlocker widthBlocker(width_);
        const QSignalBlocker headerBlocker(header_);
        const QSignalBlocker pixelBlocker(bytesPerPixel_);
        const QSignalBlocker bottomBlocker(bottomUp_);
        width_->setValue(ExamplePictureWidth);
        header_->setValue(0);
        bytesPerPixel_->setValue(1);
        bottomUp_->setChecked(false);
    }
    Stale();
}

bool PatternsView::ShowFile(const std::filesystem::path& file) {
    QString error;
    std::optional<std::string> bytes = ReadLabFile(file, error);
    if (!bytes) {
        session_.ReportError(error);
        return false;
    }
    bytes_ = std::move(*bytes);
    file_->ShowFile(file);
    Stale();
    return true;
}

// A new width only draws the pictures again; the ciphertext and its counts stay.
void PatternsView::DrawPictures() {
    // One layout goes to both pictures and to the modes panel, so the same spot in each stands for
    // the same byte offset. cipher_ is empty here while a background job is still at work on it.
    PictureLayout layout;
    layout.width = width_->value();
    layout.headerBytes = static_cast<std::size_t>(header_->value());
    layout.bytesPerPixel = bytesPerPixel_->value();
    layout.bottomUp = bottomUp_->isChecked();
    plainPicture_->SetPicture(BytePicture(bytes_, layout),
                              QStringLiteral("明文的字节 plaintext bytes (%1)").arg(bytes_.size()));
    cipherPicture_->SetPicture(
        BytePicture(cipher_, layout),
        QStringLiteral("加密后 encrypted, 第 i 块用序号 i (block i with index i)"));
    modes_->SetLayout(layout);
}

// Recomputes what depends on the key or the bytes. Input below 1048576 bytes is done at once; from
// that size on the work goes to runner_, and a note is on show until ShowResult replaces it.
void PatternsView::Refresh() {
    modes_->SetBytes(session_.Key().SharedTables(), bytes_);
    if (bytes_.size() < BackgroundBytes) {
        // A job for larger bytes shown before may still be running, and its result must not land
        // on top of this one.
        runner_->Drop();
        ShowResult(Compute(session_.Key().Tables(), bytes_));
        return;
    }
    // Emptied before drawing, or the old ciphertext would stand beside the new plaintext until the
    // job ends.
    cipher_.clear();
    DrawPictures();
    info_->setText(QStringLiteral("计算中… (encrypting and counting repeated blocks)"));
    // The job has its own copy of the bytes, so opening another file meanwhile does not change
    // what it reads. It touches no widget itself, since Qt allows that only on the window's
    // thread; it returns a closure that shows the result. The shared_ptr lets that closure be
    // copied without copying the ciphertext.
    runner_->Start(
        [this, key = session_.Key().SharedTables(), bytes = bytes_](BackgroundRunner::Control&) {
            auto result = std::make_shared<Result>(Compute(*key, bytes));
            return [this, result] { ShowResult(std::move(*result)); };
        });
}

// Both paths of Refresh end here. Only the ciphertext is moved out of result; its counts are still
// read below.
void PatternsView::ShowResult(Result result) {
    cipher_ = std::move(result.cipher);
    // Has to come after cipher_ is set, since DrawPictures reads it.
    DrawPictures();
    const std::size_t blocks = bytes_.size() / BlockSize;
    QStringList distances;
    for (const auto& [distance, count] : result.encrypted.distances) {
        // Up to six distances are listed, and an ellipsis takes the place of a seventh; exactly
        // six are shown without one.
        if (distances.size() == 6) {
            distances << QStringLiteral("…");
            break;
        }
        distances << QStringLiteral("%1: %2").arg(distance).arg(count);
    }
    QString text =
        QStringLiteral(
            "%1 块 blocks. 明文中重复的块 repeated plaintext blocks: %2. 密文中重复的块 repeated "
            "ciphertext blocks: %3 (距离 distance: 个数 count — %4). "
            "相同的明文块轮数相同时密文也相同: 序号相差 7 的倍数时总是如此, 轮数表中数字相同时也是 "
            "(equal plaintext blocks with the same round count give equal ciphertext: always at a "
            "distance of a multiple of 7, and wherever the schedule repeats a digit; flat areas "
            "still show).")
            .arg(blocks)
            .arg(result.plain.repeatedBlocks)
            .arg(result.encrypted.repeatedBlocks)
            .arg(distances.isEmpty() ? QStringLiteral("—") : distances.join(QStringLiteral(", ")));
    // For 20 bytes this adds that the last 4 are shown as they are; a whole number of blocks gets
    // no such sentence.
    if (const std::size_t trailing = TrailingBytes(bytes_.size()); trailing != 0) {
        text += QStringLiteral(
                    " 末尾 %1 字节不足一块, 未加密 (the last %1 bytes are not a whole block "
                    "and are shown as they are).")
                    .arg(trailing);
    }
    info_->setText(text);
}

}  // namespace jiami
