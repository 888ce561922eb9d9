// SPDX-License-Identifier: MIT
// The lab's colours, in one place for every drawn widget. Ink and backgrounds come from the
// widget's palette, so that the lab reads under a dark palette as under a light one; the few
// colours that carry a meaning (a lit bit, the unit that fires, the ideal line) are chosen to
// stand out on either.
#pragma once

#include <QColor>
#include <QPalette>

namespace jiami {

struct LabPalette {
    QColor ink;         // text, axes and outlines: the palette's WindowText
    QColor paper;       // behind plots, maps and pictures: Base
    QColor set;         // a bit that is 1
    QColor clear;       // a bit that is 0
    QColor line;        // lines between cells, a chart's grid
    QColor faint;       // wires other than the chosen one
    QColor current;     // the tint behind the step on show
    QColor empty;       // a map with nothing measured yet
    QColor dependency;  // the bits a chosen bit depends on or reaches
    QColor difference;  // bits that differ after a flip, the unit that fires, the chosen wire
    QColor chosen;      // the chosen bit's frame
    QColor fixedPoint;  // an S-box fixed point's mark
    QColor measured;    // a chart's measured series
    QColor ideal;       // a chart's ideal line
    QColor error;       // the text of what is wrong with an input
    bool dark = false;  // the palette's window is dark

    static LabPalette Of(const QPalette& palette);

    // A matching unit's sum, -8 (faint) to 6 (strong); 8, the unit that fires, is `difference`.
    QColor Sum(int sum) const;
    // A strict-avalanche probability: 0.5, the ideal, is neutral, less blue, more red.
    QColor Probability(double p) const;
};

// Black or white, whichever reads better on `fill`.
QColor TextOn(const QColor& fill);

// The contrast ratio of two colours as WCAG defines it: 1 (the same) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b);

}  // namespace jiami
