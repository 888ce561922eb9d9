// SPDX-License-Identifier: MIT
#include "lab/attack_view.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <utility>

#include "commands/commands.h"
#include "commands/files.h"
#include "commands/gbk.h"
#include "lab/background_runner.h"
#include "lab/chosen_attack_view.h"
#include "lab/file_chooser.h"
#include "lab/lab_accessibility.h"
#include "lab/lab_widgets.h"
#include "lab/run_row.h"
#include "lab/weakness_page.h"

namespace jiami {

namespace {

// What the view shows of a long ciphertext (its first and last blocks) and of a long text.
constexpr std::size_t HeadBlocks = 16;
// Up to 16 + 48 = 64 blocks are shown whole; HexLines leaves a gap only beyond that.
constexpr std::size_t TailBlocks = 48;
// Limits what is converted and put in the text widget. The comparison with the plaintext in
// ShowKeys still takes the full length.
constexpr std::size_t ShownTextBytes = 64 * 1024;

enum Source { DemonstrationSource, FileSource };
// What the attacker knows: the first two levels are searched for with known text, the others
// are the attacks that need none.
enum KnownLevel { LevelAtEnd, LevelFirstBytes, LevelChosen, LevelChineseOnly };
// The seed ranges offered, as powers of two; the last is every seed.
constexpr int ScopeBits[] = {24, 26, 28, FullSeedBits};

// A fixed locale groups the digits the same way on each system: 16777216 shows as 16,777,216.
QString Number(std::uint64_t n) {
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(n));
}

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Rate(double perSecond) {
    return Number(static_cast<std::uint64_t>(std::llround(perSecond)));
}

// One row: a star or a blank, the index right-aligned in six places, then up to BlockSize bytes.
// The last row is shorter when the ciphertext ends inside a block.
QString HexRow(std::size_t index, const std::string& bytes, std::size_t at, bool known) {
    QString row = QStringLiteral("%1%2 ").arg(QChar(known ? u'*' : u' ')).arg(index, 6);
    for (std::size_t i = at; i < std::min(at + BlockSize, bytes.size()); ++i) {
        // char may be signed; the cast keeps a byte such as 0xE3 from being printed as a negative
        // number.
        row += QStringLiteral(" %1").arg(static_cast<std::uint8_t>(bytes[i]), 2, 16, QChar(u'0'));
    }
    return row;
}

// Block by block, with its index, those whose plaintext is known in part or whole starred; the
// first and last blocks of a long ciphertext.
QString HexLines(const AttackCase& attack) {
    const std::string& bytes = attack.ciphertext;
    // Several guesses can cover the same block. One of them is enough for the star, even where the
    // guesses differ in the bytes they expect.
    std::set<std::uint64_t> known;
    for (const KnownText& guess : attack.guesses) {
        for (const KnownBlock& block : guess.blocks) {
            known.insert(block.index);
        }
    }
    // Rounded up so that a tail gets its row: 20 bytes give 3 rows.
    const std::size_t rows = (bytes.size() + BlockSize - 1) / BlockSize;
    QStringList lines;
    for (std::size_t r = 0; r < rows; ++r) {
        // With 100 rows, r jumps from 16 to 52 and rows 52 to 99 follow, 48 of them. The first
        // condition makes sure that the jump goes forward. The index shown stays the block's own,
        // as r is the real position. One arg() fills both places of %1.
        if (rows > HeadBlocks + TailBlocks && r == HeadBlocks) {
            lines << QStringLiteral(
                         "    …  (共 %1 块, 只显示首尾 %1 blocks in all, the first "
                         "and last shown)")
                         .arg(rows);
            r = rows - TailBlocks;
        }
        lines << HexRow(r, bytes, r * BlockSize, known.count(r) != 0);
    }
    return lines.join(u'\n');
}

QString GbkText(const std::string& bytes) {
    // Cut before the conversion, so a large file costs no more than its first 64 KiB.
    const std::u16string text = GbkToUtf16(std::string_view(bytes).substr(0, ShownTextBytes));
    QString shown = QString::fromStdU16String(text);
    if (bytes.size() > ShownTextBytes) {
        shown += QStringLiteral("\n… (只显示前 64 KiB the first 64 KiB shown)");
    }
    return shown;
}

// The widget has no parent yet; the layout that takes it gives it one. Fixed pitch comes without
// line wrap, so that the columns of a hex row stay under each other.
QPlainTextEdit* ReadOnlyText(const QString& name, bool fixedPitch) {
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(name);
    edit->setReadOnly(true);
    if (fixedPitch) {
        edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    return edit;
}

// A page of a stack or tab widget that asks for no room while another is on show, so that a
// tall or wide page does not make the others scroll.
class Page : public QWidget {
  public:
    explicit Page(QWidget* content) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }
    QSize sizeHint() const override { return isHidden() ? QSize(0, 0) : QWidget::sizeHint(); }
    QSize minimumSizeHint() const override {
        return isHidden() ? QSize(0, 0) : QWidget::minimumSizeHint();
    }
    int heightForWidth(int width) const override {
        return isHidden() ? -1 : QWidget::heightForWidth(width);
    }
};

QLabel* NamedLabel(const QString& name, const QString& text = {}) {
    QLabel* label = PlainLabel(text);
    label->setObjectName(name);
    return label;
}

}  // namespace

AttackView::AttackView(LabSession& session, QWidget* parent)
    : LabView(session, parent),
      random_(std::random_device{}()),
      plaintext_(DemonstrationPlaintext()),
      search_(NewRunner()) {
    setObjectName(QStringLiteral("attackView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("attackTabs"));
    tabs->addTab(new Page(CreateSearchPage()), QStringLiteral("搜索密钥 Key search"));
    tabs->addTab(new Page(new WeaknessPage(session_)), QStringLiteral("弱点 Weaknesses"));
    layout->addWidget(tabs);

    connect(search_, &BackgroundRunner::Progress, this, &AttackView::ShowProgress);
    NewSecret();
}

bool AttackView::Searching() const noexcept {
    return search_->Running();
}

// The attack has a key of its own: nothing of the session's block or key changes it.
void AttackView::Refresh() {}

// ---------------------------------------------------------------- the search page

QWidget* AttackView::CreateSearchPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* setup = new QHBoxLayout;
    source_ = new QComboBox;
    source_->setObjectName(QStringLiteral("attackSource"));
    source_->addItems(
        {QStringLiteral("示范文本 the demonstration text"), QStringLiteral("文件 a file")});
    known_ = new QComboBox;
    known_->setObjectName(QStringLiteral("attackKnown"));
    known_->addItems({QStringLiteral("末尾的示范文本 the demonstration text at its end"),
                      QStringLiteral("开头 56 字节 its first 56 bytes"),
                      QStringLiteral("选择明文 a chosen plaintext it encrypts"),
                      QStringLiteral("只知是中文 only that it is Chinese text")});
    known_->setToolTip(
        QStringLiteral("攻击者知道的明文 (what the attacker knows of the plaintext)"));
    scope_ = new QComboBox;
    scope_->setObjectName(QStringLiteral("attackScope"));
    for (int bits : ScopeBits) {
        scope_->addItem(bits == FullSeedBits
                            ? QStringLiteral("全部 2^32 个种子 all 2^32 seeds")
                            : QStringLiteral("演示 2^%1 个种子 2^%1 seeds").arg(bits));
    }
    scope_->setCurrentIndex(0);
    newSecret_ = new QPushButton(QStringLiteral("新的秘密 New secret"));
    newSecret_->setObjectName(QStringLiteral("newSecret"));
    setup->addWidget(NamingLabel(QStringLiteral("明文 plaintext"), source_));
    setup->addWidget(source_);
    setup->addWidget(NamingLabel(QStringLiteral("已知 known"), known_));
    setup->addWidget(known_);
    setup->addStretch();
    layout->addLayout(setup);

    file_ = new FileChooser(QStringLiteral("attackFile"), QStringLiteral("attackBrowse"),
                            session_.Drive());
    file_->setObjectName(QStringLiteral("attackFilePanel"));
    file_->AddFileButton(QStringLiteral("xf.txt"), QStringLiteral("attackXf"),
                         [this] { return session_.Drive() / PlaintextFileName; });
    file_->AddFileButton(QStringLiteral("分组面板的文件 the block panel's file"),
                         QStringLiteral("attackPanelFile"), [this] { return session_.File(); });
    layout->addWidget(file_);
    file_->hide();

    // The known-text search, or in its place the attacks that need no known text.
    attacks_ = new QStackedWidget;
    attacks_->setObjectName(QStringLiteral("attackKinds"));
    auto* searchBody = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchBody);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    chosen_ = new ChosenAttackView(session_);
    attacks_->addWidget(new Page(searchBody));
    attacks_->addWidget(new Page(chosen_));
    layout->addWidget(attacks_, 1);
    layout = searchLayout;

    run_ = new RunRow(search_, QStringLiteral("开始 Start"), QStringLiteral("Search"));
    run_->AddSetting(scope_, QStringLiteral("范围 range"));
    run_->AddSetting(newSecret_);
    layout->addWidget(run_);
    status_ = WrappingLabel();
    status_->setObjectName(QStringLiteral("searchStatus"));
    layout->addWidget(status_);
    range_ = WrappingLabel();
    range_->setObjectName(QStringLiteral("secretRange"));
    layout->addWidget(range_);

    auto* splitter = new QSplitter;
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QHBoxLayout;
    auto* cipherColumn = new QVBoxLayout;
    cipherColumn->addWidget(PlainLabel(
        QStringLiteral("密文 ciphertext (块 block: 字节 bytes)\n* 明文已知 plaintext known")));
    ciphertext_ = ReadOnlyText(QStringLiteral("attackCiphertext"), true);
    ciphertext_->setAccessibleName(QStringLiteral("密文 ciphertext"));
    // Room for a row: the index and eight bytes, with the scroll bar.
    ciphertext_->setMaximumWidth(ciphertext_->fontMetrics().horizontalAdvance(QLatin1Char('0')) *
                                     42 +
                                 ciphertext_->verticalScrollBar()->sizeHint().width());
    cipherColumn->addWidget(ciphertext_);
    texts->addLayout(cipherColumn);
    auto* plainColumn = new QVBoxLayout;
    decrypted_ = ReadOnlyText(QStringLiteral("attackDecrypted"), false);
    decrypted_->setAccessibleName(QStringLiteral("用找到的密钥解密 decrypted with the key found"));
    plainColumn->addWidget(
        NamingLabel(QStringLiteral("用找到的密钥解密 decrypted with the key found"), decrypted_));
    plainColumn->addWidget(decrypted_);
    texts->addLayout(plainColumn, 1);
    leftLayout->addLayout(texts, 1);

    auto* keys = new QGroupBox(QStringLiteral("密钥 Keys"));
    auto* grid = new QGridLayout(keys);
    grid->addWidget(PlainLabel(QStringLiteral("种子 seed")), 0, 1);
    grid->addWidget(PlainLabel(QStringLiteral("轮数表 schedule")), 0, 2);
    grid->addWidget(PlainLabel(QStringLiteral("找到的 found")), 1, 0);
    grid->addWidget(PlainLabel(QStringLiteral("秘密的 secret")), 2, 0);
    foundSeed_ = NamedLabel(QStringLiteral("foundSeed"));
    foundSchedule_ = NamedLabel(QStringLiteral("foundSchedule"));
    secretSeed_ = NamedLabel(QStringLiteral("secretSeed"));
    secretSchedule_ = NamedLabel(QStringLiteral("secretSchedule"));
    for (QLabel* label : {foundSeed_, foundSchedule_, secretSeed_, secretSchedule_}) {
        label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    grid->addWidget(foundSeed_, 1, 1);
    grid->addWidget(foundSchedule_, 1, 2);
    grid->addWidget(secretSeed_, 2, 1);
    grid->addWidget(secretSchedule_, 2, 2);
    grid->setColumnStretch(2, 1);
    verdict_ = WrappingLabel();
    verdict_->setObjectName(QStringLiteral("attackVerdict"));
    grid->addWidget(verdict_, 3, 0, 1, 3);
    leftLayout->addWidget(keys);
    splitter->addWidget(left);

    why_ = WrappingLabel();
    why_->setObjectName(QStringLiteral("whyItFalls"));
    why_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    why_->setMargin(6);
    auto* whyScroll = new QScrollArea;
    whyScroll->setWidget(why_);
    whyScroll->setAccessibleName(QStringLiteral("为什么能破解 why it falls"));
    whyScroll->setWidgetResizable(true);
    whyScroll->setMinimumWidth(why_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 44);
    splitter->addWidget(whyScroll);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    connect(source_, &QComboBox::currentIndexChanged, this, [this](int source) {
        file_->setVisible(source == FileSource);
        PlaintextChosen(source);
    });
    // Another known text, range or secret for the same plaintext.
    auto again = [this] {
        NewSecret(source_->currentIndex() == FileSource ? file_->Field()->text() : QString());
    };
    connect(known_, &QComboBox::currentIndexChanged, this, [this, again](int known) {
        const bool searched = known == LevelAtEnd || known == LevelFirstBytes;
        // The attacks without known text bring their own plaintext: the chosen blocks, or the
        // demonstration text.
        source_->setEnabled(searched);
        file_->setVisible(searched && source_->currentIndex() == FileSource);
        if (!searched) {
            chosen_->Offer(known == LevelChosen ? ChosenAttackView::Attacks::Tables
                                                : ChosenAttackView::Attacks::Text);
            attacks_->setCurrentIndex(1);
            return;
        }
        attacks_->setCurrentIndex(0);
        again();
    });
    connect(scope_, &QComboBox::currentIndexChanged, this, again);
    connect(newSecret_, &QPushButton::clicked, this, again);
    connect(file_, &FileChooser::Chosen, this, [this](const std::filesystem::path& file) {
        if (file.empty()) {
            session_.ReportError(QStringLiteral(
                "分组面板还没有选文件 (the block panel has no file: choose 文件 file there)"));
            return;
        }
        UseFile(file);
    });
    connect(run_, &RunRow::StartClicked, this, &AttackView::StartSearch);
    connect(run_, &RunRow::RunningChanged, this, [this](bool running) { EnableSetup(!running); });
    return page;
}

void AttackView::PlaintextChosen(int source) {
    if (source == DemonstrationSource) {
        plaintext_ = DemonstrationPlaintext();
        NewSecret();
        return;
    }
    // A file comes in: the one named before, else the block panel's, else the drive's xf.txt.
    std::filesystem::path file = ToPath(file_->Field()->text());
    if (file.empty()) {
        file = session_.File();
    }
    if (file.empty()) {
        file = session_.Drive() / PlaintextFileName;
    }
    if (!UseFile(file)) {
        const QSignalBlocker blocker(source_);
        source_->setCurrentIndex(DemonstrationSource);
        file_->hide();
        plaintext_ = DemonstrationPlaintext();
        NewSecret();
    }
}

bool AttackView::UseFile(const std::filesystem::path& file) {
    QString error;
    std::optional<std::string> bytes = ReadLabFile(file, error);
    if (!bytes) {
        session_.ReportError(error);
        return false;
    }
    std::string previous = std::exchange(plaintext_, std::move(*bytes));
    if (!NewSecret(FromPath(file))) {
        plaintext_ = std::move(previous);
        NewSecret();
        return false;
    }
    file_->ShowFile(file);
    if (source_->currentIndex() != FileSource) {
        const QSignalBlocker blocker(source_);
        source_->setCurrentIndex(FileSource);
        file_->show();
    }
    ShowWhy();  // now naming the file
    return true;
}

bool AttackView::NewSecret(const QString& source) {
    // A search still running belongs to the old secret: cancelled, its result dropped.
    search_->Drop();
    run_->SetRunning(false);
    const int bits = ScopeBits[std::max(0, scope_->currentIndex())];
    const auto known = known_->currentIndex() == LevelFirstBytes
                           ? KnownPlaintext::FirstBytes
                           : KnownPlaintext::DemonstrationAtEnd;
    try {
        model_ = std::make_unique<AttackModel>(DrawAttackSecret(bits, random_), plaintext_, known);
    } catch (const std::exception& e) {
        if (!model_) {
            // The demonstration text always has blocks to search: only a file can get here.
            model_ = std::make_unique<AttackModel>(DrawAttackSecret(bits, random_),
                                                   DemonstrationPlaintext(), known);
        }
        const QString error = QString::fromUtf8(e.what());
        session_.ReportError(source.isEmpty() ? error
                                              : QStringLiteral("%1: %2").arg(source, error));
        return false;
    }
    run_->Reset();
    status_->setText(QStringLiteral(
        "按 开始 搜索密钥 (press 开始 Start to search for the key; the secret stays hidden "
        "until the search ends)"));
    ShowCase();
    ShowKeys();
    ShowWhy();
    return true;
}

// Describes the range and lists the ciphertext. Nothing of the key itself is read here, so this
// can be shown before a search.
void AttackView::ShowCase() {
    const SeedRange& range = model_->Range();
    if (range.Size() == std::uint64_t{1} << FullSeedBits) {
        range_->setText(QStringLiteral(
            "秘密密钥: 随机种子 (0 到 4294967295 中任意一个) 和随机轮数表, 都隐藏. 搜索用整台机器"
            "的全部核心覆盖全部 2^32 个种子, 旁边按测得的速度给出时间 (the secret key: a random "
            "seed, any of all 2^32, and a random schedule, both hidden. The search covers every "
            "seed on all of the machine's cores; beside, the time at the rate measured)."));
    } else {
        // Size() is a power of two, so the logarithm is a whole number: 2^24 seeds give 24, and
        // 2^32 / 2^24 = 256 makes it 1/256 of them all.
        const int bits = static_cast<int>(std::log2(static_cast<double>(range.Size())));
        // Each number stands in the Chinese and in the English half. The first arg() fills %1 and
        // %2 together, and each further one takes the lowest number left, first %3, then %4, so
        // the calls must stay in this order.
        range_->setText(
            QStringLiteral(
                "演示: 秘密种子是从生成器序列的第 %1 到第 %2 个位置 (2^%3 个种子, 全部的 1/%4) 中"
                "随机抽取的, 搜索只覆盖这个范围; 轮数表随机, 都隐藏 (demonstration: the secret "
                "seed "
                "was drawn at random from the seeds at positions %1 to %2 of the generator's "
                "order, 2^%3 seeds, 1/%4 of them all, and the search covers that range only; the "
                "schedule is random; both hidden).")
                .arg(Number(range.first), Number(range.last))
                .arg(bits)
                .arg(Number((std::uint64_t{1} << FullSeedBits) / range.Size())));
    }
    ciphertext_->setPlainText(HexLines(*model_->Case()));
}

// ---------------------------------------------------------------- the search

void AttackView::StartSearch() {
    const std::shared_ptr<const AttackCase> attack = model_->Case();
    const unsigned threads = BackgroundThreads();
    search_->Start([this, attack, threads](BackgroundRunner::Control& control) {
        KeySearchOptions options;
        options.threads = threads;
        options.cancel = control.CancelFlag();
        options.progress = [&control](const KeySearchProgress& progress) {
            control.Progress(progress.seedsSearched, progress.seedsTotal);
        };
        auto result = std::make_shared<KeySearchResult>(SearchAttack(*attack, options));
        return [this, result, attack] { ShowResult(std::move(*result), attack); };
    });
    searchClock_.start();
    status_->setText(QStringLiteral("搜索中… searching %1 seeds on %2 threads")
                         .arg(Number(attack->range.Size()))
                         .arg(threads));
}

void AttackView::ShowProgress(quint64 done, quint64 total) {
    if (total == 0) {
        return;
    }
    const double seconds = static_cast<double>(searchClock_.elapsed()) / 1000;
    if (seconds <= 0 || done == 0) {
        return;
    }
    rate_ = static_cast<double>(done) / seconds;
    status_->setText(QStringLiteral("已搜索 %1 / %2 个种子 (seeds searched) · 每秒 %3 个 (per "
                                    "second) · 还需约 %4 (about that left)")
                         .arg(Number(done), Number(total), Rate(rate_),
                              Utf8(DurationText(static_cast<double>(total - done) / rate_))));
    ShowWhy();
}

void AttackView::ShowResult(KeySearchResult result, std::shared_ptr<const AttackCase> searched) {
    if (searched != model_->Case()) {
        return;  // a new secret came meanwhile
    }
    if (result.seedsSearched > 0 && result.seconds > 0) {
        rate_ = result.SeedsPerSecond();
    }
    const QString path =
        result.path == BulkPath::Fast ? QStringLiteral("AVX-512") : QStringLiteral("portable");
    QString text = result.cancelled
                       ? QStringLiteral(
                             "已取消: 搜索了 %1 / %2 个种子, 秘密仍然隐藏 (cancelled after %1 of "
                             "%2 seeds; the secret stays hidden). ")
                             .arg(Number(result.seedsSearched), Number(result.seeds.Size()))
                       : QStringLiteral("搜索完毕 (searched): %1 个种子 seeds. ")
                             .arg(Number(result.seedsSearched));
    text += QStringLiteral("%1, %2 个线程 threads (%3), 每秒 %4 个种子 (seeds per second).")
                .arg(Utf8(DurationText(result.seconds)))
                .arg(result.threads)
                .arg(path, Rate(rate_));
    if (searched->guesses.size() > 1) {
        text += QStringLiteral(
                    " 每个种子试 %1 种填充 (each seed tried on %1 guesses at the "
                    "padding).")
                    .arg(searched->guesses.size());
    }
    if (!result.cancelled) {
        run_->Complete();
    }
    model_->Finish(std::move(result));
    status_->setText(text);
    ShowKeys();
    ShowWhy();
}

// While a search runs, only 取消 Cancel: the secret, the plaintext and the range stay.
void AttackView::EnableSetup(bool enabled) {
    for (QWidget* setup : {static_cast<QWidget*>(source_), static_cast<QWidget*>(known_),
                           static_cast<QWidget*>(file_)}) {
        setup->setEnabled(enabled);
    }
}

// The key found beside the secret; the secret only once revealed.
void AttackView::ShowKeys() {
    ShowKeyValues();
    // Read aloud as words with their numbers, not four bare numbers.
    const struct {
        QLabel* label;
        const char16_t* what;
    } keys[] = {
        {foundSeed_, u"找到的种子 the seed found"},
        {foundSchedule_, u"找到的轮数表 the schedule found"},
        {secretSeed_, u"秘密的种子 the secret seed"},
        {secretSchedule_, u"秘密的轮数表 the secret schedule"},
    };
    for (const auto& key : keys) {
        key.label->setAccessibleName(
            QStringLiteral("%1: %2").arg(QString::fromUtf16(key.what), key.label->text()));
    }
}

void AttackView::ShowKeyValues() {
    const std::optional<CipherKey> secret = model_->RevealedSecret();
    if (secret) {
        secretSeed_->setText(QString::number(secret->seed));
        secretSchedule_->setText(QString::fromStdString(ScheduleText(secret->RoundSchedule)));
    } else {
        secretSeed_->setText(QStringLiteral("隐藏 hidden"));
        secretSchedule_->setText(QStringLiteral("隐藏 hidden"));
    }
    const std::optional<KeySearchResult>& result = model_->Result();
    const CandidateKey* found = model_->FoundSecret();
    if (found == nullptr && result && !result->candidates.empty()) {
        found = &result->candidates.front();
    }
    if (found == nullptr) {
        foundSeed_->setText(QStringLiteral("—"));
        foundSchedule_->setText(QStringLiteral("—"));
        decrypted_->setPlainText(
            result ? result->cancelled
                         ? QStringLiteral("(取消前没有找到密钥 no key found before the cancel)")
                         : QStringLiteral("(没有找到密钥 no key found)")
                   : QStringLiteral("(搜索找到密钥后显示 shown once the search finds the key)"));
        if (!result) {
            verdict_->setText(QStringLiteral(
                "秘密密钥在搜索结束后揭晓 (the secret key is revealed when the search ends)"));
        } else if (result->cancelled) {
            verdict_->setText(QStringLiteral(
                "还没有找到密钥, 秘密仍然隐藏: 再按 开始 从头搜索 (no key found yet and the "
                "secret stays hidden: 开始 Start searches again)"));
        } else {
            verdict_->setText(
                QStringLiteral("范围里没有密钥能把密文变成已知的明文: 已知的明文不对 (no key in "
                               "the range turns the ciphertext into the known text: what is "
                               "known is wrong%1)")
                    .arg(model_->Case()->known == KnownPlaintext::DemonstrationAtEnd
                             ? QStringLiteral(", 这个明文的末尾不是示范文本 (this plaintext does "
                                              "not end with the demonstration text)")
                             : QString()));
        }
        return;
    }
    foundSeed_->setText(QString::number(found->seed));
    foundSchedule_->setText(QString::fromStdString(ScheduleText(found->schedule)));
    const std::string text = model_->DecryptWith(*found);
    decrypted_->setPlainText(GbkText(text));
    QStringList verdict;
    if (result->candidates.size() > 1) {
        verdict << QStringLiteral("有 %1 个密钥符合已知的明文 (%1 keys fit what is known).")
                       .arg(result->candidates.size());
    }
    if (secret) {
        verdict << (model_->FoundSecret() != nullptr
                        ? QStringLiteral("找到的密钥就是秘密密钥 ✓ (the key found is the secret).")
                        : QStringLiteral(
                              "找到的密钥不是秘密密钥 (the key found is not the secret)."));
    }
    const int unknown =
        static_cast<int>(std::count(found->schedule.begin(), found->schedule.end(), UnknownDigit));
    if (unknown > 0) {
        verdict << QStringLiteral(
                       "%1 位数字未知: 那几类分组没有已知的明文, 显示为 ? (%1 digits unknown: no "
                       "known block of their classes; those blocks show as ?).")
                       .arg(unknown);
    }
    verdict << (text == model_->Plaintext()
                    ? QStringLiteral("解密结果与明文逐字节相同 (it decrypts to the plaintext, byte "
                                     "for byte).")
                    : QStringLiteral("解密结果与明文不同 (it does not decrypt to the plaintext)."));
    verdict_->setText(verdict.join(u' '));
}

// What the attacker knows, said of the plaintext the learner chose.
QString AttackView::KnownText() const {
    const bool demonstration = plaintext_ == DemonstrationPlaintext();
    const QString file =
        demonstration ? QString() : FromPath(ToPath(file_->Field()->text()).filename());
    if (known_->currentIndex() != LevelFirstBytes) {
        const QString why = QStringLiteral(
            "窗口的 加密 在每个明文末尾加上同一段示范文本, 约 100 字节, 覆盖全部 7 类 (the "
            "window's 加密 ends every plaintext with the same demonstration text: about 100 "
            "bytes, all seven classes)");
        return demonstration
                   ? QStringLiteral(
                         "已知的明文 (the known plaintext): 明文是示范文本, 攻击者知道它的"
                         "末尾: %1.")
                         .arg(why)
                   : QStringLiteral(
                         "已知的明文 (the known plaintext): 假定你选的文件 %1 以示范文本"
                         "结尾 (the file you chose, %1, is taken to end with the "
                         "demonstration text): %2. 若它不是这样结尾, 搜索找不到密钥 (if "
                         "it does not, the search finds no key).")
                         .arg(file, why);
    }
    return demonstration ? QStringLiteral(
                               "已知的明文 (the known plaintext): 示范文本的开头 56 字节, 每类一个"
                               "分组 (the first 56 bytes of the demonstration text: one block of "
                               "each of the seven classes).")
                         : QStringLiteral(
                               "已知的明文 (the known plaintext): 你选的文件 %1 的开头 56 字节, "
                               "每类一个分组, 如同文件类型的文件头 (the first 56 bytes of the "
                               "file you chose, %1: one block of each of the seven classes, as "
                               "a file type's header gives them).")
                               .arg(file);
}

// Why the cipher falls, with the numbers and the rate measured.
void AttackView::ShowWhy() {
    QString text =
        QStringLiteral(
            "为什么能破解 Why it falls\n\n"
            "密钥: 32 位种子 + 7 位数字 (the key: a 32-bit seed and seven digits) = 2^32 × 10^7 ≈ "
            "4.3 × 10^16 个密钥 keys.\n\n"
            "第 d 位数字只作用于序号 mod 7 = d 的分组 (digit d acts only on the blocks whose index "
            "is d mod 7): 每个种子只试一次, 一次得到全部十种轮数, 然后每类试 10 个数字 (each seed "
            "is "
            "tried once, all ten round counts in one pass, then ten digits per class): 2^32 个种子 "
            "seeds + 70 次试验 trials ≈ 4.3 × 10^9.\n\n"
            "种子按生成器自己的序列去试 (the seeds are tried in the generator's own order): "
            "一个种子"
            "的表来自它后面的 804 步, 往后两步的种子用其中的 802 步, 所以它的表只差四次交换, 不必从"
            "头做 402 次 (a seed's tables come from the generator's next 804 steps; the seed two "
            "steps on shares 802 of them, so its tables differ by four swaps instead of being made "
            "from scratch with 402).\n\n"
            "%1\n\n")
            .arg(KnownText());
    if (rate_ <= 0) {
        text += QStringLiteral(
            "测得的速度: 尚未测量, 请开始一次搜索 (the rate: not measured yet; start a search).");
        why_->setText(text);
        return;
    }
    auto at = [this](double keys) { return Utf8(DurationText(keys / rate_)); };
    text += QStringLiteral(
                "测得的速度 (the rate measured): 每秒 %1 个种子 (seeds per second). "
                "按这个速度 (at that rate):\n")
                .arg(Rate(rate_));
    text += QStringLiteral("· 2^32 个种子 seeds: %1\n").arg(at(std::ldexp(1.0, 32)));
    text += QStringLiteral(
                "· 2^32 × 10^7 个密钥, 数字不分开 (keys, the digits not split off): "
                "%1\n")
                .arg(at(std::ldexp(1.0, 32) * 1e7));
    text +=
        QStringLiteral("· 56 位密钥 (a 56-bit key, as DES's): %1\n").arg(at(std::ldexp(1.0, 56)));
    text += QStringLiteral("· 64 位密钥 (a 64-bit key): %1\n").arg(at(std::ldexp(1.0, 64)));
    text += QStringLiteral(
                "· 128 位密钥 (a 128-bit key, as AES's): %1\n"
                "(宇宙约 1.4 × 10^10 年 the universe is about 1.4 × 10^10 years old)")
                .arg(at(std::ldexp(1.0, 128)));
    why_->setText(text);
}

}  // namespace jiami
