// SPDX-License-Identifier: MIT
#include "lab/lab_window.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <exception>

#include "analysis/block_bits.h"
#include "analysis/report.h"
#include "commands/commands.h"
#include "commands/errors.h"
#include "commands/files.h"
#include "commands/visible_text.h"
#include "desktop/error_box.h"
#include "lab/attack_view.h"
#include "lab/avalanche_view.h"
#include "lab/block_index_box.h"
#include "lab/block_list_model.h"
#include "lab/compare_view.h"
#include "lab/lab_state_file.h"
#include "lab/lab_widgets.h"
#include "lab/mirror_view.h"
#include "lab/network_view.h"
#include "lab/patterns_view.h"
#include "lab/permutation_view.h"
#include "lab/picture_file.h"
#include "lab/rounds_view.h"

namespace jiami {

namespace {

enum Source { HexSource, TextSource, FileSource };

}  // namespace

LabWindow::LabWindow(LabKey key, std::filesystem::path drive, QWidget* parent)
    : QMainWindow(parent), session_(new LabSession(std::move(key), std::move(drive), this)) {
    setWindowTitle(QStringLiteral("jiami-lab 分组密码实验室 (block cipher lab)"));
    auto* splitter = new QSplitter;
    auto* left = new QWidget;
    leftColumn_ = new QVBoxLayout(left);
    leftColumn_->addWidget(CreateBlockPanel());
    leftColumn_->addWidget(CreateKeyPanel());
    leftColumn_->addStretch();
    left->setMaximumWidth(380);
    splitter->addWidget(left);
    views_ = new QTabWidget;
    views_->setObjectName(QStringLiteral("views"));
    AddView<RoundsView>(QStringLiteral("轮 Rounds"));
    AddView<NetworkView>(QStringLiteral("网络 Network"));
    AddView<PermutationView>(QStringLiteral("置换 Permutation"));
    AddView<AvalancheView>(QStringLiteral("雪崩 Avalanche"));
    AddView<PatternsView>(QStringLiteral("模式 Patterns"));
    AddView<CompareView>(QStringLiteral("对比 Compare"));
    AddView<MirrorView>(QStringLiteral("镜像 Mirror"));
    AddView(QStringLiteral("破解 Attack"), &AttackView::staticMetaObject, [this] {
        return new AttackView(*session_, [this] { return ToPath(filePath_->text()); });
    });
    BuildView(0);
    connect(views_, &QTabWidget::currentChanged, this, &LabWindow::BuildView);
    splitter->addWidget(views_);
    splitter->setStretchFactor(1, 1);
    // On a small screen (a 1280x1024 one at 2x, say) the window still fits: what does not fit
    // scrolls.
    auto* central = new QScrollArea;
    central->setWidget(splitter);
    central->setWidgetResizable(true);
    central->setFrameShape(QFrame::NoFrame);
    setCentralWidget(central);
    CreateActions();
    CreateTourButton();

    connect(session_, &LabSession::KeyChanged, this, &LabWindow::KeyChanged);
    connect(session_, &LabSession::TraceChanged, this, &LabWindow::TraceChanged);
    connect(session_, &LabSession::ErrorRaised, this, &LabWindow::ShowError);
    statusBar()->setSizeGripEnabled(true);  // there from the start: a message moves nothing
    RestoreState();
    KeyChanged();
    TraceChanged();
    if (!session_->Key().HasSettingsKey()) {
        // The line break is the lab's own; only the settings' message, which names a file, has
        // its control characters shown as escapes.
        const QString message =
            QStringLiteral(
                "设置无效, 现用内置密钥 (the settings are invalid; the built-in key "
                "stands in):\n") +
            QString::fromStdString(VisibleMessage(session_->Key().SettingsError()));
        QTimer::singleShot(0, this, [this, message] { ShowVisibleError(message); });
    }
}

// The views go before the session they watch.
LabWindow::~LabWindow() {
    qApp->removeEventFilter(this);
    delete views_;
}

// ---------------------------------------------------------------- the window's state

// Where the window was and which view it showed; the first time, its own size where the
// screen has room for it. The key's settings file is never written: this is a file of its own.
void LabWindow::RestoreState() {
    QString warning;
    const QVariantMap state = ReadLabState(LabStatePath(), warning);
    if (!warning.isEmpty()) {
        qWarning("jiami-lab: %s", qUtf8Printable(warning));
    }
    if (!restoreGeometry(state.value(QStringLiteral("window/geometry")).toByteArray())) {
        resize(1240, 760);
    }
    const QRect screen = this->screen()->availableGeometry();
    // Room for the frame, which is not known before the window is shown.
    const QSize most = screen.size() - QSize(16, 48);
    if (width() > most.width() || height() > most.height()) {
        resize(std::min(width(), most.width()), std::min(height(), most.height()));
    }
    const int tab = state.value(QStringLiteral("window/view"), 0).toInt();
    if (tab > 0 && tab < views_->count()) {
        views_->setCurrentIndex(tab);
    }
}

void LabWindow::SaveState() const {
    QString warning;
    if (!WriteLabState(LabStatePath(),
                       {{QStringLiteral("window/geometry"), saveGeometry()},
                        {QStringLiteral("window/view"), views_->currentIndex()}},
                       warning)) {
        qWarning("jiami-lab: %s", qUtf8Printable(warning));
    }
}

void LabWindow::closeEvent(QCloseEvent* event) {
    SaveState();
    QMainWindow::closeEvent(event);
}

// Each view scrolls when the window is smaller than the view (a small screen at 2x).
void LabWindow::AddView(const QString& title, const QMetaObject* kind,
                        std::function<LabView*()> create) {
    auto* holder = new QScrollArea;
    holder->setWidgetResizable(true);
    holder->setFrameShape(QFrame::NoFrame);
    views_->addTab(holder, title);
    createView_.push_back(std::move(create));
    viewKind_.push_back(kind);
}

void LabWindow::BuildView(int view) {
    if (view < 0 || view >= static_cast<int>(createView_.size()) ||
        !createView_[static_cast<std::size_t>(view)]) {
        return;
    }
    LabView* page = createView_[static_cast<std::size_t>(view)]();
    createView_[static_cast<std::size_t>(view)] = nullptr;
    static_cast<QScrollArea*>(views_->widget(view))->setWidget(page);
    if (views_->widget(view)->isVisible()) {
        page->show();  // else shown only once the event loop comes round
    }
}

// The tab's view of class View, made now if it was not yet.
template <typename View>
View* LabWindow::BuiltView() {
    for (int view = 0; view < views_->count(); ++view) {
        if (viewKind_[static_cast<std::size_t>(view)] == &View::staticMetaObject) {
            BuildView(view);
            return views_->widget(view)->findChild<View*>();
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- the block

QWidget* LabWindow::CreateBlockPanel() {
    auto* blockBox = new QGroupBox(QStringLiteral("分组 Block"));
    auto* form = new QFormLayout(blockBox);
    source_ = new QComboBox;
    source_->setObjectName(QStringLiteral("source"));
    source_->addItems({QStringLiteral("十六进制 hex"), QStringLiteral("文本 text (GBK)"),
                       QStringLiteral("文件 file")});
    form->addRow(QStringLiteral("来源 source"), source_);
    blockInput_ = new QLineEdit(QString::fromStdString(BlockHex(session_->CurrentBlock())));
    blockInput_->setObjectName(QStringLiteral("blockInput"));
    form->addRow(QStringLiteral("输入 input"), blockInput_);
    inputError_ = WrappingLabel();
    inputError_->setObjectName(QStringLiteral("inputError"));
    SetErrorColour(inputError_);
    form->addRow(inputError_);

    filePanel_ = new QWidget;
    auto* fileLayout = new QVBoxLayout(filePanel_);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    filePath_ = new QLineEdit;
    filePath_->setObjectName(QStringLiteral("filePath"));
    filePath_->setReadOnly(true);
    fileLayout->addWidget(filePath_);
    auto* fileButtons = new QHBoxLayout;
    auto* xf = new QPushButton(QStringLiteral("xf.txt"));
    auto* yf = new QPushButton(QStringLiteral("yf.txt"));
    auto* browse = new QPushButton(QStringLiteral("浏览… Browse"));
    xf->setObjectName(QStringLiteral("xfButton"));
    yf->setObjectName(QStringLiteral("yfButton"));
    fileButtons->addWidget(xf);
    fileButtons->addWidget(yf);
    fileButtons->addWidget(browse);
    fileLayout->addLayout(fileButtons);
    blocks_ = new BlockListModel(this);
    blockList_ = new QListView;
    blockList_->setObjectName(QStringLiteral("blockList"));
    blockList_->setModel(blocks_);
    blockList_->setUniformItemSizes(true);  // a million rows are laid out without asking each
    blockList_->setMinimumHeight(90);
    fileLayout->addWidget(blockList_);
    form->addRow(filePanel_);
    filePanel_->hide();

    index_ = new BlockIndexBox;
    index_->setObjectName(QStringLiteral("blockIndex"));
    form->addRow(QStringLiteral("分组序号 index"), index_);
    rounds_ = PlainLabel();
    rounds_->setObjectName(QStringLiteral("rounds"));
    form->addRow(rounds_);
    direction_ = new QComboBox;
    direction_->setObjectName(QStringLiteral("direction"));
    direction_->addItems({QStringLiteral("加密 encrypt"), QStringLiteral("解密 decrypt")});
    form->addRow(QStringLiteral("方向 direction"), direction_);

    connect(source_, &QComboBox::currentIndexChanged, this, &LabWindow::SourceChanged);
    connect(blockInput_, &QLineEdit::textChanged, this, &LabWindow::BlockInputChanged);
    connect(index_, &BlockIndexBox::ValueChanged, this, [this](quint64 value) {
        if (source_->currentIndex() == FileSource && value < blocks_->Blocks()) {
            blockList_->setCurrentIndex(blocks_->index(static_cast<int>(value)));
        }
        session_->SetIndex(value);
        BlockInputChanged();
    });
    connect(direction_, &QComboBox::currentIndexChanged, this, [this](int direction) {
        session_->SetDirection(direction == 0 ? TraceDirection::Encrypt : TraceDirection::Decrypt);
    });
    connect(xf, &QPushButton::clicked, this,
            [this] { ChooseFile(session_->Drive() / PlaintextFileName); });
    connect(yf, &QPushButton::clicked, this,
            [this] { ChooseFile(session_->Drive() / CiphertextFileName); });
    connect(browse, &QPushButton::clicked, this, &LabWindow::BrowseFile);
    connect(blockList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    index_->SetValue(static_cast<std::uint64_t>(current.row()));
                }
            });
    return blockBox;
}

void LabWindow::SourceChanged() {
    const int source = source_->currentIndex();
    filePanel_->setVisible(source == FileSource);
    blockInput_->setEnabled(source != FileSource);
    const Block& block = session_->CurrentBlock();
    if (source == HexSource) {
        blockInput_->setText(QString::fromStdString(BlockHex(block)));
    } else if (source == TextSource) {
        // Only the padding goes: leading spaces are part of the block.
        QString text = BlockText(block);
        while (text.endsWith(u' ')) {
            text.chop(1);
        }
        // Bytes shown as dots cannot be typed back: the block stays as it is until edited.
        QString ignored;
        if (ParseTextInput(text, ignored) != block) {
            const QSignalBlocker blocker(blockInput_);
            blockInput_->setText(text);
            inputError_->setText(QStringLiteral(
                "此分组有不能作为文本输入的字节, 分组不变 (the block holds bytes that cannot be "
                "typed as text; it stays as it is)"));
            return;
        }
        blockInput_->setText(text);
    } else if (filePath_->text().isEmpty()) {
        ChooseFile(session_->Drive() / PlaintextFileName);
    }
    BlockInputChanged();
}

void LabWindow::ChooseFile(const std::filesystem::path& file) {
    filePath_->setText(FromPath(file));  // so that the source's change reads no other file
    if (source_->currentIndex() != FileSource) {
        source_->setCurrentIndex(FileSource);
    }
    // The lab reads regular files only: the drive folder's files must be regular files.
    std::optional<std::string> bytes = ReadLabFile(file, fileError_);
    // A file that cannot be read leaves no blocks behind: the error stays until another file.
    blocks_->SetBytes(bytes ? std::move(*bytes) : std::string());
    // Ciphertext is for decrypting, anything else for encrypting.
    direction_->setCurrentIndex(file.filename() == CiphertextFileName ? 1 : 0);
    index_->SetValue(0);
    if (blocks_->Blocks() > 0) {
        blockList_->setCurrentIndex(blocks_->index(0));
    }
    BlockInputChanged();
}

void LabWindow::BrowseFile() {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("打开文件 Open a file"),
                                                      FromPath(session_->Drive()));
    if (!file.isEmpty()) {
        ChooseFile(ToPath(file));
    }
}

// The block from the source: typed hex or text, or the file's block at the index.
void LabWindow::BlockInputChanged() {
    QString error;
    std::optional<Block> block;
    switch (source_->currentIndex()) {
        case HexSource:
            block = ParseHexInput(blockInput_->text(), error);
            break;
        case TextSource:
            block = ParseTextInput(blockInput_->text(), error);
            break;
        default:
            block = blocks_->BlockAt(index_->Value());
            if (!block) {
                error = !fileError_.isEmpty() ? fileError_
                        : blocks_->Blocks() == 0
                            ? QStringLiteral("文件没有完整的分组 (the file holds no whole block)")
                            : QStringLiteral("文件只有 %1 块 (the file has %1 blocks)")
                                  .arg(blocks_->Blocks());
            }
    }
    inputError_->setText(error);
    if (block && source_->currentIndex() == FileSource) {
        // The field shows the file's block, not what was typed before.
        const QSignalBlocker blocker(blockInput_);
        blockInput_->setText(QString::fromStdString(BlockHex(*block)));
    }
    if (block) {
        session_->SetBlock(*block);
    }
}

void LabWindow::TraceChanged() {
    const BlockTrace& trace = session_->Trace();
    rounds_->setText(QStringLiteral("第 %1 块: 轮数表第 %2 位是 %3, 所以 %4 轮\n"
                                    "(block %1: schedule digit %2 is %3, so %4 rounds)")
                         .arg(trace.blockIndex)
                         .arg(trace.blockIndex % ScheduleLength)
                         .arg(trace.scheduleDigit)
                         .arg(trace.rounds));
}

// ---------------------------------------------------------------- the key

QWidget* LabWindow::CreateKeyPanel() {
    auto* keyBox = new QGroupBox(QStringLiteral("密钥 Key"));
    auto* keyForm = new QFormLayout(keyBox);
    keyLabel_ = PlainLabel();
    keyLabel_->setObjectName(QStringLiteral("keyLabel"));
    keyForm->addRow(keyLabel_);
    // The fields for another key come when asked for: most sessions keep the settings' key.
    auto* another = new QPushButton(QStringLiteral("另一个密钥… Another key…"));
    another->setObjectName(QStringLiteral("anotherKey"));
    keyForm->addRow(another);
    connect(another, &QPushButton::clicked, this, [this, keyForm, another] {
        another->hide();
        CreateSessionKeyFields(keyForm);
        seedEdit_->setFocus();
    });
    return keyBox;
}

void LabWindow::CreateSessionKeyFields(QFormLayout* form) {
    seedEdit_ = new QLineEdit;
    seedEdit_->setObjectName(QStringLiteral("seed"));
    seedEdit_->setPlaceholderText(QStringLiteral("0 … 4294967295"));
    form->addRow(QStringLiteral("种子 seed"), seedEdit_);
    scheduleEdit_ = new QLineEdit;
    scheduleEdit_->setObjectName(QStringLiteral("schedule"));
    scheduleEdit_->setPlaceholderText(QStringLiteral("七位数字 7 digits"));
    scheduleEdit_->setMaxLength(7);
    form->addRow(QStringLiteral("轮数表 schedule"), scheduleEdit_);
    auto* buttons = new QHBoxLayout;
    auto* use = new QPushButton(QStringLiteral("试用 Try"));
    use->setObjectName(QStringLiteral("useKey"));
    use->setToolTip(QStringLiteral("只用于本次, 不保存 (this session only, never saved)"));
    auto* back = new QPushButton(QStringLiteral("设置的密钥 Settings' key"));
    back->setObjectName(QStringLiteral("settingsKey"));
    buttons->addWidget(use);
    buttons->addWidget(back);
    form->addRow(buttons);
    keyError_ = WrappingLabel();
    SetErrorColour(keyError_);
    form->addRow(keyError_);
    connect(use, &QPushButton::clicked, this, &LabWindow::UseSessionKey);
    connect(back, &QPushButton::clicked, this, &LabWindow::UseSettingsKey);
    connect(seedEdit_, &QLineEdit::returnPressed, this, &LabWindow::UseSessionKey);
    connect(scheduleEdit_, &QLineEdit::returnPressed, this, &LabWindow::UseSessionKey);
}

void LabWindow::UseSessionKey() {
    std::string error;
    const std::optional<CipherKey> key =
        ParseSessionKey(seedEdit_->text().trimmed().toStdString(),
                        scheduleEdit_->text().trimmed().toStdString(), error);
    keyError_->setText(QString::fromUtf8(error.c_str()));
    if (key) {
        session_->UseSessionKey(*key);
    }
}

void LabWindow::UseSettingsKey() {
    if (keyError_ != nullptr) {
        keyError_->clear();
        seedEdit_->clear();  // the session's key is gone from the fields as well
        scheduleEdit_->clear();
    }
    session_->UseSettingsKey();
}

void LabWindow::KeyChanged() {
    const LabKey& key = session_->Key();
    keyLabel_->setText(
        key.UsingSessionKey()
            ? QStringLiteral("本次试用的密钥\n(a key for this session only, never saved)")
        : key.HasSettingsKey()
            ? QStringLiteral("设置的密钥\n(the settings' key, not shown)")
            : QStringLiteral("内置密钥: 设置无效\n(the built-in key: the settings are invalid)"));
}

// ---------------------------------------------------------------- the actions

void LabWindow::CreateActions() {
    // Two buttons beside the tabs, with shortcuts; the window has no other menu.
    auto* corner = new QWidget;
    auto* layout = new QHBoxLayout(corner);
    layout->setContentsMargins(0, 0, 4, 0);
    auto* exportButton = new QPushButton(QStringLiteral("导出 PNG Export"));
    exportButton->setObjectName(QStringLiteral("exportView"));
    exportButton->setToolTip(
        QStringLiteral("把当前视图存为 PNG (save the current view as PNG), Ctrl+E"));
    auto* copyButton = new QPushButton(QStringLiteral("复制轨迹 Copy trace"));
    copyButton->setObjectName(QStringLiteral("copyTraceButton"));
    copyButton->setToolTip(
        QStringLiteral("把轨迹作为文本复制 (copy the trace as text), Ctrl+Shift+C"));
    layout->addWidget(exportButton);
    layout->addWidget(copyButton);
    views_->setCornerWidget(corner, Qt::TopRightCorner);

    exportView_ = new QAction(this);
    QAction* exportView = exportView_;
    exportView->setObjectName(QStringLiteral("exportAction"));
    exportView->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // A text field would take Ctrl+E (the end of the line) before the action sees it.
    qApp->installEventFilter(this);
    auto* copy = new QAction(this);
    copy->setObjectName(QStringLiteral("copyTrace"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    auto* quit = new QAction(this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addActions({exportView, copy, quit});
    connect(exportButton, &QPushButton::clicked, exportView, &QAction::trigger);
    connect(copyButton, &QPushButton::clicked, copy, &QAction::trigger);
    connect(exportView, &QAction::triggered, this, &LabWindow::ExportView);
    connect(copy, &QAction::triggered, this, &LabWindow::CopyTrace);
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

bool LabWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (QKeySequence(key->keyCombination()) == exportView_->shortcut()) {
            return true;  // not overridden: the action takes it
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool LabWindow::ShowPatternsOf(const std::filesystem::path& file) {
    return BuiltView<PatternsView>()->ShowFile(file);
}

void LabWindow::ExportView() {
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("导出 PNG Export as PNG"),
        FromPath(session_->Drive() / "jiami-lab.png"), QStringLiteral("PNG (*.png)"));
    if (!file.isEmpty()) {
        ExportCurrentView(file);
    }
}

// The view as it stands, with a caption below it saying what it shows: the block, its index,
// the direction, the round count and which key (never the key itself).
QImage LabWindow::CurrentViewPicture() const {
    QWidget* view = views_->currentWidget();
    if (auto* area = qobject_cast<QScrollArea*>(view); area != nullptr && area->widget()) {
        view = area->widget();
    }
    const QImage shown = view->grab().toImage();
    const BlockTrace& trace = session_->Trace();
    const LabKey& key = session_->Key();
    const QString caption =
        QStringLiteral("jiami-lab · %1 · 分组 block %2 · 序号 index %3 · %4 · %5 轮 rounds · %6")
            .arg(views_->tabText(views_->currentIndex()),
                 QString::fromStdString(BlockHex(session_->CurrentBlock())))
            .arg(trace.blockIndex)
            .arg(trace.direction == TraceDirection::Encrypt ? QStringLiteral("加密 encrypt")
                                                            : QStringLiteral("解密 decrypt"))
            .arg(trace.rounds)
            .arg(key.UsingSessionKey() ? QStringLiteral("本次试用的密钥 a key tried this session")
                 : key.HasSettingsKey() ? QStringLiteral("设置的密钥 the settings' key")
                                        : QStringLiteral("内置密钥 the built-in key"));
    const qreal ratio = shown.devicePixelRatio();
    const QFontMetrics metrics(font());
    const int captionHeight = qCeil((metrics.height() + 8) * ratio);
    QImage picture(shown.width(), shown.height() + captionHeight, QImage::Format_ARGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(palette().color(QPalette::Window));
    QPainter painter(&picture);
    painter.drawImage(QPoint(0, 0), shown);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRectF room(4, shown.height() / ratio, shown.width() / ratio - 8, captionHeight / ratio);
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(caption, Qt::ElideRight, qFloor(room.width())));
    return picture;
}

bool LabWindow::ExportCurrentView(const QString& file) {
    try {
        WritePictureFile(ToPath(file), CurrentViewPicture());
    } catch (const std::exception& e) {
        ShowError(FileErrorText(ToPath(file), e));
        return false;
    }
    statusBar()->showMessage(QStringLiteral("已导出 exported %1").arg(file), 5000);
    return true;
}

void LabWindow::CopyTrace() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(TraceReport(session_->Trace())));
    statusBar()->showMessage(QStringLiteral("轨迹已复制 the trace is on the clipboard"), 5000);
}

void LabWindow::SetErrorDisplay(std::function<void(const QString&)> display) {
    errorDisplay_ = std::move(display);
}

void LabWindow::ShowError(const QString& given) {
    // Control characters of a file name in the message are shown as escapes.
    ShowVisibleError(QString::fromStdString(VisibleMessage(given.toStdString())));
}

void LabWindow::ShowVisibleError(const QString& message) {
    if (errorDisplay_) {
        errorDisplay_(message);
        return;
    }
    ShowErrorBox(this, QStringLiteral("jiami-lab"), message);
}

}  // namespace jiami
