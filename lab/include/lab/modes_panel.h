// SPDX-License-Identifier: MIT
// Beneath 模式 Patterns' pictures: the same bytes encrypted three ways, side by side with their
// repeated-block counts: jiami's position-dependent rounds, one fixed round count for every
// block, and a chained mode (each block XORed with the previous ciphertext block). The fixed
// and chained modes are drawn here only, labelled so; 加密 and jiami-cli encrypt never use
// them. Bytes of 1 MiB or more are encrypted and counted in the background.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "analysis/cipher_modes.h"
#include "lab/byte_picture.h"

class QLabel;
class QSpinBox;

namespace jiami {

class BackgroundRunner;

class ModesPanel : public QWidget {
    Q_OBJECT

  public:
    explicit ModesPanel(QWidget* parent = nullptr);

    void SetBytes(std::shared_ptr<const KeyTables> key, const std::string& bytes);
    // How the pictures read the bytes (width, header, bytes per pixel, lines), and their zoom
    // (0 fits them), as the pictures above them have it.
    void SetLayout(const PictureLayout& layout);
    void SetZoom(int zoom);

    // Position, fixed and chained, in that order, once computed.
    static constexpr std::array<CipherMode, 3> Modes = {CipherMode::Position, CipherMode::Fixed,
                                                        CipherMode::Chained};
    const ModePatterns& Patterns(std::size_t mode) const { return patterns_.at(mode); }
    const std::string& Cipher(std::size_t mode) const { return cipher_.at(mode); }
    bool Computing() const noexcept;

  signals:
    // The background work failed; its message, for the window's one error display.
    void Failed(const QString& message);

  private:
    struct Result {
        std::array<std::string, 3> cipher;
        std::array<ModePatterns, 3> patterns;
    };
    static Result Compute(const std::shared_ptr<const KeyTables>& key, const std::string& bytes,
                          int fixedRounds);
    void Recompute();
    void ShowResult(Result result);
    void DrawPictures();

    std::shared_ptr<const KeyTables> key_;
    std::string bytes_;
    PictureLayout layout_{.width = ExamplePictureWidth};
    std::array<std::string, 3> cipher_;
    std::array<ModePatterns, 3> patterns_;
    QSpinBox* fixedRounds_;
    std::array<BytePictureWidget*, 3> pictures_{};
    QLabel* info_;
    BackgroundRunner* runner_;
};

}  // namespace jiami
