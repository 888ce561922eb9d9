// SPDX-License-Identifier: MIT
#include "lab/block_panel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "analysis/block_bits.h"
#include "commands/commands.h"
#include "commands/files.h"
#include "lab/block_index_box.h"
#include "lab/block_list_model.h"
#include "lab/file_chooser.h"
#include "lab/lab_session.h"
#include "lab/lab_widgets.h"

namespace jiami {

BlockPanel::BlockPanel(LabSession& session, QWidget* parent)
    : QGroupBox(QStringLiteral("分组 Block"), parent), session_(session) {
    setObjectName(QStringLiteral("blockPanel"));
    auto* form = new QFormLayout(this);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    source_ = new QComboBox;
    source_->setObjectName(QStringLiteral("source"));
    source_->addItems({QStringLiteral("十六进制 hex"), QStringLiteral("文本 text (GBK)"),
                       QStringLiteral("文件 file")});
    form->addRow(QStringLiteral("来源 source"), source_);
    input_ = new QLineEdit(QString::fromStdString(BlockHex(session_.CurrentBlock())));
    input_->setObjectName(QStringLiteral("blockInput"));
    form->addRow(QStringLiteral("输入 input"), input_);
    inputError_ = WrappingLabel();
    inputError_->setObjectName(QStringLiteral("inputError"));
    SetErrorColour(inputError_);
    form->addRow(inputError_);

    filePanel_ = new QWidget;
    auto* fileLayout = new QVBoxLayout(filePanel_);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    file_ = new FileChooser(QStringLiteral("filePath"), QStringLiteral("blockBrowse"),
                            session_.Drive(), FileChooser::FieldAboveButtons);
    file_->AddFileButton(QStringLiteral("xf.txt"), QStringLiteral("xfButton"),
                         [this] { return session_.Drive() / PlaintextFileName; });
    file_->AddFileButton(QStringLiteral("yf.txt"), QStringLiteral("yfButton"),
                         [this] { return session_.Drive() / CiphertextFileName; });
    fileLayout->addWidget(file_);
    blockList_ = new QListView;
    blockList_->setObjectName(QStringLiteral("blockList"));
    blockList_->setAccessibleName(QStringLiteral("文件的分组 the file's blocks"));
    blockList_->setModel(session_.FileBlocks());
    blockList_->setUniformItemSizes(true);  // a million rows are laid out without asking each
    blockList_->setMinimumHeight(90);
    fileLayout->addWidget(blockList_);
    form->addRow(filePanel_);
    filePanel_->hide();

    index_ = new BlockIndexBox;
    index_->setObjectName(QStringLiteral("blockIndex"));
    form->addRow(QStringLiteral("分组序号 index"), index_);
    // Wraps, so that a long index never widens the column.
    rounds_ = WrappingLabel();
    rounds_->setObjectName(QStringLiteral("rounds"));
    form->addRow(rounds_);
    direction_ = new QComboBox;
    direction_->setObjectName(QStringLiteral("direction"));
    direction_->addItems({QStringLiteral("加密 encrypt"), QStringLiteral("解密 decrypt")});
    form->addRow(QStringLiteral("方向 direction"), direction_);

    connect(source_, &QComboBox::currentIndexChanged, this, &BlockPanel::SourceChanged);
    connect(input_, &QLineEdit::textChanged, this, &BlockPanel::BlockTyped);
    connect(index_, &BlockIndexBox::ValueChanged, this, &BlockPanel::IndexChosen);
    connect(direction_, &QComboBox::currentIndexChanged, this, [this](int direction) {
        session_.SetDirection(direction == 0 ? TraceDirection::Encrypt : TraceDirection::Decrypt);
    });
    connect(file_, &FileChooser::Chosen, this, &BlockPanel::ChooseFile);
    connect(blockList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    index_->SetValue(static_cast<std::uint64_t>(current.row()));
                }
            });
    connect(&session_, &LabSession::TraceChanged, this, &BlockPanel::ShowSession);
    setFocusProxy(input_);  // the window starts with the block's field
    ShowSession();
}

void BlockPanel::TypeBlock(Source source, const QString& text) {
    source_->setCurrentIndex(source);
    input_->setText(text);
}

void BlockPanel::ChooseIndex(std::uint64_t index) {
    index_->SetValue(index);
}

void BlockPanel::ChooseDirection(TraceDirection direction) {
    direction_->setCurrentIndex(direction == TraceDirection::Encrypt ? 0 : 1);
}

// Ciphertext is for decrypting, anything else for encrypting.
void BlockPanel::ChooseFile(const std::filesystem::path& file) {
    if (source_->currentIndex() != FileSource) {
        const QSignalBlocker blocker(source_);
        source_->setCurrentIndex(FileSource);
        filePanel_->show();
        input_->setEnabled(false);
    }
    session_.OpenFile(file, file.filename() == CiphertextFileName ? TraceDirection::Decrypt
                                                                  : TraceDirection::Encrypt);
    file_->ShowFile(file);
    if (session_.FileBlocks()->Blocks() > 0) {
        const QSignalBlocker blocker(blockList_->selectionModel());
        blockList_->setCurrentIndex(session_.FileBlocks()->index(0));
    }
}

void BlockPanel::BrowseFile() {
    file_->Browse();
}

void BlockPanel::SourceChanged() {
    const int source = source_->currentIndex();
    filePanel_->setVisible(source == FileSource);
    input_->setEnabled(source != FileSource);
    const Block& block = session_.CurrentBlock();
    if (source == HexSource) {
        input_->setText(QString::fromStdString(BlockHex(block)));
    } else if (source == TextSource) {
        // Only the padding goes: leading spaces are part of the block.
        QString text = BlockText(block);
        while (text.endsWith(u' ')) {
            text.chop(1);
        }
        // Bytes shown as dots cannot be typed back: the block stays as it is until edited.
        QString ignored;
        if (ParseTextInput(text, ignored) != block) {
            const QSignalBlocker blocker(input_);
            input_->setText(text);
            inputError_->setText(QStringLiteral(
                "此分组有不能作为文本输入的字节, 分组不变 (the block holds bytes that cannot be "
                "typed as text; it stays as it is)"));
            return;
        }
        input_->setText(text);
    } else if (session_.File().empty()) {
        ChooseFile(session_.Drive() / PlaintextFileName);
    } else {
        session_.ShowFileBlock(index_->Value());
    }
    BlockTyped();
}

// The block typed as hex or text; in file mode the field shows the file's block instead.
void BlockPanel::BlockTyped() {
    QString error;
    std::optional<Block> block;
    switch (source_->currentIndex()) {
        case HexSource:
            block = ParseHexInput(input_->text(), error);
            break;
        case TextSource:
            block = ParseTextInput(input_->text(), error);
            break;
        default:
            ShowSession();
            return;
    }
    inputError_->setText(error);
    if (block) {
        session_.SetBlock(*block);
    }
}

void BlockPanel::IndexChosen(std::uint64_t index) {
    if (source_->currentIndex() != FileSource) {
        session_.SetIndex(index);
        return;
    }
    if (index < session_.FileBlocks()->Blocks()) {
        const QSignalBlocker blocker(blockList_->selectionModel());
        blockList_->setCurrentIndex(session_.FileBlocks()->index(static_cast<int>(index)));
    }
    session_.ShowFileBlock(index);
}

// What the session traces: its index, direction and round count, and in file mode the file's
// block or why there is none.
void BlockPanel::ShowSession() {
    const BlockTrace& trace = session_.Trace();
    rounds_->setText(QStringLiteral("第 %1 块: 轮数表第 %2 位是 %3, 所以 %4 轮 "
                                    "(block %1: schedule digit %2 is %3, so %4 rounds)")
                         .arg(trace.blockIndex)
                         .arg(trace.blockIndex % ScheduleLength)
                         .arg(trace.scheduleDigit)
                         .arg(trace.rounds));
    if (index_->Value() != session_.Index()) {
        const QSignalBlocker blocker(index_);
        index_->SetValue(session_.Index());
    }
    {
        const QSignalBlocker blocker(direction_);
        direction_->setCurrentIndex(session_.Direction() == TraceDirection::Encrypt ? 0 : 1);
    }
    if (source_->currentIndex() == FileSource) {
        inputError_->setText(session_.FileBlockProblem());
        if (session_.FileBlockProblem().isEmpty()) {
            const QSignalBlocker blocker(input_);
            input_->setText(QString::fromStdString(BlockHex(session_.CurrentBlock())));
        }
    }
}

}  // namespace jiami
