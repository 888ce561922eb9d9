// SPDX-License-Identifier: MIT
// Bytes as a picture, one grey pixel per byte (or per few bytes, as a picture file keeps its
// pixels), a chosen number of pixels to a line; and the lab's own example picture, drawn here:
// large flat areas, as in a simple drawing.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstddef>
#include <string>

namespace jiami {

// How bytes are read as pixels: a header skipped, the bytes of one pixel (their mean is its
// grey), the lines from the bottom up (as a BMP file keeps them).
struct PictureLayout {
    int width = 1;  // pixels to a line
    std::size_t headerBytes = 0;
    int bytesPerPixel = 1;
    bool bottomUp = false;
};

// The bytes as a picture; the last line is filled with black where the bytes end.
QImage BytePicture(const std::string& bytes, const PictureLayout& layout);
QImage BytePicture(const std::string& bytes, int width);

// A 128 x 96 picture of a house under the sun, 12288 bytes (whole blocks), its width 128.
inline constexpr int ExamplePictureWidth = 128;
inline constexpr int ExamplePictureHeight = 96;
std::string ExamplePictureBytes();

class BytePictureWidget : public QWidget {
    Q_OBJECT

  public:
    explicit BytePictureWidget(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture, const QString& caption);
    // Screen pixels per picture pixel; 0 fits the picture into the widget.
    void SetZoom(int zoom);
    const QImage& Picture() const noexcept { return picture_; }
    // Where the picture is drawn: whole pixels per byte while it fits, so that equal blocks look
    // equal; shrunk to fit otherwise.
    QRect PictureRect() const;
    // The least height that fits a picture of `lines` lines at `scale` screen pixels to a line,
    // with the caption above it.
    int HeightFor(int lines, int scale) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect CaptionRect() const;

    QImage picture_;
    QString caption_;
    int zoom_ = 0;
};

}  // namespace jiami
