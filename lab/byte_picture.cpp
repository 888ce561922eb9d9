// SPDX-License-Identifier: MIT
#include "lab/byte_picture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lab/lab_palette.h"

namespace jiami {

QImage BytePicture(const std::string& bytes, const PictureLayout& layout) {
    const int width = std::max(1, layout.width);
    const std::size_t perPixel = static_cast<std::size_t>(std::clamp(layout.bytesPerPixel, 1, 8));
    const std::size_t header = std::min(layout.headerBytes, bytes.size());
    const std::size_t pixels = (bytes.size() - header) / perPixel;
    const int lines = std::max<int>(1, static_cast<int>((pixels + width - 1) / width));
    QImage picture(width, lines, QImage::Format_Grayscale8);
    picture.fill(0);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + header;
    for (int y = 0; y < lines; ++y) {
        std::uint8_t* line = picture.scanLine(layout.bottomUp ? lines - 1 - y : y);
        const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(width),
                                                        pixels > first ? pixels - first : 0);
        if (perPixel == 1) {
            std::memcpy(line, data + first, count);
            continue;
        }
        for (std::size_t x = 0; x < count; ++x) {
            const std::uint8_t* pixel = data + (first + x) * perPixel;
            unsigned sum = 0;
            for (std::size_t b = 0; b < perPixel; ++b) {
                sum += pixel[b];
            }
            line[x] = static_cast<std::uint8_t>(sum / perPixel);
        }
    }
    return picture;
}

QImage BytePicture(const std::string& bytes, int width) {
    PictureLayout layout;
    layout.width = width;
    return BytePicture(bytes, layout);
}

std::string ExamplePictureBytes() {
    constexpr int width = ExamplePictureWidth;
    constexpr int height = ExamplePictureHeight;
    std::string bytes(static_cast<std::size_t>(width * height), '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char v = 0xc8;  // sky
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
    setAccessibleName(QStringLiteral("字节图 bytes as a picture"));
    setFocusPolicy(Qt::TabFocus);  // so that a screen reader reaches its text
}

void BytePictureWidget::SetPicture(const QImage& picture, const QString& caption) {
    picture_ = picture;
    caption_ = caption;
    setAccessibleDescription(
        caption_ +
        QStringLiteral(": %1 × %2 像素 pixels").arg(picture_.width()).arg(picture_.height()));
    SetZoom(zoom_);
    update();
}

void BytePictureWidget::SetZoom(int zoom) {
    zoom_ = std::max(0, zoom);
    // Zoomed in, the widget grows to the picture's size, for a scroll area around it.
    setMinimumSize(zoom_ > 0 && !picture_.isNull()
                       ? QSize(picture_.width() * zoom_, HeightFor(picture_.height(), zoom_))
                       : minimumSizeHint());
    update();
}

QSize BytePictureWidget::sizeHint() const {
    return QSize(420, 360);
}

QSize BytePictureWidget::minimumSizeHint() const {
    return QSize(160, 140);
}

int BytePictureWidget::HeightFor(int lines, int scale) const {
    return CaptionRect().height() + 2 + lines * scale;
}

QRect BytePictureWidget::CaptionRect() const {
    return QRect(0, 0, width(), fontMetrics().height() + 4);
}

QRect BytePictureWidget::PictureRect() const {
    if (picture_.isNull()) {
        return {};
    }
    const QRect room(0, CaptionRect().bottom() + 3, width(), height() - CaptionRect().height() - 2);
    const double fit = std::min(static_cast<double>(room.width()) / picture_.width(),
                                static_cast<double>(room.height()) / picture_.height());
    const double scale = zoom_ > 0 ? zoom_ : fit >= 1 ? std::floor(fit) : fit;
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
