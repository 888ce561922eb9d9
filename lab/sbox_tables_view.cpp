// SPDX-License-Identifier: MIT
#include "lab/sbox_tables_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lab/lab_text.h"
#include "lab/lab_widgets.h"

namespace jiami {

SboxTableMap::SboxTableMap(QWidget* parent)
    : QWidget(parent), image_(256, 256, QImage::Format_RGB32) {
    image_.fill(Qt::white);
    setMinimumSize(256, 256);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::CrossCursor);
}

void SboxTableMap::SetTable(const SboxTable& table, bool linear) {
    int most = 1;
    for (std::size_t a = 1; a < 256; ++a) {
        for (std::size_t b = linear ? 1 : 0; b < 256; ++b) {
            most = std::max(most, std::abs(table[a][b]));
        }
    }
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const int v = table[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
            // On a root scale, so that the many small entries still show.
            const double t = std::min(1.0, std::sqrt(std::abs(v) / static_cast<double>(most)));
            const int fade = 255 - static_cast<int>(t * 255);
            const QColor colour =
                !linear || v >= 0 ? QColor(255, fade, fade) : QColor(fade, fade, 255);
            image_.setPixel(b, a, colour.rgb());
        }
    }
    update();
}

void SboxTableMap::Pick(int row, int column) {
    row_ = row;
    column_ = column;
    update();
}

QRect SboxTableMap::MapRect() const {
    const int side = std::max(256, std::min(width(), height())) / 256 * 256;
    const int fitted = std::min({side, width(), height()});
    return QRect(0, 0, fitted, fitted);
}

QRect SboxTableMap::CellRect(int row, int column) const {
    const QRect map = MapRect();
    const double cell = map.width() / 256.0;
    return QRect(map.left() + static_cast<int>(column * cell),
                 map.top() + static_cast<int>(row * cell), std::max(1, static_cast<int>(cell)),
                 std::max(1, static_cast<int>(cell)));
}

std::pair<int, int> SboxTableMap::CellAt(QPoint point) const {
    const QRect map = MapRect();
    if (!map.contains(point)) {
        return {-1, -1};
    }
    const double cell = map.width() / 256.0;
    return {std::min(255, static_cast<int>((point.y() - map.top()) / cell)),
            std::min(255, static_cast<int>((point.x() - map.left()) / cell))};
}

QSize SboxTableMap::sizeHint() const {
    return {512, 512};
}

void SboxTableMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect map = MapRect();
    painter.drawImage(map, image_);
    if (row_ >= 0) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        const QRect cell = CellRect(row_, column_);
        painter.drawRect(QRect(map.left(), cell.top(), map.width() - 1, cell.height()));
        painter.drawRect(QRect(cell.left(), map.top(), cell.width(), map.height() - 1));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(map.adjusted(0, 0, -1, -1));
}

void SboxTableMap::mousePressEvent(QMouseEvent* event) {
    const auto [row, column] = CellAt(event->position().toPoint());
    if (row >= 0) {
        emit CellClicked(row, column);
    }
}

SboxTablesView::SboxTablesView(LabSession& session, QWidget* parent) : LabView(session, parent) {
    setObjectName(QStringLiteral("sboxTablesView"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    which_ = new QComboBox;
    which_->setObjectName(QStringLiteral("whichTable"));
    which_->addItem(QStringLiteral("差分表 difference table (DDT)"));
    which_->addItem(QStringLiteral("线性表 linear table (LAT)"));
    left->addWidget(which_);
    map_ = new SboxTableMap;
    map_->setObjectName(QStringLiteral("sboxTableMap"));
    left->addWidget(map_, 1);
    layout->addLayout(left, 3);
    auto* right = new QVBoxLayout;
    figures_ = WrappingLabel();
    figures_->setObjectName(QStringLiteral("tableFigures"));
    picked_ = WrappingLabel();
    picked_->setObjectName(QStringLiteral("pickedEntry"));
    right->addWidget(figures_);
    right->addWidget(picked_);
    right->addStretch();
    layout->addLayout(right, 2);
    connect(which_, &QComboBox::currentIndexChanged, this, &SboxTablesView::Refresh);
    connect(map_, &SboxTableMap::CellClicked, this, [this](int row, int column) {
        row_ = row;
        column_ = column;
        map_->Pick(row, column);
        Describe();
    });
    RefreshOn(&LabSession::KeyChanged);
}

void SboxTablesView::Refresh() {
    const ByteSubstitution s = KeyByteSubstitution(session_.Key().Tables());
    ddt_ = DifferenceTable(s);
    lat_ = LinearTable(s);
    if (random_.samples == 0) {
        random_ = MeasureRandomSboxes(RandomSboxKind::Uniform, LabRandomSamples);
    }
    const bool linear = which_->currentIndex() == 1;
    map_->SetTable(linear ? lat_ : ddt_, linear);
    map_->Pick(row_, column_);
    Describe();
}

void SboxTablesView::Describe() {
    const bool linear = which_->currentIndex() == 1;
    const SboxTable& table = linear ? lat_ : ddt_;
    if (linear) {
        figures_->setText(
            QStringLiteral(
                "lat[a][b] = 满足 parity(a & x) = parity(b & S(x)) 的 x 的个数 − 128: the "
                "x for which the input bits a and the output bits b agree, less 128.\n\n"
                "最大线性偏差 largest linear bias (a, b ≠ 0): %1 of 128\n"
                "随机置换 random permutations (%2): %3 ± %4")
                .arg(MaxLinearBias(lat_))
                .arg(random_.samples)
                .arg(random_.bias.mean, 0, 'f', 1)
                .arg(random_.bias.deviation, 0, 'f', 1));
    } else {
        figures_->setText(
            QStringLiteral("ddt[a][b] = 满足 S(x) ⊕ S(x ⊕ a) = b 的 x 的个数: the x for which "
                           "input difference a leaves S as b.\n\n"
                           "差分均匀度 differential uniformity (a ≠ 0): %1 of 256\n"
                           "随机置换 random permutations (%2): %3 ± %4\n"
                           "S 是单位置换加 201 次交换: the S-box is the identity with 201 swaps, "
                           "so differences pass it far more often than a random one.")
                .arg(DifferentialUniformity(ddt_))
                .arg(random_.samples)
                .arg(random_.uniformity.mean, 0, 'f', 1)
                .arg(random_.uniformity.deviation, 0, 'f', 1));
    }
    const auto& row = table[static_cast<std::size_t>(row_)];
    int rowBest = linear ? 1 : 0;
    int columnBest = 1;
    for (int i = 0; i < 256; ++i) {
        if (i >= (linear ? 1 : 0) && std::abs(row[static_cast<std::size_t>(i)]) >
                                         std::abs(row[static_cast<std::size_t>(rowBest)])) {
            rowBest = i;
        }
        if (i >= 1 &&
            std::abs(table[static_cast<std::size_t>(i)][static_cast<std::size_t>(column_)]) >
                std::abs(table[static_cast<std::size_t>(columnBest)]
                              [static_cast<std::size_t>(column_)])) {
            columnBest = i;
        }
    }
    const QString name = linear ? QStringLiteral("lat") : QStringLiteral("ddt");
    picked_->setText(
        QStringLiteral("选中 picked: %1[%2][%3] = %4\n行 row a = %2: 最大 largest %1[%2][%5] = %6\n"
                       "列 column b = %3: 最大 largest %1[%7][%3] = %8")
            .arg(name, Hex2(row_), Hex2(column_))
            .arg(row[static_cast<std::size_t>(column_)])
            .arg(Hex2(rowBest))
            .arg(row[static_cast<std::size_t>(rowBest)])
            .arg(Hex2(columnBest))
            .arg(table[static_cast<std::size_t>(columnBest)][static_cast<std::size_t>(column_)]));
}

}  // namespace jiami
