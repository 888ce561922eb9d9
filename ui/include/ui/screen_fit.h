// SPDX-License-Identifier: MIT
// Where a window goes so that the user can reach all of it.
#pragma once

#include <QMargins>
#include <QRect>

namespace jiami {

// The client area `client`, moved (never resized) as little as needed for it and its `frame`
// (border and title bar) to lie within `available`, the screen's area without its panels. A
// window larger than that area keeps its top-left corner, title bar included, on the screen.
QRect FitOnScreen(const QRect& client, const QMargins& frame, const QRect& available);

}  // namespace jiami
