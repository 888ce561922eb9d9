// SPDX-License-Identifier: MIT
// 破解 Attack: the cipher broken with nothing but a ciphertext and what is known of its
// plaintext. The view makes a secret key (random seed and schedule, hidden), encrypts the
// demonstration text or a file with it and shows the ciphertext; 开始 Start searches the seeds
// on background threads, then shows the key found beside the secret, revealed only now, and
// the text decrypted with it. Beside the search, why the cipher falls, with the measured rate;
// on a page of their own (WeaknessPage), the weaknesses of the real tables to try. Two levels of
// what is known need no known text: a chosen plaintext the tables are read off, and only that
// the plaintext is Chinese (ChosenAttackView, in place of the search).
#pragma once

#include <QElapsedTimer>
#include <filesystem>
#include <memory>
#include <random>

#include "lab/attack_model.h"
#include "lab/lab_view.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace jiami {

class BackgroundRunner;
class ChosenAttackView;
class FileChooser;
class RunRow;

class AttackView : public LabView {
    Q_OBJECT

  public:
    // The block panel's file, which the session knows, is offered as a plaintext beside the
    // demonstration text and a file chosen here.
    explicit AttackView(LabSession& session, QWidget* parent = nullptr);

    const AttackModel& Model() const noexcept { return *model_; }
    bool Searching() const noexcept;

    // Encrypts `file` with a new secret; false, with the error reported to the session, when it
    // cannot be read, is not a regular file, is larger than 16 MiB or holds nothing to search.
    bool UseFile(const std::filesystem::path& file);

  protected:
    void Refresh() override;

  private:
    QWidget* CreateSearchPage();
    void PlaintextChosen(int source);
    // A new secret for the plaintext and what is known; false, reported with `source` (the
    // file's name) in front, when what is known holds nothing to search.
    bool NewSecret(const QString& source = {});
    void StartSearch();
    void ShowProgress(quint64 done, quint64 total);
    void ShowResult(KeySearchResult result, std::shared_ptr<const AttackCase> searched);
    void EnableSetup(bool enabled);
    void ShowCase();
    void ShowKeys();
    void ShowKeyValues();
    QString KnownText() const;
    void ShowWhy();

    std::mt19937_64 random_;
    std::unique_ptr<AttackModel> model_;
    std::string plaintext_;  // what the secret encrypts
    QElapsedTimer searchClock_;
    double rate_ = 0;  // seeds per second of the latest search, 0 before the first

    QComboBox* source_ = nullptr;
    FileChooser* file_ = nullptr;
    QComboBox* known_ = nullptr;
    QComboBox* scope_ = nullptr;
    QStackedWidget* attacks_ = nullptr;
    ChosenAttackView* chosen_ = nullptr;
    QPushButton* newSecret_ = nullptr;
    RunRow* run_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* range_ = nullptr;
    QPlainTextEdit* ciphertext_ = nullptr;
    QLabel* foundSeed_ = nullptr;
    QLabel* foundSchedule_ = nullptr;
    QLabel* secretSeed_ = nullptr;
    QLabel* secretSchedule_ = nullptr;
    QLabel* verdict_ = nullptr;
    QPlainTextEdit* decrypted_ = nullptr;
    QLabel* why_ = nullptr;
    BackgroundRunner* search_;
};

}  // namespace jiami
