// SPDX-License-Identifier: MIT
#include "ui/screen_fit.h"

#include <algorithm>

namespace jiami {

namespace {

// The start of a span of `length` at `start`, moved into [low, high] if it can be, else to low.
int FitSpan(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length + 1));
}

}  // namespace

QRect FitOnScreen(const QRect& client, const QMargins& frame, const QRect& available) {
    QRect outer = client.marginsAdded(frame);
    outer.moveTo(FitSpan(outer.left(), outer.width(), available.left(), available.right()),
                 FitSpan(outer.top(), outer.height(), available.top(), available.bottom()));
    return outer.marginsRemoved(frame);
}

}  // namespace jiami
