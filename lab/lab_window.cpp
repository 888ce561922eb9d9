// SPDX-License-Identifier: MIT
#include "lab/lab_window.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <bit>
#include <exception>

#include "analysis/bit_influence.h"
#include "analysis/block_bits.h"
#include "analysis/block_patterns.h"
#include "analysis/network_view.h"
#include "commands/commands.h"
#include "commands/files.h"
#include "commands/visible_text.h"
#include "lab/aggregate_runner.h"
#include "lab/bit_grid_widget.h"
#include "lab/byte_picture.h"
#include "lab/chart_widget.h"
#include "lab/heat_map_widget.h"
#include "lab/network_widget.h"
#include "lab/wire_widget.h"

namespace jiami {

namespace {

// Files the lab reads whole: the text area's own capacity.
constexpr std::size_t MaxFileBytes = 16u << 20;
// Blocks listed for a file; any block can still be chosen by its index.
constexpr int MaxListedBlocks = 4096;

enum Source { HexSource, TextSource, FileSource };

// Files at least this large are encrypted and searched for repeats off the GUI thread.
constexpr std::size_t BackgroundPatternBytes = 1u << 20;

QString FromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

// A label whose lines are broken by hand: a word-wrapped label searches for its width in every
// size hint, laying its text out again each time, which start-up pays for on the first view.
QLabel* PlainLabel() {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* WrappingLabel(const QString& text = {}) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A horizontal strip of grids that scrolls when it does not fit.
QScrollArea* StripArea(QBoxLayout*& layout) {
    auto* inner = new QWidget;
    layout = new QHBoxLayout(inner);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addStretch();
    auto* area = new QScrollArea;
    area->setWidget(inner);
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

void SetErrorColour(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(176, 0, 32));
    label->setPalette(palette);
}

ChartWidget* NewChart(const QString& name) {
    auto* chart = new ChartWidget;
    chart->setObjectName(name);
    chart->setMinimumHeight(180);
    return chart;
}

}  // namespace

LabWindow::LabWindow(LabKey key, std::filesystem::path drive, QWidget* parent)
    : QMainWindow(parent), key_(std::move(key)), drive_(std::move(drive)) {
    setWindowTitle(QStringLiteral("jiami-lab 分组密码实验室 (block cipher lab)"));
    facts_ = ReadKeyFacts(key_.Tables());
    runner_ = new AggregateRunner(this);

    auto* splitter = new QSplitter;
    splitter->addWidget(CreateBlockPanel());
    views_ = new QTabWidget;
    views_->setObjectName(QStringLiteral("views"));
    // Each view is built when it is first shown, so that start-up builds only the first.
    for (const QString& title :
         {QStringLiteral("轮 Rounds"), QStringLiteral("网络 Network"),
          QStringLiteral("置换 Permutation"), QStringLiteral("雪崩 Avalanche"),
          QStringLiteral("模式 Patterns")}) {
        auto* holder = new QWidget;
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        views_->addTab(holder, title);
    }
    BuildView(RoundsView);
    connect(views_, &QTabWidget::currentChanged, this, &LabWindow::BuildView);
    splitter->addWidget(views_);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    CreateMenu();

    connect(runner_, &AggregateRunner::Progress, this, &LabWindow::AggregateProgress);
    connect(runner_, &AggregateRunner::Finished, this, &LabWindow::AggregateFinished);

    resize(1240, 760);
    KeyChanged();
    ready_ = true;  // from here on every change retraces, once
    BlockInputChanged();
    if (!key_.HasSettingsKey()) {
        const QString message = QString::fromUtf8(key_.SettingsError().c_str());
        QTimer::singleShot(0, this, [this, message] { ShowError(message); });
    }
}

LabWindow::~LabWindow() {
    for (std::thread& worker : patternWorkers_) {
        worker.join();
    }
}

// The whole blocks encrypted as the file commands would, block i with index i (a tail of fewer
// than 8 bytes stays as it is), and the repeated blocks of both.
LabWindow::PatternResult LabWindow::ComputePatterns(const KeyTables& key,
                                                    const std::string& bytes) {
    PatternResult result;
    const std::size_t blocks = bytes.size() / BlockSize;
    result.cipher = bytes;
    EncryptBlocks(key, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                  reinterpret_cast<std::uint8_t*>(result.cipher.data()), blocks, 0);
    result.plain =
        FindBlockPatterns(reinterpret_cast<const std::uint8_t*>(bytes.data()), blocks * BlockSize);
    result.encrypted = FindBlockPatterns(
        reinterpret_cast<const std::uint8_t*>(result.cipher.data()), blocks * BlockSize);
    return result;
}

void LabWindow::BuildView(int view) {
    if (view < 0 || view >= ViewCount || built_[static_cast<std::size_t>(view)]) {
        return;
    }
    built_[static_cast<std::size_t>(view)] = true;
    QWidget* page = nullptr;
    switch (view) {
        case RoundsView:
            page = CreateRoundsPage();
            break;
        case NetworkView:
            page = CreateNetworkPage();
            break;
        case PermutationView:
            page = CreatePermutationPage();
            break;
        case AvalancheView:
            page = CreateAvalanchePage();
            break;
        default:
            page = CreatePatternsPage();
            break;
    }
    views_->widget(view)->layout()->addWidget(page);
    if (view == PatternsView) {
        ShowExamplePicture();
    } else if (view == PermutationView && selectedBit_ >= 0) {
        wireBit_->setValue(selectedBit_);
    }
    Retrace();
}

// ---------------------------------------------------------------- the block and the key

QWidget* LabWindow::CreateBlockPanel() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);

    auto* blockBox = new QGroupBox(QStringLiteral("分组 Block"));
    auto* form = new QFormLayout(blockBox);
    source_ = new QComboBox;
    source_->setObjectName(QStringLiteral("source"));
    source_->addItems({QStringLiteral("十六进制 hex"), QStringLiteral("文本 text (GBK)"),
                       QStringLiteral("文件 file")});
    form->addRow(QStringLiteral("来源 source"), source_);
    blockInput_ = new QLineEdit(QStringLiteral("7878787878787878"));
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
    blockList_ = new QListWidget;
    blockList_->setObjectName(QStringLiteral("blockList"));
    blockList_->setMinimumHeight(90);
    fileLayout->addWidget(blockList_);
    form->addRow(filePanel_);
    filePanel_->hide();

    index_ = new QSpinBox;
    index_->setObjectName(QStringLiteral("blockIndex"));
    index_->setRange(0, std::numeric_limits<int>::max());
    form->addRow(QStringLiteral("分组序号 index"), index_);
    rounds_ = PlainLabel();
    rounds_->setObjectName(QStringLiteral("rounds"));
    form->addRow(rounds_);
    direction_ = new QComboBox;
    direction_->setObjectName(QStringLiteral("direction"));
    direction_->addItems({QStringLiteral("加密 encrypt"), QStringLiteral("解密 decrypt")});
    form->addRow(QStringLiteral("方向 direction"), direction_);
    layout->addWidget(blockBox);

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
    layout->addWidget(keyBox);
    layout->addStretch();

    connect(source_, &QComboBox::currentIndexChanged, this, &LabWindow::SourceChanged);
    connect(blockInput_, &QLineEdit::textChanged, this, &LabWindow::BlockInputChanged);
    connect(index_, &QSpinBox::valueChanged, this, [this](int value) {
        if (source_->currentIndex() == FileSource && value < blockList_->count()) {
            blockList_->setCurrentRow(value);
        }
        BlockInputChanged();
    });
    connect(direction_, &QComboBox::currentIndexChanged, this, &LabWindow::BlockInputChanged);
    connect(xf, &QPushButton::clicked, this, [this] { ChooseFile(drive_ / PlaintextFileName); });
    connect(yf, &QPushButton::clicked, this, [this] { ChooseFile(drive_ / CiphertextFileName); });
    connect(browse, &QPushButton::clicked, this, &LabWindow::BrowseFile);
    connect(blockList_, &QListWidget::currentRowChanged, this, &LabWindow::FileBlockChosen);
    panel->setMaximumWidth(380);
    return panel;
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

void LabWindow::SourceChanged() {
    const int source = source_->currentIndex();
    filePanel_->setVisible(source == FileSource);
    blockInput_->setEnabled(source != FileSource);
    if (source == HexSource) {
        blockInput_->setText(QString::fromStdString(BlockHex(block_)));
    } else if (source == TextSource) {
        // Only the padding goes: leading spaces are part of the block.
        QString text = BlockText(block_);
        while (text.endsWith(u' ')) {
            text.chop(1);
        }
        // Bytes shown as dots cannot be typed back: the block stays as it is until edited.
        QString ignored;
        if (ParseTextInput(text, ignored) != block_) {
            QSignalBlocker blocker(blockInput_);
            blockInput_->setText(text);
            inputError_->setText(QStringLiteral(
                "此分组有不能作为文本输入的字节, 分组不变 (the block holds bytes that cannot be "
                "typed as text; it stays as it is)"));
            return;
        }
        blockInput_->setText(text);
    } else if (filePath_->text().isEmpty()) {
        ChooseFile(drive_ / PlaintextFileName);
    }
    BlockInputChanged();
}

void LabWindow::ChooseFile(const std::filesystem::path& file) {
    if (source_->currentIndex() != FileSource) {
        source_->setCurrentIndex(FileSource);  // comes back here through SourceChanged
    }
    std::optional<std::string> bytes;
    try {
        bytes = ReadWholeFile(file, MaxFileBytes);
        fileError_ =
            bytes ? QString()
                  : QStringLiteral("%1: 文件超过 16 MiB (larger than 16 MiB)").arg(FromPath(file));
    } catch (const std::exception& e) {
        fileError_ = QStringLiteral("%1: %2").arg(FromPath(file), QString::fromUtf8(e.what()));
    }
    // A file that cannot be read leaves no blocks behind: the error stays until another file.
    fileBytes_ = bytes ? bytes->substr(0, bytes->size() / BlockSize * BlockSize) : std::string();
    filePath_->setText(FromPath(file));
    const int blocks = static_cast<int>(fileBytes_.size() / BlockSize);
    QSignalBlocker blockList(blockList_);
    blockList_->clear();
    for (int i = 0; i < std::min(blocks, MaxListedBlocks); ++i) {
        Block block;
        std::copy_n(fileBytes_.data() + static_cast<std::size_t>(i) * BlockSize, BlockSize,
                    block.begin());
        blockList_->addItem(QStringLiteral("%1  %2  %3")
                                .arg(i, 5)
                                .arg(QString::fromStdString(BlockHex(block)), BlockText(block)));
    }
    if (blocks > MaxListedBlocks) {
        blockList_->addItem(QStringLiteral("… 共 %1 块 (%1 blocks; choose by index)").arg(blocks));
    }
    // Ciphertext is for decrypting, anything else for encrypting.
    direction_->setCurrentIndex(file.filename() == CiphertextFileName ? 1 : 0);
    index_->setValue(0);
    blockList_->setCurrentRow(0);
    BlockInputChanged();
}

void LabWindow::BrowseFile() {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("打开文件 Open a file"),
                                                      FromPath(drive_));
    if (!file.isEmpty()) {
        ChooseFile(ToPath(file));
    }
}

void LabWindow::FileBlockChosen(int row) {
    if (row >= 0 && row < MaxListedBlocks && row != index_->value()) {
        index_->setValue(row);
    }
}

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
        default: {
            const std::size_t i = static_cast<std::size_t>(index_->value());
            if ((i + 1) * BlockSize <= fileBytes_.size()) {
                block.emplace();
                std::copy_n(fileBytes_.data() + i * BlockSize, BlockSize, block->begin());
            } else {
                error = !fileError_.isEmpty() ? fileError_
                        : fileBytes_.empty()
                            ? QStringLiteral("文件没有完整的分组 (the file holds no whole block)")
                            : QStringLiteral("文件只有 %1 块 (the file has %1 blocks)")
                                  .arg(fileBytes_.size() / BlockSize);
            }
        }
    }
    inputError_->setText(error);
    if (block) {
        block_ = *block;
        Retrace();
    }
}

void LabWindow::UseSessionKey() {
    std::string error;
    const std::optional<CipherKey> key =
        ParseSessionKey(seedEdit_->text().trimmed().toStdString(),
                        scheduleEdit_->text().trimmed().toStdString(), error);
    keyError_->setText(QString::fromUtf8(error.c_str()));
    if (key) {
        key_.UseSessionKey(*key);
        KeyChanged();
    }
}

void LabWindow::UseSettingsKey() {
    if (keyError_ != nullptr) {
        keyError_->clear();
    }
    key_.UseSettingsKey();
    KeyChanged();
}

void LabWindow::KeyChanged() {
    if (key_.UsingSessionKey()) {
        keyLabel_->setText(
            QStringLiteral("本次试用的密钥\n(a key for this session only, never saved)"));
    } else if (key_.HasSettingsKey()) {
        keyLabel_->setText(QStringLiteral("设置的密钥\n(the settings' key, not shown)"));
    } else {
        keyLabel_->setText(
            QStringLiteral("内置密钥: 设置无效\n(the built-in key: the settings are invalid)"));
    }
    facts_ = ReadKeyFacts(key_.Tables());
    ++keyVersion_;  // a measurement still running belongs to the old key
    runner_->Cancel();
    if (heatMap_ != nullptr) {
        heatMap_->Clear(QStringLiteral("严格雪崩矩阵 SAC matrix: 未计算 not measured"));
        meanChart_->SetModel(ChartModel{});
        aggregateInfo_->setText(
            QStringLiteral("密钥已更换 (key changed): 请重新计算 measure again"));
    }
    Retrace();
    RefreshPatterns();
}

// ---------------------------------------------------------------- the trace

void LabWindow::Retrace() {
    if (!ready_) {
        return;
    }
    const std::uint64_t index = static_cast<std::uint64_t>(index_->value());
    const TraceDirection direction =
        direction_->currentIndex() == 0 ? TraceDirection::Encrypt : TraceDirection::Decrypt;
    trace_ = TraceBlock(key_.Tables(), block_, index, direction);
    grids_ = TraceGrids(trace_);
    rounds_->setText(QStringLiteral("第 %1 块: 轮数表第 %2 位是 %3, 所以 %4 轮\n"
                                    "(block %1: schedule digit %2 is %3, so %4 rounds)")
                         .arg(index)
                         .arg(index % ScheduleLength)
                         .arg(trace_.scheduleDigit)
                         .arg(trace_.rounds));
    const int states = static_cast<int>(grids_.size());
    if (selectedState_ >= states) {
        selectedState_ = selectedBit_ = -1;
    }
    if (selectedState_ >= 0) {
        const auto influence =
            TraceBitInfluence(key_.Tables(), index, direction, selectedState_, selectedBit_);
        for (int s = 0; s < states; ++s) {
            grids_[static_cast<std::size_t>(s)].lit = influence[static_cast<std::size_t>(s)];
        }
        grids_[static_cast<std::size_t>(selectedState_)].chosen = std::uint64_t{1} << selectedBit_;
    }
    step_ = std::clamp(step_, 0, states - 1);
    RebuildStrip(strip_, stripGrids_, states, QStringLiteral("stripGrid"), false);
    RefreshRounds();
    if (substitution_ != nullptr) {
        QSignalBlocker blocker(substitution_);
        const int shown =
            substitution_->currentData().isValid() ? substitution_->currentData().toInt() : 1;
        substitution_->clear();
        for (int s = 1; s < states; s += 2) {
            substitution_->addItem(grids_[static_cast<std::size_t>(s)].title, s);
        }
        substitution_->setCurrentIndex(std::max(0, substitution_->findData(shown)));
    }
    RefreshNetwork();
    RefreshPermutation();
    RefreshAvalanche();
}

void LabWindow::RebuildStrip(QBoxLayout* layout, std::vector<BitGridWidget*>& grids, int count,
                             const QString& prefix, bool difference) {
    while (static_cast<int>(grids.size()) > count) {
        delete grids.back();
        grids.pop_back();
    }
    while (static_cast<int>(grids.size()) < count) {
        const int state = static_cast<int>(grids.size());
        auto* grid = new BitGridWidget(true);
        grid->setObjectName(prefix + QString::number(state));
        layout->insertWidget(state, grid);
        if (!difference) {
            connect(grid, &BitGridWidget::BitClicked, this, [this, state](int bit) {
                ShowStep(state);
                SelectBit(state, bit);
            });
        } else {
            connect(grid, &BitGridWidget::BitClicked, this,
                    [this, state](int) { ShowStep(state); });
        }
        grids.push_back(grid);
    }
}

void LabWindow::SelectBit(int state, int bit) {
    selectedState_ = state;
    selectedBit_ = bit;
    Retrace();
    if (wireBit_ != nullptr) {
        wireBit_->setValue(bit);
    }
}

void LabWindow::ShowStep(int step) {
    step_ = std::clamp(step, 0, static_cast<int>(grids_.size()) - 1);
    RefreshRounds();
    // The network view follows to this substitution, or the next one.
    const int substitution =
        std::min(step_ % 2 == 1 ? step_ : step_ + 1, static_cast<int>(grids_.size()) - 1);
    const int item = substitution_ != nullptr ? substitution_->findData(substitution) : -1;
    if (item >= 0) {
        substitution_->setCurrentIndex(item);
    }
    RefreshPermutation();
}

QWidget* LabWindow::CreateRoundsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* control = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("◀ 上一步 Previous"));
    previous_->setObjectName(QStringLiteral("previous"));
    next_ = new QPushButton(QStringLiteral("下一步 Next ▶"));
    next_->setObjectName(QStringLiteral("next"));
    stepSlider_ = new QSlider(Qt::Horizontal);
    stepSlider_->setObjectName(QStringLiteral("stepSlider"));
    stepSlider_->setPageStep(1);
    stepSlider_->setTickPosition(QSlider::TicksBelow);
    stepLabel_ = new QLabel;
    stepLabel_->setObjectName(QStringLiteral("stepLabel"));
    control->addWidget(previous_);
    control->addWidget(stepSlider_, 1);
    control->addWidget(next_);
    control->addWidget(stepLabel_);
    layout->addLayout(control);

    auto* middle = new QHBoxLayout;
    stepGrid_ = new BitGridWidget(false);
    stepGrid_->setObjectName(QStringLiteral("stepGrid"));
    middle->addWidget(stepGrid_, 3);
    stepInfo_ = PlainLabel();
    stepInfo_->setObjectName(QStringLiteral("stepInfo"));
    stepInfo_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    stepInfo_->setMinimumWidth(300);
    middle->addWidget(stepInfo_, 2);
    layout->addLayout(middle, 1);

    auto* stripTitle = new QHBoxLayout;
    stripTitle->addWidget(
        new QLabel(QStringLiteral(
            "全部步骤 all steps: 点击一位 (click a bit: what it depends on and reaches lights "
            "up)")),
        1);
    auto* clear = new QPushButton(QStringLiteral("清除 Clear"));
    clear->setObjectName(QStringLiteral("clearSelection"));
    stripTitle->addWidget(clear);
    layout->addLayout(stripTitle);
    QScrollArea* area = StripArea(strip_);
    area->setMinimumHeight(150);
    layout->addWidget(area);

    connect(previous_, &QPushButton::clicked, this, [this] { ShowStep(step_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { ShowStep(step_ + 1); });
    connect(stepSlider_, &QSlider::valueChanged, this, &LabWindow::ShowStep);
    connect(stepGrid_, &BitGridWidget::BitClicked, this,
            [this](int bit) { SelectBit(step_, bit); });
    connect(clear, &QPushButton::clicked, this, [this] {
        selectedState_ = selectedBit_ = -1;
        Retrace();
    });
    return page;
}

void LabWindow::RefreshRounds() {
    if (stepGrid_ == nullptr) {
        return;
    }
    const int states = static_cast<int>(grids_.size());
    {
        QSignalBlocker blocker(stepSlider_);
        stepSlider_->setRange(0, states - 1);
        stepSlider_->setValue(step_);
    }
    previous_->setEnabled(step_ > 0);
    next_->setEnabled(step_ < states - 1);
    stepLabel_->setText(QStringLiteral("步 step %1 / %2").arg(step_).arg(states - 1));
    const StateGrid& grid = grids_[static_cast<std::size_t>(step_)];
    stepGrid_->SetGrid(grid);
    for (int s = 0; s < states; ++s) {
        StateGrid shown = grids_[static_cast<std::size_t>(s)];
        stripGrids_[static_cast<std::size_t>(s)]->SetGrid(shown);
        stripGrids_[static_cast<std::size_t>(s)]->SetCurrent(s == step_);
    }

    const TraceStep& step = trace_.steps[static_cast<std::size_t>(step_)];
    QString info = grid.title + u'\n';
    switch (step.layer) {
        case TraceLayer::Input:
            info += QStringLiteral(
                "输入的分组: 行 = 字节, 列 = 位\n(rows are bytes, columns are bits;\n"
                "bit n = 8·row + column).");
            break;
        case TraceLayer::Substitute:
            info += QStringLiteral(
                "每一列 (8 位) 经阈值网络代换\n(each column goes through the threshold "
                "network):\n");
            for (int c = 0; c < 8; ++c) {
                const ColumnTrace& column = step.columns[static_cast<std::size_t>(c)];
                info += QStringLiteral("列 %1: %2 → 单元 unit %3 (其余 others ≤ %4) → %5\n")
                            .arg(c)
                            .arg(column.in, 2, 16, QChar(u'0'))
                            .arg(column.firedUnit, 3)
                            .arg(column.otherMaxSum)
                            .arg(column.out, 2, 16, QChar(u'0'));
            }
            break;
        case TraceLayer::Permute:
            info += QStringLiteral(
                        "64 位换位置, 1 的个数不变\n(the 64 bits move; the number of ones "
                        "stays %1).")
                        .arg(std::popcount(BlockWord(step.block)));
            break;
    }
    if (selectedState_ >= 0) {
        const int lit = std::popcount(grid.lit);
        info += QStringLiteral("\n选中 chosen: 步 step %1 的位 bit %2.\n")
                    .arg(selectedState_)
                    .arg(selectedBit_);
        info += step_ < selectedState_
                    ? QStringLiteral("它依赖此步的 %1 位 (it depends on %1 bits here).").arg(lit)
                : step_ > selectedState_
                    ? QStringLiteral("它影响此步的 %1 位 (it reaches %1 bits here).").arg(lit)
                    : QString();
    }
    stepInfo_->setText(info);
}

// ---------------------------------------------------------------- the network

QWidget* LabWindow::CreateNetworkPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* control = new QHBoxLayout;
    substitution_ = new QComboBox;
    substitution_->setObjectName(QStringLiteral("substitution"));
    column_ = new QSpinBox;
    column_->setObjectName(QStringLiteral("column"));
    column_->setRange(0, 7);
    control->addWidget(new QLabel(QStringLiteral("代换 substitution")));
    control->addWidget(substitution_);
    control->addWidget(new QLabel(QStringLiteral("列 column")));
    control->addWidget(column_);
    control->addStretch();
    layout->addLayout(control);
    network_ = new NetworkWidget;
    network_->setObjectName(QStringLiteral("network"));
    layout->addWidget(network_, 1);
    networkInfo_ = WrappingLabel();
    layout->addWidget(networkInfo_);
    connect(substitution_, &QComboBox::currentIndexChanged, this, &LabWindow::RefreshNetwork);
    connect(column_, &QSpinBox::valueChanged, this, &LabWindow::RefreshNetwork);
    return page;
}

void LabWindow::RefreshNetwork() {
    if (network_ == nullptr) {
        return;
    }
    const int state =
        substitution_->currentData().isValid() ? substitution_->currentData().toInt() : 1;
    if (state < 1 || state >= static_cast<int>(trace_.steps.size())) {
        return;
    }
    const ColumnTrace& column = trace_.steps[static_cast<std::size_t>(state)]
                                    .columns[static_cast<std::size_t>(column_->value())];
    const ColumnNetwork network = ReadColumnNetwork(key_.Tables(), column.in, trace_.direction);
    network_->SetNetwork(network, facts_.sboxFixedPoints);
    QStringList fixed;
    for (int v : facts_.sboxFixedPoints) {
        fixed << QStringLiteral("%1").arg(v, 2, 16, QChar(u'0'));
    }
    networkInfo_->setText(
        QStringLiteral(
            "列值 %1 的各位 (±1) 与每个单元的权重相乘求和; 只有单元 %2 的和达到 8, 超过阈值 7 "
            "(the column's ±1 bits times each unit's weights: only unit %2 sums to 8, over "
            "the threshold 7; the others reach at most %3). 输出层 output layer: 每位的和 = "
            "该单元的输出权重 (each output bit's sum is the fired unit's weight) → %4.\n"
            "S盒不动点 S-box fixed points (S[v] = v): %5")
            .arg(network.in, 2, 16, QChar(u'0'))
            .arg(network.firedUnit)
            .arg(column.otherMaxSum)
            .arg(network.out, 2, 16, QChar(u'0'))
            .arg(fixed.join(QStringLiteral(", "))));
}

// ---------------------------------------------------------------- the permutation

QWidget* LabWindow::CreatePermutationPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* control = new QHBoxLayout;
    wireBit_ = new QSpinBox;
    wireBit_->setObjectName(QStringLiteral("wireBit"));
    wireBit_->setRange(0, 63);
    control->addWidget(new QLabel(QStringLiteral("位 bit")));
    control->addWidget(wireBit_);
    control->addStretch();
    layout->addLayout(control);
    wires_ = new WireWidget;
    wires_->setObjectName(QStringLiteral("wires"));
    layout->addWidget(wires_, 1);
    wireInfo_ = WrappingLabel();
    layout->addWidget(wireInfo_);
    connect(wireBit_, &QSpinBox::valueChanged, this, &LabWindow::RefreshPermutation);
    connect(wires_, &WireWidget::BitClicked, wireBit_, &QSpinBox::setValue);
    return page;
}

void LabWindow::RefreshPermutation() {
    if (wires_ == nullptr) {
        return;
    }
    const CipherTables& t = key_.Tables().Tables();
    const bool forward = trace_.direction == TraceDirection::Encrypt;
    // Output bit j takes input bit permutation[j]; so input bit permutation[j] goes to j.
    const auto& permutation = forward ? t.BitPermutation : t.InverseBitPermutation;
    std::array<int, 64> destination{};
    for (int j = 0; j < 64; ++j) {
        destination[static_cast<std::size_t>(permutation[j])] = j;
    }
    const int bit = wireBit_->value();
    wires_->SetWires(destination, bit);
    QString cycle;
    for (const std::vector<int>& c : facts_.permutationCycles) {
        if (std::find(c.begin(), c.end(), bit) != c.end()) {
            QStringList bits;
            for (int b : c) {
                bits << QString::number(b);
            }
            cycle = QStringLiteral("它所在的环 its cycle (%1 bits, encrypting): %2")
                        .arg(c.size())
                        .arg(bits.join(QStringLiteral(" → ")));
        }
    }
    if (cycle.isEmpty()) {
        cycle = QStringLiteral("它不动 it stays where it is");
    }
    QStringList fixed;
    for (int b : facts_.permutationFixedBits) {
        fixed << QString::number(b);
    }
    wireInfo_->setText(
        QStringLiteral("%1: 位 bit %2 → 位 bit %3. %4.\n不动的位 bits that never move: %5 "
                       "(位 63 永远不动 bit 63 never moves: the table is shuffled over 0..62 only)")
            .arg(forward ? QStringLiteral("加密的置换 the encrypting permutation")
                         : QStringLiteral("解密的置换 the decrypting permutation"))
            .arg(bit)
            .arg(destination[static_cast<std::size_t>(bit)])
            .arg(cycle, fixed.join(QStringLiteral(", "))));
}

// ---------------------------------------------------------------- the avalanche

QWidget* LabWindow::CreateAvalanchePage() {
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("avalancheTabs"));

    auto* single = new QWidget;
    auto* singleLayout = new QVBoxLayout(single);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(
        new QLabel(QStringLiteral("点击输入的一位把它翻转 (click an input bit to flip it)")));
    flipGrid_ = new BitGridWidget(false);
    flipGrid_->setObjectName(QStringLiteral("flipGrid"));
    left->addWidget(flipGrid_, 1);
    top->addLayout(left, 2);
    differenceChart_ = NewChart(QStringLiteral("differenceChart"));
    top->addWidget(differenceChart_, 3);
    singleLayout->addLayout(top, 1);
    flipInfo_ = WrappingLabel();
    singleLayout->addWidget(flipInfo_);
    QScrollArea* area = StripArea(differenceStrip_);
    area->setMinimumHeight(150);
    singleLayout->addWidget(area);
    tabs->addTab(single, QStringLiteral("一个分组 One block"));

    auto* aggregate = new QWidget;
    auto* aggregateLayout = new QVBoxLayout(aggregate);
    auto* control = new QHBoxLayout;
    samples_ = new QSpinBox;
    samples_->setObjectName(QStringLiteral("samples"));
    samples_->setRange(1000, std::numeric_limits<int>::max());
    samples_->setSingleStep(100000);
    samples_->setValue(1'000'000);
    samples_->setGroupSeparatorShown(true);
    sacRounds_ = new QSpinBox;
    sacRounds_->setObjectName(QStringLiteral("sacRounds"));
    sacRounds_->setRange(1, MaxRoundCount);
    sacRounds_->setValue(2);
    start_ = new QPushButton(QStringLiteral("计算 Measure"));
    start_->setObjectName(QStringLiteral("startAggregate"));
    cancel_ = new QPushButton(QStringLiteral("取消 Cancel"));
    cancel_->setObjectName(QStringLiteral("cancelAggregate"));
    cancel_->setEnabled(false);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("aggregateProgress"));
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    control->addWidget(new QLabel(QStringLiteral("随机分组数 samples")));
    control->addWidget(samples_);
    control->addWidget(new QLabel(QStringLiteral("矩阵的轮数 SAC rounds")));
    control->addWidget(sacRounds_);
    control->addWidget(start_);
    control->addWidget(cancel_);
    control->addWidget(progress_, 1);
    aggregateLayout->addLayout(control);
    aggregateInfo_ = WrappingLabel();
    aggregateInfo_->setObjectName(QStringLiteral("aggregateInfo"));
    aggregateLayout->addWidget(aggregateInfo_);
    auto* charts = new QHBoxLayout;
    meanChart_ = NewChart(QStringLiteral("meanChart"));
    charts->addWidget(meanChart_, 1);
    heatMap_ = new HeatMapWidget;
    heatMap_->setObjectName(QStringLiteral("heatMap"));
    charts->addWidget(heatMap_, 1);
    aggregateLayout->addLayout(charts, 1);
    tabs->addTab(aggregate, QStringLiteral("多个分组 Many blocks"));

    connect(flipGrid_, &BitGridWidget::BitClicked, this, &LabWindow::FlipBit);
    connect(start_, &QPushButton::clicked, this, &LabWindow::StartAggregate);
    connect(cancel_, &QPushButton::clicked, runner_, &AggregateRunner::Cancel);
    return tabs;
}

void LabWindow::FlipBit(int bit) {
    flipBit_ = bit;
    RefreshAvalanche();
}

void LabWindow::RefreshAvalanche() {
    if (flipGrid_ == nullptr) {
        return;
    }
    StateGrid input = grids_.front();
    input.lit = 0;
    input.chosen = flipBit_ >= 0 ? std::uint64_t{1} << flipBit_ : 0;
    input.title = QStringLiteral("输入 input");
    flipGrid_->SetGrid(input);
    if (flipBit_ < 0) {
        RebuildStrip(differenceStrip_, differenceGrids_, 0, QStringLiteral("differenceGrid"), true);
        differenceChart_->SetModel(ChartModel{});
        flipInfo_->setText(QStringLiteral("还没有翻转任何一位 (no bit flipped yet)"));
        return;
    }
    avalanche_ =
        TraceAvalanche(key_.Tables(), block_, trace_.blockIndex, flipBit_, trace_.direction);
    const std::vector<StateGrid> grids = DifferenceGrids(avalanche_);
    const int states = static_cast<int>(grids.size());
    RebuildStrip(differenceStrip_, differenceGrids_, states, QStringLiteral("differenceGrid"),
                 true);
    ChartModel chart;
    chart.title = QStringLiteral("每步不同的位数 differing bits per step");
    chart.xTitle = QStringLiteral("步 step");
    chart.yTitle = QStringLiteral("不同的位 bits");
    chart.xMin = 0;
    chart.xMax = states - 1;
    chart.yMax = 64;
    chart.yStep = 16;
    ChartSeries bars{
        QStringLiteral("不同的位 differing bits"), ChartSeries::Bars, QColor(31, 119, 180), {}};
    for (int s = 0; s < states; ++s) {
        differenceGrids_[static_cast<std::size_t>(s)]->SetGrid(grids[static_cast<std::size_t>(s)]);
        bars.points.emplace_back(s,
                                 std::popcount(avalanche_.difference[static_cast<std::size_t>(s)]));
    }
    chart.series.push_back(bars);
    chart.series.push_back({QStringLiteral("理想 ideal 32"),
                            ChartSeries::Dashed,
                            QColor(44, 160, 44),
                            {QPointF(-0.5, 32), QPointF(states - 0.5, 32)}});
    differenceChart_->SetModel(chart);
    const int changed = std::popcount(avalanche_.difference.back());
    flipInfo_->setText(
        QStringLiteral("翻转输入位 %1: 输出有 %2 位不同 (理想约 32) "
                       "(input bit %1 flipped: %2 output bits differ; ideal about 32). "
                       "下面每步标出不同的位 (below: the differing bits of every step).")
            .arg(flipBit_)
            .arg(changed));
}

void LabWindow::StartAggregate() {
    AvalancheOptions options;
    options.samples = static_cast<std::uint64_t>(samples_->value());
    options.sacRounds = sacRounds_->value();
    options.direction = trace_.direction;
    if (!runner_->Start(key_.SharedTables(), options)) {
        return;
    }
    measuredKeyVersion_ = keyVersion_;
    measuredDirection_ = options.direction;
    start_->setEnabled(false);
    cancel_->setEnabled(true);
    progress_->setValue(0);
    aggregateInfo_->setText(
        QStringLiteral("计算中… measuring %1 random blocks at every round count")
            .arg(options.samples));
}

void LabWindow::AggregateProgress(quint64 done, quint64 total) {
    if (total > 0) {
        progress_->setValue(static_cast<int>(1000 * done / total));
    }
}

void LabWindow::AggregateFinished() {
    start_->setEnabled(true);
    cancel_->setEnabled(false);
    const AvalancheStatistics& result = runner_->Result();
    if (measuredKeyVersion_ != keyVersion_) {
        progress_->setValue(0);
        aggregateInfo_->setText(QStringLiteral(
            "已取消: 密钥已更换 (cancelled: the key changed); 请重新计算 measure again"));
        return;
    }
    if (!runner_->Error().empty()) {
        aggregateInfo_->setText(QString::fromUtf8(runner_->Error().c_str()));
        return;
    }
    if (result.samples == 0) {
        aggregateInfo_->setText(QStringLiteral("已取消 (cancelled before any block was measured)"));
        progress_->setValue(0);
        return;
    }
    if (!result.cancelled) {
        progress_->setValue(1000);
    }
    aggregateInfo_->setText(
        (result.cancelled
             ? QStringLiteral("已取消, 只有 %1 个样本 (cancelled: %1 samples measured). ")
             : QStringLiteral("%1 个样本 (%1 samples). "))
            .arg(result.samples) +
        (measuredDirection_ == TraceDirection::Encrypt ? QStringLiteral("加密 encrypting. ")
                                                       : QStringLiteral("解密 decrypting. ")) +
        QStringLiteral(
            "每个样本: 一个随机分组和翻转一位后的分组 (each sample: a random block and the "
            "same block with one bit flipped); 理想为 32 位 (ideal: 32 bits)."));

    ChartModel chart;
    chart.title = QStringLiteral("平均改变的输出位数 mean output bits changed");
    chart.xTitle = QStringLiteral("轮数 rounds");
    chart.yTitle = QStringLiteral("改变的位 bits changed");
    chart.xMin = 1;
    chart.xMax = MaxRoundCount;
    chart.yMax = 40;
    chart.yStep = 8;
    ChartSeries means{QStringLiteral("平均 mean"), ChartSeries::Line, QColor(31, 119, 180), {}};
    for (const RoundAvalanche& r : result.byRounds) {
        means.points.emplace_back(r.rounds, r.meanChangedBits);
    }
    chart.series.push_back(means);
    chart.series.push_back({QStringLiteral("理想 ideal 32"),
                            ChartSeries::Dashed,
                            QColor(44, 160, 44),
                            {QPointF(1, 32), QPointF(MaxRoundCount, 32)}});
    meanChart_->SetModel(chart);

    SacMatrix matrix;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            matrix[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                result.SacProbability(i, j);
        }
    }
    heatMap_->SetMatrix(matrix,
                        QStringLiteral("严格雪崩矩阵 SAC matrix, %1 轮 rounds: 行 = 翻转的输入位 "
                                       "(row: flipped input bit)")
                            .arg(result.sacRounds));
}

// ---------------------------------------------------------------- the patterns

QWidget* LabWindow::CreatePatternsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* control = new QHBoxLayout;
    patternFile_ = new QLineEdit;
    patternFile_->setObjectName(QStringLiteral("patternFile"));
    patternFile_->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("打开… Open"));
    browse->setObjectName(QStringLiteral("patternBrowse"));
    auto* example = new QPushButton(QStringLiteral("示例图 Example picture"));
    example->setObjectName(QStringLiteral("patternExample"));
    pictureWidth_ = new QSpinBox;
    pictureWidth_->setObjectName(QStringLiteral("pictureWidth"));
    pictureWidth_->setRange(8, 4096);
    pictureWidth_->setValue(ExamplePictureWidth);
    control->addWidget(new QLabel(QStringLiteral("文件 file")));
    control->addWidget(patternFile_, 1);
    control->addWidget(browse);
    control->addWidget(example);
    control->addWidget(new QLabel(QStringLiteral("宽 width (字节 bytes)")));
    control->addWidget(pictureWidth_);
    layout->addLayout(control);
    auto* pictures = new QHBoxLayout;
    plainPicture_ = new BytePictureWidget;
    plainPicture_->setObjectName(QStringLiteral("plainPicture"));
    cipherPicture_ = new BytePictureWidget;
    cipherPicture_->setObjectName(QStringLiteral("cipherPicture"));
    pictures->addWidget(plainPicture_);
    pictures->addWidget(cipherPicture_);
    layout->addLayout(pictures, 1);
    patternInfo_ = WrappingLabel();
    patternInfo_->setObjectName(QStringLiteral("patternInfo"));
    layout->addWidget(patternInfo_);
    connect(browse, &QPushButton::clicked, this, &LabWindow::BrowsePatternFile);
    connect(example, &QPushButton::clicked, this, &LabWindow::ShowExamplePicture);
    connect(pictureWidth_, &QSpinBox::valueChanged, this, &LabWindow::DrawPatterns);
    return page;
}

void LabWindow::ShowExamplePicture() {
    patternBytes_ = ExamplePictureBytes();
    patternFile_->setText(QStringLiteral("示例图: 太阳下的房子 (example: a house under the sun)"));
    {
        QSignalBlocker blocker(pictureWidth_);
        pictureWidth_->setValue(ExamplePictureWidth);
    }
    RefreshPatterns();
}

void LabWindow::BrowsePatternFile() {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("打开文件 Open a file"),
                                                      FromPath(drive_ / PlaintextFileName));
    if (!file.isEmpty()) {
        ShowPatternsOf(ToPath(file));
    }
}

bool LabWindow::ShowPatternsOf(const std::filesystem::path& file) {
    BuildView(PatternsView);
    try {
        std::optional<std::string> bytes = ReadWholeFile(file, MaxFileBytes);
        if (!bytes) {
            ShowError(
                QStringLiteral("%1: 文件超过 16 MiB (larger than 16 MiB)").arg(FromPath(file)));
            return false;
        }
        patternBytes_ = std::move(*bytes);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
    patternFile_->setText(FromPath(file));
    RefreshPatterns();
    return true;
}

// A new width only draws the pictures again; the ciphertext and its counts stay.
void LabWindow::DrawPatterns() {
    const int width = pictureWidth_->value();
    plainPicture_->SetPicture(
        BytePicture(patternBytes_, width),
        QStringLiteral("明文的字节 plaintext bytes (%1)").arg(patternBytes_.size()));
    cipherPicture_->SetPicture(
        BytePicture(patternCipher_, width),
        QStringLiteral("加密后 encrypted, 第 i 块用序号 i (block i with index i)"));
}

void LabWindow::RefreshPatterns() {
    if (plainPicture_ == nullptr) {
        return;
    }
    const int generation = ++patternGeneration_;
    if (patternBytes_.size() < BackgroundPatternBytes) {
        ShowPatterns(ComputePatterns(key_.Tables(), patternBytes_));
        return;
    }
    // A large file is encrypted and searched on a thread of its own; only the latest request
    // is shown. The window waits for these threads when it closes.
    patternCipher_.clear();
    DrawPatterns();
    patternInfo_->setText(QStringLiteral("计算中… (encrypting and counting repeated blocks)"));
    patternWorkers_.emplace_back(
        [this, generation, key = key_.SharedTables(), bytes = patternBytes_] {
            auto result = std::make_shared<PatternResult>(ComputePatterns(*key, bytes));
            QMetaObject::invokeMethod(
                this,
                [this, generation, result] {
                    if (generation == patternGeneration_) {
                        ShowPatterns(std::move(*result));
                    }
                },
                Qt::QueuedConnection);
        });
}

void LabWindow::ShowPatterns(PatternResult result) {
    patternCipher_ = std::move(result.cipher);
    DrawPatterns();
    const std::size_t blocks = patternBytes_.size() / BlockSize;
    const BlockPatterns& plain = result.plain;
    const BlockPatterns& encrypted = result.encrypted;
    QStringList distances;
    for (const auto& [distance, count] : encrypted.distances) {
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
            "still "
            "show).")
            .arg(blocks)
            .arg(plain.repeatedBlocks)
            .arg(encrypted.repeatedBlocks)
            .arg(distances.isEmpty() ? QStringLiteral("—") : distances.join(QStringLiteral(", ")));
    if (patternBytes_.size() % BlockSize != 0) {
        text += QStringLiteral(
                    " 末尾 %1 字节不足一块, 未加密 (the last %1 bytes are not a whole block "
                    "and are shown as they are).")
                    .arg(patternBytes_.size() % BlockSize);
    }
    patternInfo_->setText(text);
}

// ---------------------------------------------------------------- export and copy

void LabWindow::CreateMenu() {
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

    auto* exportView = new QAction(this);
    exportView->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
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

void LabWindow::ExportView() {
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("导出 PNG Export as PNG"), FromPath(drive_ / "jiami-lab.png"),
        QStringLiteral("PNG (*.png)"));
    if (!file.isEmpty()) {
        ExportCurrentView(file);
    }
}

bool LabWindow::ExportCurrentView(const QString& file) {
    const QPixmap picture = views_->currentWidget()->grab();
    if (!picture.save(file, "PNG")) {
        ShowError(QStringLiteral("%1: 无法写入 PNG (cannot write the PNG file)").arg(file));
        return false;
    }
    statusBar()->showMessage(QStringLiteral("已导出 exported %1").arg(file), 5000);
    return true;
}

void LabWindow::CopyTrace() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(TraceText(trace_)));
    statusBar()->showMessage(QStringLiteral("轨迹已复制 the trace is on the clipboard"), 5000);
}

void LabWindow::SetErrorDisplay(std::function<void(const QString&)> display) {
    errorDisplay_ = std::move(display);
}

void LabWindow::ShowError(const QString& given) {
    // Control characters of a file name in the message are shown as escapes.
    const QString message = QString::fromStdString(VisibleMessage(given.toStdString()));
    if (errorDisplay_) {
        errorDisplay_(message);
        return;
    }
    // Messages name files, whose names may look like HTML: shown as plain text, as they are.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("jiami-lab"), message, QMessageBox::Ok,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace jiami
