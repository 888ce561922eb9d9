// SPDX-License-Identifier: MIT
#include "lab/lab_palette.h"

#include <algorithm>
#include <cmath>

namespace jiami {

namespace {

// Derives the lab's colours from the desktop's palette, so that they suit a light or a dark theme.
// Of blends the neutral shades between the text and base colours and picks one of two fixed sets
// of accents; Sum and Probability then map numbers onto blends of those. TextOn and Contrast
// choose readable text for a fill by comparing luminances.
QColor Mix(const QColor& from, const QColor& to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    const auto mix = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()));
}

// The relative luminance of WCAG: channels are made linear before they are weighted, and the
// weights add up to 1, so black gives 0 and white 1.
double Luminance(const QColor& colour) {
    const auto linear = [](float c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

}  // namespace

LabPalette LabPalette::Of(const QPalette& palette) {
    LabPalette p;
    p.ink = palette.color(QPalette::WindowText);
    p.paper = palette.color(QPalette::Base);
    p.dark = palette.color(QPalette::Window).lightness() < 128;
    p.set = Mix(p.paper, p.ink, 0.85);
    p.clear = Mix(p.paper, p.ink, 0.06);
    p.line = Mix(p.paper, p.ink, 0.35);
    p.faint = Mix(p.paper, p.ink, 0.3);
    p.current = Mix(p.paper, palette.color(QPalette::Highlight), 0.25);
    p.empty = Mix(p.paper, p.ink, 0.1);
    if (p.dark) {
        // A 1 stays dark and a 0 light, as under a light palette: a near black 1 and a light
        // grey 0, dimmer than a light palette's. The marks on bits sit at mid luminance, so that
        // each keeps 3:1 against both shades, and the red also against the window and the paper
        // it draws lines on.
        p.set = QColor(16, 16, 16);
        p.clear = QColor(226, 226, 226);
        p.dependency = QColor(190, 95, 0);
        p.difference = QColor(235, 62, 50);
        p.chosen = QColor(40, 120, 210);
        p.fixedPoint = QColor(80, 210, 80);
        p.measured = QColor(90, 170, 255);
        p.ideal = QColor(80, 210, 80);
        p.error = QColor(255, 120, 120);
    } else {
        p.dependency = QColor(242, 153, 0);
        p.difference = QColor(214, 39, 40);
        p.chosen = QColor(31, 119, 180);
        p.fixedPoint = QColor(44, 160, 44);
        p.measured = QColor(31, 119, 180);
        p.ideal = QColor(44, 160, 44);
        p.error = QColor(176, 0, 32);
    }
    return p;
}

QColor LabPalette::Sum(int sum) const {
    if (sum >= 8) {
        return difference;
    }
    // -8 .. 6 from next to the paper to a strong blue.
    const QColor faintest = dark ? Mix(paper, ink, 0.08) : QColor::fromRgbF(0.96f, 0.97f, 1.0f);
    const QColor strongest = dark ? QColor(60, 140, 255) : QColor::fromRgbF(0.11f, 0.37f, 0.65f);
    // The 14 is the span from -8 to 6: -8 gives 0, the faintest, -1 gives 0.5 and 6 gives 1, the
    // strongest.
    return Mix(faintest, strongest, (sum + 8) / 14.0);
}

QColor LabPalette::Probability(double p) const {
    p = std::clamp(p, 0.0, 1.0);
    const QColor neutral = dark ? Mix(paper, ink, 0.08) : QColor(Qt::white);
    // Both halves meet at the neutral colour at 0.5; 0.25 lies halfway to blue and 0.75 halfway to
    // red.
    return p < 0.5 ? Mix(neutral, QColor::fromRgbF(0.15f, 0.4f, 1.0f), (0.5 - p) * 2)
                   : Mix(neutral, QColor::fromRgbF(1.0f, 0.2f, 0.15f), (p - 0.5) * 2);
}

QColor TextOn(const QColor& fill) {
    return Contrast(fill, Qt::black) >= Contrast(fill, Qt::white) ? QColor(Qt::black)
                                                                  : QColor(Qt::white);
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The 0.05 keeps the divisor above zero for black; the ratio runs from 1 for equal luminances
    // to 21 for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace jiami
