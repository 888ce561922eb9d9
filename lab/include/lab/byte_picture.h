// SPDX-License-Identifier: MIT
// Bytes as a picture, one grey pixel per byte, a chosen number of bytes to a line; and the
// lab's own example picture, drawn here: large flat areas, as in a simple drawing.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>

namespace jiami {

// Width pixels to a line; the last line is filled with black where the bytes end.
QImage BytePicture(const std::string& bytes, int width);

// A 128 x 96 picture of a house under the sun, 12288 bytes (whole blocks), its width 128.
inline constexpr int ExamplePictureWidth = 128;
std::string ExamplePictureBytes();

class BytePictureWidget : public QWidget {
    Q_OBJECT

  public:
    explicit BytePictureWidget(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture, const QString& caption);
    const QImage& Picture() const noexcept { return picture_; }
    // Where the picture is drawn: whole pixels per byte while it fits, so that equal blocks look
    // equal; shrunk to fit otherwise.
    QRect PictureRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect CaptionRect() const;

    QImage picture_;
    QString caption_;
};

}  // namespace jiami
