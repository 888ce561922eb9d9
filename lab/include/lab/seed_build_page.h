// SPDX-License-Identifier: MIT
// How a seed builds the tables: the generator's draws and the 201 + 201 swaps stepped through,
// the identity turning into the key's P and S, and why bit 63 and value 255 never move. The seed
// is typed here (the built-in key's 0 at first); the settings' seed is never shown.
#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;

namespace jiami {

class SeedBuildPage : public QWidget {
    Q_OBJECT
  public:
    explicit SeedBuildPage(QWidget* parent = nullptr);

  private:
    void Show();

    QSpinBox* seed_;
    QSlider* step_;
    QLabel* swap_;
    QLabel* tables_;
};

}  // namespace jiami
