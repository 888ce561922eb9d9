// SPDX-License-Identifier: MIT
#include "lab/unit_inspector_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "lab/lab_accessibility.h"
#include "lab/lab_text.h"
#include "lab/network_widget.h"
#include "lab/sbox_table_widget.h"

namespace jiami {

namespace {

QString Signed(int value) {
    // Negative numbers bring their own sign, and zero is written without one.
    return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}

}  // namespace

UnitInspectorPanel::UnitInspectorPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("unitInspector"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    auto* choose = new QHBoxLayout;
    unit_ = new QSpinBox;
    unit_->setObjectName(QStringLiteral("inspectedUnit"));
    unit_->setRange(0, 255);
    unit_->setDisplayIntegerBase(16);
    unit_->setToolTip(QStringLiteral("或点击网格中的单元 (or click a unit in the grid)"));
    choose->addWidget(NamingLabel(QStringLiteral("单元 unit (hex)"), unit_));
    choose->addWidget(unit_);
    choose->addStretch();
    left->addLayout(choose);
    details_ = new QLabel;
    details_->setObjectName(QStringLiteral("unitDetails"));
    details_->setTextFormat(Qt::RichText);
    details_->setWordWrap(true);
    details_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    left->addWidget(details_);
    tableTitle_ = new QLabel;
    tableTitle_->setObjectName(QStringLiteral("sboxTitle"));
    tableTitle_->setTextFormat(Qt::PlainText);
    left->addWidget(tableTitle_);
    left->addStretch(1);
    layout->addLayout(left, 1);
    table_ = new SboxTableWidget;
    table_->setObjectName(QStringLiteral("sboxTable"));
    layout->addWidget(table_);
    connect(unit_, &QSpinBox::valueChanged, this, &UnitInspectorPanel::SelectUnit);
}

// Only the network given last is listened to, because eventFilter compares the sender with
// network_.
void UnitInspectorPanel::Watch(NetworkWidget* network) {
    network_ = network;
    network->installEventFilter(this);
    network->setCursor(Qt::PointingHandCursor);
}

bool UnitInspectorPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == network_ && event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A press on a unit is consumed here and does not reach the network widget. One that hits
        // no unit goes on as usual.
        for (int unit = 0; unit < 256; ++unit) {
            if (network_->UnitRect(unit).contains(at)) {
                SelectUnit(unit);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UnitInspectorPanel::SetColumn(std::shared_ptr<const KeyTables> key, int columnValue,
                                   TraceDirection direction) {
    // The key must not be null, and columnValue must lie in 0 to 255 because it is used as an
    // index below.
    key_ = std::move(key);
    // The listing is read again only for a new key object, told apart by address. That works
    // because key_ kept the old tables alive until this call, so a new object cannot have taken
    // their address.
    if (listed_ != key_.get()) {
        listing_ = ReadKeyTableListing(*key_);
        listed_ = key_.get();
    }
    // The unit that fires: the value itself encrypting, S^-1 of it decrypting.
    const int fired = direction == TraceDirection::Encrypt
                          ? columnValue
                          : listing_.inverseSbox[static_cast<std::size_t>(columnValue)];
    // Each new column moves the selection to the firing unit, whatever unit was chosen before.
    inspection_ = InspectUnit(*key_, columnValue, fired, direction);
    Show();
}

void UnitInspectorPanel::SelectUnit(int unit) {
    // Until SetColumn has supplied a key there is no column to inspect, so early changes of the
    // spin box do nothing.
    if (!key_ || unit < 0 || unit > 255) {
        return;
    }
    inspection_ = InspectUnit(*key_, inspection_.columnValue, unit, inspection_.direction);
    Show();
}

void UnitInspectorPanel::Show() {
    const UnitInspection& u = inspection_;
    {
        const QSignalBlocker blocker(unit_);
        unit_->setValue(u.unit);
    }
    const bool forward = u.direction == TraceDirection::Encrypt;
    QString rows = QStringLiteral("<tr><td></td>");
    for (int r = 0; r < 8; ++r) {
        rows += QStringLiteral("<td align='center'>r%1</td>").arg(r);
    }
    rows += QStringLiteral("</tr><tr><td>列 column %1</td>").arg(Hex2(u.columnValue));
    for (int r = 0; r < 8; ++r) {
        rows += QStringLiteral("<td align='center'>%1</td>")
                    .arg(Signed(u.inputs[static_cast<std::size_t>(r)]));
    }
    rows += QStringLiteral("</tr><tr><td>权重 weights %1</td>").arg(Hex2(u.weightValue));
    for (int r = 0; r < 8; ++r) {
        const auto i = static_cast<std::size_t>(r);
        const QString weight = Signed(u.weights[i]);
        // Where the weight and the column's bit differ, the product is -1.
        rows += u.weights[i] != u.inputs[i]
                    ? QStringLiteral("<td align='center'><b><u>%1</u></b></td>").arg(weight)
                    : QStringLiteral("<td align='center'>%1</td>").arg(weight);
    }
    rows += QStringLiteral("</tr>");
    const QString weights =
        forward
            ? QStringLiteral("单元 %1 的权重是 %1 的各位 (unit %1's weights are the bits of %1)")
                  .arg(Hex2(u.unit))
            : QStringLiteral(
                  "单元 %1 的权重是 S[%1] = %2 的各位 (unit %1's weights are the "
                  "bits of S[%1] = %2)")
                  .arg(Hex2(u.unit), Hex2(u.weightValue));
    const QString verdict =
        u.fires ? QStringLiteral("%1 − 7 = 1 &gt; 0: 激活 (fires), 输出 gives out %2")
                      .arg(u.sum)
                      .arg(Hex2(u.outputValue))
                : QStringLiteral("%1 − 7 ≤ 0: 不激活 (stays silent)").arg(u.sum);
    details_->setText(
        QStringLiteral("<p>%1</p><table cellspacing='4'>%2</table>"
                       "<p>和 sum = Σ w<sub>r</sub>·r<sub>r</sub> = 8 − 2·%3 = <b>%4</b> "
                       "(%3 位不同, 下划线 bits that differ underlined)<br>%5</p>")
            .arg(weights, rows)
            .arg(u.differingBits)
            .arg(u.sum)
            .arg(verdict));
    const std::array<int, 256>& table = SubstitutionTable(listing_, u.direction);
    const QString in = Hex2(u.columnValue);
    const QString name = forward ? QStringLiteral("S") : QStringLiteral("S⁻¹");
    const QString title =
        SboxEntryText(name, u.columnValue, table[static_cast<std::size_t>(u.columnValue)]);
    table_->SetTable(table, name, u.columnValue, u.weightValue);
    tableTitle_->setText(
        (forward ? QStringLiteral("右表 S 盒 (the S-box, right): %1,\n")
                 : QStringLiteral("右表逆 S 盒 (the inverse S-box, right): %1,\n"))
            .arg(title) +
        QStringLiteral(
            "在第 %1_ 行第 _%2 列 (row %1_, column _%2); 框: 所选单元 (framed: the unit)")
            .arg(in.at(0))
            .arg(in.at(1)));
}

}  // namespace jiami
