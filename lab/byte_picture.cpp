// SPDX-License-Identifier: MIT
#include "lab/byte_picture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "lab/lab_palette.h"

namespace jiami {

// Draws bytes as a greyscale picture, one pixel per byte, and shows it in a widget under a
// caption. BytePicture lays the bytes out row by row and ExamplePictureBytes makes a small scene
// to feed it. The widget keeps the image and scales it when painting, so a resize needs no new
// image.
QImage BytePicture(const std::string& bytes, int width) {
    width = std::max(1, width);
    // Rounds up so a partial last line is kept: 10 bytes at width 4 give 3 lines. Empty input
    // still gives one black line, not a null image.
    const int lines = std::max<int>(1, static_cast<int>((bytes.size() + width - 1) / width));
    QImage picture(width, lines, QImage::Format_Grayscale8);
    picture.fill(0);
    for (int y = 0; y < lines; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const std::size_t count = std::min<std::size_t>(
            static_cast<std::size_t>(width), bytes.size() > start ? bytes.size() - start : 0);
        // Copied line by line because QImage pads its scan lines to 4-byte boundaries. A short
        // last line keeps the zero fill in its tail.
        std::memcpy(picture.scanLine(y), bytes.data() + start, count);
    }
    return picture;
}

std::string ExamplePictureBytes() {
    constexpr int width = ExamplePictureWidth;
    constexpr int height = 96;
    std::string bytes(static_cast<std::size_t>(width * height), '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char v = 0xc8;  // sky
            // Later shapes overwrite earlier ones, so the order of these tests matters: the door
            // must follow the wall it sits in.
            if (y >= 72) {
                v = 0x78;  // ground
            }
            const int dx = x - 100;
            const int dy = y - 20;
            if (dx * dx + dy * dy <= 12 * 12) {
                v = 0xf0;  // sun
            }
            if (x >= 24 && x < 72 && y >= 44 && y < 72) {
                v = 0x50;  // wall
            }
            // The roof widens by 6/5 of a pixel per line on each side. At y = 24 it spans x 46 to
            // 49; at y = 43 it spans 24 to 71, the exact width of the wall below.
            if (y >= 24 && y < 44 && x >= 48 - (y - 24) * 6 / 5 - 2 &&
                x < 48 + (y - 24) * 6 / 5 + 2) {
                v = 0x30;  // roof
            }
            if (x >= 42 && x < 54 && y >= 56 && y < 72) {
                v = 0x20;  // door
            }
            bytes[static_cast<std::size_t>(y * width + x)] = static_cast<char>(v);
        }
    }
    return bytes;
}

BytePictureWidget::BytePictureWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BytePictureWidget::SetPicture(const QImage& picture, const QString& caption) {
    picture_ = picture;
    caption_ = caption;
    update();
}

QSize BytePictureWidget::sizeHint() const {
    return QSize(420, 360);
}

QSize BytePictureWidget::minimumSizeHint() const {
    return QSize(160, 140);
}

QRect BytePictureWidget::CaptionRect() const {
    return QRect(0, 0, width(), fontMetrics().height() + 4);
}

QRect BytePictureWidget::PictureRect() const {
    // A null picture has zero width and height, which the scale below would divide by.
    if (picture_.isNull()) {
        return {};
    }
    // bottom() is one less than the height, so a caption 20 high puts the room's top at 22 and
    // leaves the widget's height less 22.
    const QRect room(0, CaptionRect().bottom() + 3, width(), height() - CaptionRect().height() - 2);
    const double fit = std::min(static_cast<double>(room.width()) / picture_.width(),
                                static_cast<double>(room.height()) / picture_.height());
    // Enlarging uses whole factors so that each byte covers an equal square: a fit of 3.7 becomes
    // 3. Shrinking keeps the fraction, as rounding down would give 0.
    const double scale = fit >= 1 ? std::floor(fit) : fit;
    return QRect(room.topLeft(), QSize(std::max(1, static_cast<int>(picture_.width() * scale)),
                                       std::max(1, static_cast<int>(picture_.height() * scale))));
}

void BytePictureWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const LabPalette colours = LabPalette::Of(palette());
    painter.setPen(colours.ink);
    painter.drawText(CaptionRect(), Qt::AlignLeft | Qt::AlignVCenter, caption_);
    if (picture_.isNull()) {
        return;
    }
    const QRect picture = PictureRect();
    // Smoothing would blend neighbouring bytes into greys that are not in the data.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(picture, picture_);
    painter.setPen(colours.line);
    // drawRect reaches one pixel past the rectangle's right and bottom, so moving only the top
    // left corner keeps the outline off the picture's own pixels.
    painter.drawRect(picture.adjusted(-1, -1, 0, 0));
}

}  // namespace jiami
