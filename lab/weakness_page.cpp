// SPDX-License-Identifier: MIT
#include "lab/weakness_page.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/block_bits.h"
#include "lab/background_runner.h"
#include "lab/differential_page.h"
#include "lab/heat_map_widget.h"
#include "lab/lab_widgets.h"

namespace jiami {

namespace {

// Samples for each of the 1- and 2-round matrices: enough for a steady picture in a moment.
constexpr std::uint64_t SacSamples = 256 * 1024;
// Keys the all-0xFF block is tried under, besides the session's.
constexpr int RandomKeysTried = 20;

// The one block that both buttons of the first group use. TryAllOnes encrypts it and compares the
// result with it, and the second button hands it to the session.
Block AllOnes() {
    Block ones;
    ones.fill(0xFF);
    return ones;
}

// The share of the matrix's cells at exactly 0 (an output bit the flip never reaches) and
// within 0.4 .. 0.6 (about as often as chance).
struct SacShares {
    double never = 0;
    double fair = 0;
};

// Walks the 64 × 64 matrix once and turns two counts into fractions of its 4096 cells, so 1024
// matching cells give 0.25. ShowSac multiplies by 100 for the percentages.
SacShares Shares(const AvalancheStatistics& s) {
    int never = 0;
    int fair = 0;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            const double p = s.SacProbability(i, j);
            // A comparison adds 1 or 0. The test is for exactly zero, so a cell that flipped even
            // once in the run is not counted here. Both ends of the fair range belong to it.
            never += p == 0;
            fair += p >= 0.4 && p <= 0.6;
        }
    }
    return {never / 4096.0, fair / 4096.0};
}

// Copies the probabilities into the form the heat map takes, keeping rows as flipped input bits
// and columns as output bits, which the captions in ShowSac rely on.
SacMatrix Matrix(const AvalancheStatistics& s) {
    SacMatrix matrix;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            matrix[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                s.SacProbability(i, j);
        }
    }
    return matrix;
}

}  // namespace

WeaknessPage::WeaknessPage(LabSession& session, QWidget* parent)
    : LabView(session, parent), random_(std::random_device{}()), sac_(NewRunner()) {
    setObjectName(QStringLiteral("weaknessPage"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    auto* ones = new QGroupBox(QStringLiteral("全 FF 分组不变 The all-0xFF block stays as it is"));
    auto* onesLayout = new QVBoxLayout(ones);
    onesLayout->addWidget(WrappingLabel(QStringLiteral(
        "生成表的交换从不触及最后一个位置, 所以每个种子的 S 都保持 255, P 都保持第 63 位 (the "
        "swaps that build the tables never reach the last position, so every seed's S keeps "
        "255 and its P keeps bit 63). 全 FF 分组的每一列都是 255, 替换后仍是 255, 置换也不改变"
        "全 1 的分组 (every column of the all-0xFF block is 255, which the substitution keeps, "
        "and no permutation changes a block of ones): 任何密钥, 任何轮数, 密文都是明文 (under "
        "every key and round count the ciphertext is the plaintext).")));
    auto* onesButtons = new QHBoxLayout;
    auto* tryOnes = new QPushButton(QStringLiteral("试一试 Try it"));
    tryOnes->setObjectName(QStringLiteral("tryAllOnes"));
    auto* showOnes = new QPushButton(QStringLiteral("放进分组 Put it in the block"));
    showOnes->setObjectName(QStringLiteral("showAllOnes"));
    showOnes->setToolTip(
        QStringLiteral("在 轮 Rounds 中逐轮看它 (then follow it round by round in 轮 Rounds)"));
    onesButtons->addWidget(tryOnes);
    onesButtons->addWidget(showOnes);
    onesButtons->addStretch();
    onesLayout->addLayout(onesButtons);
    allOnes_ = WrappingLabel();
    allOnes_->setObjectName(QStringLiteral("allOnesResult"));
    onesLayout->addWidget(allOnes_);
    top->addWidget(ones, 1);

    auto* fixed = new QGroupBox(QStringLiteral("S 的不动点 The fixed points of S"));
    auto* fixedLayout = new QVBoxLayout(fixed);
    fixedPoints_ = WrappingLabel();
    fixedPoints_->setObjectName(QStringLiteral("fixedPoints"));
    fixedLayout->addWidget(fixedPoints_);
    auto* sacRow = new QHBoxLayout;
    sacStart_ =
        new QPushButton(QStringLiteral("测量 1 轮和 2 轮的 SAC Measure the 1- and 2-round SAC"));
    sacStart_->setObjectName(QStringLiteral("measureSac"));
    sacRow->addWidget(sacStart_);
    sacRow->addStretch();
    fixedLayout->addLayout(sacRow);
    sacInfo_ = WrappingLabel();
    sacInfo_->setObjectName(QStringLiteral("sacInfo"));
    fixedLayout->addWidget(sacInfo_);
    auto* maps = new QHBoxLayout;
    sacOne_ = new HeatMapWidget;
    sacOne_->setObjectName(QStringLiteral("sacOneRound"));
    sacTwo_ = new HeatMapWidget;
    sacTwo_->setObjectName(QStringLiteral("sacTwoRounds"));
    sacOne_->Clear(QStringLiteral("1 轮 round: 未测量 not measured"));
    sacTwo_->Clear(QStringLiteral("2 轮 rounds: 未测量 not measured"));
    maps->addWidget(sacOne_, 1);
    maps->addWidget(sacTwo_, 1);
    fixedLayout->addLayout(maps, 1);
    layout->addWidget(fixed, 1);

    // Beside the all-0xFF block, the structure's weaknesses, each with its figure on the
    // session's key.
    auto* figures = new QGroupBox(QStringLiteral("结构的弱点 The structure's weaknesses"));
    auto* figuresLayout = new QVBoxLayout(figures);
    figuresLayout->setContentsMargins(0, 0, 0, 0);
    figuresLayout->addWidget(new WeaknessFiguresPage(session_));
    top->addWidget(figures, 1);

    connect(tryOnes, &QPushButton::clicked, this, &WeaknessPage::TryAllOnes);
    connect(showOnes, &QPushButton::clicked, this, [this] { session_.SetBlock(AllOnes()); });
    connect(sacStart_, &QPushButton::clicked, this, &WeaknessPage::MeasureSac);
    connect(sac_, &BackgroundRunner::Progress, this, [this](quint64 done, quint64 total) {
        sacInfo_->setText(QStringLiteral("测量中… measuring: %1 %").arg(100 * done / total));
    });
    connect(sac_, &BackgroundRunner::Finished, this, [this] { sacStart_->setEnabled(true); });
    connect(&session_, &LabSession::KeyChanged, this, &WeaknessPage::KeyChanged);
    RefreshOn(&LabSession::KeyChanged);
}

bool WeaknessPage::MeasuringSac() const noexcept {
    return sac_->Running();
}

// A measurement of the old key's tables is dropped; the fixed points are drawn again.
void WeaknessPage::KeyChanged() {
    // MeasureSac disabled the button, so it is enabled here too and the user can measure the new
    // key at once. The maps and the all-ones result are cleared because they describe the old key.
    sac_->Drop();
    sacStart_->setEnabled(true);
    sacOne_->Clear(QStringLiteral("1 轮 round: 未测量 not measured"));
    sacTwo_->Clear(QStringLiteral("2 轮 rounds: 未测量 not measured"));
    sacInfo_->setText(QStringLiteral("密钥已更换 (key changed): 请重新测量 measure again"));
    allOnes_->clear();
}

// The session's key and random keys, each at every round count, through the
// cipher itself.
void WeaknessPage::TryAllOnes() {
    // The session's key comes first and the random ones follow, 21 in all. Holding shared pointers
    // keeps the tables alive for the whole loop.
    std::vector<std::shared_ptr<const KeyTables>> keys{session_.Key().SharedTables()};
    for (int k = 0; k < RandomKeysTried; ++k) {
        // Only the seed is random. The round schedule is left as empty braces because the loop
        // below replaces it with Low and High.
        keys.push_back(BuildKeyTables(CipherKey{static_cast<std::uint32_t>(random_()), {}}));
    }
    // Blocks 0..6 under the first schedule and 0..2 under the second: round counts 1 to 10.
    constexpr std::array<int, ScheduleLength> Low{0, 1, 2, 3, 4, 5, 6};
    // An entry holds the round count less one, so 7, 8 and 9 mean 8, 9 and 10 rounds. The zeros
    // only fill the array: no index above 2 is used with this schedule.
    constexpr std::array<int, ScheduleLength> High{7, 8, 9, 0, 0, 0, 0};
    const Block ones = AllOnes();
    int tried = 0;
    int unchanged = 0;
    for (const auto& key : keys) {
        // Each key's tables are paired with the two schedules once, outside the inner loop, since
        // ten round counts do not fit into one schedule of seven entries.
        const KeyTables low(*key, Low);
        const KeyTables high(*key, High);
        for (int rounds = 1; rounds <= MaxRoundCount; ++rounds) {
            const KeyTables& tables = rounds <= 7 ? low : high;
            // The block index picks the schedule entry. For 7 rounds it is 6 in Low, whose entry
            // is 6; for 9 rounds it is 1 in High, whose entry is 8.
            const std::uint64_t index =
                static_cast<std::uint64_t>(rounds <= 7 ? rounds - 1 : rounds - 8);
            Block out;
            EncryptBlock(tables, ones.data(), out.data(), index);
            // Both numbers are counted rather than assumed: with 21 keys the text reports 210
            // encryptions, and the unchanged count comes from comparing real ciphertexts.
            ++tried;
            unchanged += out == ones;
        }
    }
    const KeyFacts& facts = session_.Facts();
    // Each arg call fills every occurrence of the lowest marker left, so a number used in both
    // languages is passed once and the calls must stay in marker order.
    allOnes_->setText(
        QStringLiteral("%1 个密钥 × 10 种轮数 = %2 次加密 (%1 keys × 10 round counts = %2 "
                       "encryptions: the session's key and %3 random ones): "
                       "%4 次结果仍是 ffffffffffffffff (%4 gave ffffffffffffffff). 当前密钥: "
                       "S(255) = %5, 第 63 位 → 第 %6 位 (the session's key: S(255) = %5, bit 63 "
                       "goes to bit %6).")
            .arg(keys.size())
            .arg(tried)
            .arg(RandomKeysTried)
            .arg(unchanged)
            .arg(facts.substitution[255])
            .arg(session_.Key().Tables().Tables().InverseBitPermutation[63]));
}

// Measures one round and then two on the runner. The work touches no widget; it returns a closure
// that calls ShowSac. The key version is noted at the start so that ShowSac can tell whether the
// result still fits the session.
void WeaknessPage::MeasureSac() {
    const int keyVersion = session_.KeyVersion();
    const unsigned threads = BackgroundThreads();
    // The key's shared pointer is captured by value, so the tables being measured stay alive and
    // unchanged even if the session moves to another key meanwhile.
    sac_->Start([this, keyVersion, threads,
                 key = session_.Key().SharedTables()](BackgroundRunner::Control& control) {
        auto measure = [&](int rounds) {
            AvalancheOptions options;
            options.samples = SacSamples;
            options.sacRounds = rounds;
            options.threads = threads;
            options.cancel = control.CancelFlag();
            // Puts the two runs on one scale. Halfway through the second, done is 131072 and total
            // 262144, which gives 393216 of 524288, or 75 %.
            options.progress = [&control, rounds](std::uint64_t done, std::uint64_t total) {
                control.Progress((rounds - 1) * total + done, 2 * total);
            };
            return MeasureAvalanche(*key, options);
        };
        // The runs follow one another, as the progress sum expects, and each may use all the
        // background threads. Shared pointers let the returned closure be copied without copying
        // the statistics.
        auto one = std::make_shared<AvalancheStatistics>(measure(1));
        auto two = std::make_shared<AvalancheStatistics>(measure(2));
        return [this, one, two, keyVersion] { ShowSac(*one, *two, keyVersion); };
    });
    sacStart_->setEnabled(false);
    sacInfo_->setText(QStringLiteral("测量中… measuring"));
}

void WeaknessPage::ShowSac(const AvalancheStatistics& one, const AvalancheStatistics& two,
                           int keyVersion) {
    // A second guard besides Drop: a result from an earlier key must not be drawn under the new
    // one.
    if (keyVersion != session_.KeyVersion()) {
        return;
    }
    const SacShares first = Shares(one);
    const SacShares second = Shares(two);
    sacOne_->SetMatrix(Matrix(one), QStringLiteral("1 轮 round (行 = 翻转的输入位 row: the "
                                                   "flipped input bit)"));
    sacTwo_->SetMatrix(Matrix(two), QStringLiteral("2 轮 rounds (行 = 翻转的输入位 row: the "
                                                   "flipped input bit)"));
    // A run fills byRounds for every round count and limits only its matrix to sacRounds. The
    // means are therefore read at index 0 of the first run and index 1 of the second.
    sacInfo_->setText(
        QStringLiteral("%1 个样本 (samples) 每个矩阵 each. 翻转一位后平均改变的输出位 (mean "
                       "output bits changed by one flipped bit): 1 轮 %2, 2 轮 %3 (理想 ideal 32). "
                       "从不翻转的格子 (cells the flip never reaches): 1 轮 %4 %, 2 轮 %5 %; "
                       "接近一半的格子 (cells within 0.4-0.6): 1 轮 %6 %, 2 轮 %7 %.")
            .arg(QLocale(QLocale::English).toString(static_cast<qulonglong>(one.samples)))
            .arg(one.byRounds[0].meanChangedBits, 0, 'f', 1)
            .arg(two.byRounds[1].meanChangedBits, 0, 'f', 1)
            .arg(100 * first.never, 0, 'f', 1)
            .arg(100 * second.never, 0, 'f', 1)
            .arg(100 * first.fair, 0, 'f', 1)
            .arg(100 * second.fair, 0, 'f', 1));
}

void WeaknessPage::Refresh() {
    const KeyFacts& facts = session_.Facts();
    const std::vector<int>& points = facts.sboxFixedPoints;
    QStringList values;
    for (int v : points) {
        values << QStringLiteral("%1").arg(v, 2, 16, QChar(u'0'));
    }
    // A block whose eight columns are fixed points, through one substitution of the real tables.
    Block block{};
    for (int c = 0; c < 8 && !points.empty(); ++c) {
        const int v = points[static_cast<std::size_t>(c) * points.size() / 8];
        for (int r = 0; r < 8; ++r) {
            block[static_cast<std::size_t>(r)] =
                static_cast<std::uint8_t>(block[static_cast<std::size_t>(r)] | ((v >> r & 1) << c));
        }
    }
    Block out;
    ColumnSubstitute(session_.Key().Tables(), block.data(), out.data());
    fixedPoints_->setText(
        QStringLiteral(
            "当前密钥的 S 有 %1 个不动点 S(v) = v (the session key's S has %1 fixed points): %2. "
            "255 个值只交换 201 次, 约 53 个留在原处 (201 swaps of 255 values leave about 53 in "
            "place). 值是不动点的一列经过替换不变 (a column whose value is a fixed point passes "
            "a substitution unchanged): 随机的一列有 %3 % 的机会 (a random column: a %3 % "
            "chance). 例如八列都是不动点的分组 (a block whose eight columns are fixed points) "
            "%4 替换后是 (after the substitution) %5%6.\n"
            "1 轮和 2 轮的分组混合得少, 则另有原因, 来自结构而非不动点 (that blocks of 1 and 2 "
            "rounds mix little has another cause, the structure rather than the fixed points): "
            "代换只在每一列之内作用, 所以 1 轮里翻转一位只改变它所在的那一列; 2 轮的两次代换之间只"
            "有一次置换, 把那一列的位分到别的列 (the substitution acts within each column alone, "
            "so in 1 round a flipped bit changes its own column only; 2 rounds have a single "
            "permutation between their two substitutions, which spreads that column's bits to "
            "other columns). 下面的 1 轮和 2 轮严格雪崩矩阵显示了这一点 (the 1- and 2-round "
            "strict-avalanche matrices below show it).")
            .arg(points.size())
            .arg(values.join(u' '))
            .arg(100.0 * static_cast<double>(points.size()) / 256, 0, 'f', 1)
            .arg(QString::fromStdString(BlockHex(block)), QString::fromStdString(BlockHex(out)))
            .arg(out == block ? QStringLiteral(" (不变 unchanged)") : QString()));
}

}  // namespace jiami
