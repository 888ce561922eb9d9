// SPDX-License-Identifier: MIT
#include "lab/lab_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

namespace jiami {

namespace {

// The role of each drawn widget, by class name: a picture of values, or a chart.
QAccessible::Role DrawnRole(const QString& kind) {
    static const struct {
        const char* kind;
        QAccessible::Role role;
    } roles[] = {
        {"jiami::BitGridWidget", QAccessible::Graphic},
        {"jiami::NetworkWidget", QAccessible::Graphic},
        {"jiami::SboxTableWidget", QAccessible::Graphic},
        {"jiami::WireWidget", QAccessible::Graphic},
        {"jiami::BytePictureWidget", QAccessible::Graphic},
        {"jiami::HeatMapWidget", QAccessible::Chart},
        {"jiami::ChartWidget", QAccessible::Chart},
        {"jiami::ColourLegend", QAccessible::StaticText},
    };
    for (const auto& entry : roles) {
        if (kind == QLatin1String(entry.kind)) {
            return entry.role;
        }
    }
    return QAccessible::NoRole;
}

QAccessibleInterface* DrawnWidgetInterface(const QString& kind, QObject* object) {
    const QAccessible::Role role = DrawnRole(kind);
    if (role == QAccessible::NoRole || !object->isWidgetType()) {
        return nullptr;
    }
    // Name and description are the widget's accessible name and description.
    return new QAccessibleWidget(static_cast<QWidget*>(object), role);
}

}  // namespace

void InstallLabAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(DrawnWidgetInterface);
        return true;
    }();
    (void)installed;
}

QLabel* NamingLabel(const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    return label;
}

}  // namespace jiami
