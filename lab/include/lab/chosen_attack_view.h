// SPDX-License-Identifier: MIT
// Two attacks on a secret key of the view's own that search no known plaintext: the tables read
// off chosen plaintext (S from a class of one round, P from one of two, then every digit), and
// the search that knows only that the plaintext is Chinese text.
#pragma once

#include <random>

#include "cipher/cipher.h"
#include "lab/lab_view.h"

class QLabel;
class QPushButton;

namespace jiami {

class ChosenAttackView : public LabView {
    Q_OBJECT
  public:
    // Which of the two attacks the view offers.
    enum class Attacks { Both, Tables, Text };

    explicit ChosenAttackView(LabSession& session, QWidget* parent = nullptr);

    // Shows only the controls and results of `attacks`.
    void Offer(Attacks attacks);

    // The secret both attacks run on, its seed at `position` of the generator's order (the text
    // search covers the aligned 2^20 positions around it).
    void SetSecret(const CipherKey& key, std::uint64_t position);

  protected:
    void Refresh() override;

  private:
    void NewSecret();
    void ReadTables();
    void SearchText();

    std::mt19937_64 random_{std::random_device{}()};
    CipherKey secret_;
    std::uint64_t position_ = 0;
    QPushButton* newSecret_;
    QPushButton* readTables_;
    QPushButton* searchText_;
    QLabel* chosen_;
    QLabel* tables_;
    QLabel* text_;
};

}  // namespace jiami
