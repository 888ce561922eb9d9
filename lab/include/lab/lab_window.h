// SPDX-License-Identifier: MIT
// jiami-lab's window: the block and the key on the left, and the views of the cipher at work
// in tabs: the rounds (with each bit's dependencies), one column's network, the permutation's
// wires, the avalanche (one block, and measured over many), and the patterns a ciphertext
// keeps.
#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/avalanche.h"
#include "analysis/block_patterns.h"
#include "analysis/key_facts.h"
#include "analysis/trace.h"
#include "lab/lab_key.h"
#include "lab/state_grid.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QHBoxLayout;
class QBoxLayout;
class QFormLayout;

namespace jiami {

class AggregateRunner;
class BitGridWidget;
class BytePictureWidget;
class ChartWidget;
class HeatMapWidget;
class NetworkWidget;
class WireWidget;

class LabWindow : public QMainWindow {
    Q_OBJECT

  public:
    // `drive` is the folder whose xf.txt and yf.txt the block source offers first.
    LabWindow(LabKey key, std::filesystem::path drive, QWidget* parent = nullptr);
    ~LabWindow() override;

    // What the views show, for tests and for the copy of the trace.
    const BlockTrace& Trace() const noexcept { return trace_; }
    const std::vector<StateGrid>& StepGrids() const noexcept { return grids_; }
    const BlockAvalanche* Avalanche() const noexcept {
        return flipBit_ >= 0 ? &avalanche_ : nullptr;
    }
    const LabKey& Key() const noexcept { return key_; }
    int CurrentStep() const noexcept { return step_; }
    const AggregateRunner& Aggregate() const noexcept { return *runner_; }

    // Errors go to a message box unless `display` takes them (tests record them). The settings'
    // error, when there is one, is shown just after the window is first shown.
    void SetErrorDisplay(std::function<void(const QString&)> display);

    // Shows the bytes of `file` and their encryption in the patterns view; false, with an error
    // box, when the file cannot be read or is larger than 16 MiB.
    bool ShowPatternsOf(const std::filesystem::path& file);

    // Saves the current view as a PNG file; false, with an error box, when it cannot.
    bool ExportCurrentView(const QString& file);

  private slots:
    void BlockInputChanged();
    void SourceChanged();
    void ChooseFile(const std::filesystem::path& file);
    void BrowseFile();
    void FileBlockChosen(int row);
    void UseSessionKey();
    void UseSettingsKey();
    void SelectBit(int state, int bit);
    void ShowStep(int step);
    void FlipBit(int bit);
    void StartAggregate();
    void AggregateProgress(quint64 done, quint64 total);
    void AggregateFinished();
    void RefreshNetwork();
    void RefreshPermutation();
    void RefreshPatterns();
    void DrawPatterns();
    void ShowExamplePicture();
    void BrowsePatternFile();
    void ExportView();
    void CopyTrace();

  private:
    struct PatternResult {
        std::string cipher;
        BlockPatterns plain;
        BlockPatterns encrypted;
    };
    static PatternResult ComputePatterns(const KeyTables& key, const std::string& bytes);
    void ShowPatterns(PatternResult result);

    enum View { RoundsView, NetworkView, PermutationView, AvalancheView, PatternsView, ViewCount };
    void BuildView(int view);
    QWidget* CreateBlockPanel();
    void CreateSessionKeyFields(QFormLayout* form);
    QWidget* CreateRoundsPage();
    QWidget* CreateNetworkPage();
    QWidget* CreatePermutationPage();
    QWidget* CreateAvalanchePage();
    QWidget* CreatePatternsPage();
    void CreateMenu();

    void Retrace();
    void RefreshRounds();
    void RefreshAvalanche();
    void RebuildStrip(QBoxLayout* layout, std::vector<BitGridWidget*>& grids, int count,
                      const QString& prefix, bool difference);
    void KeyChanged();
    void ShowError(const QString& message);

    LabKey key_;
    std::function<void(const QString&)> errorDisplay_;
    std::filesystem::path drive_;
    KeyFacts facts_;

    // The block and what the analysis made of it.
    Block block_{};
    BlockTrace trace_;
    std::vector<StateGrid> grids_;
    int step_ = 0;
    int selectedState_ = -1;
    int selectedBit_ = -1;
    int flipBit_ = -1;
    bool ready_ = false;          // the window is built: the views may be traced
    int keyVersion_ = 0;          // counts the changes of key
    int measuredKeyVersion_ = 0;  // the key's version when the last measurement started
    TraceDirection measuredDirection_ = TraceDirection::Encrypt;
    BlockAvalanche avalanche_;
    std::string fileBytes_;  // the whole blocks of the file the block comes from
    QString fileError_;      // why the chosen file could not be read, if it could not
    std::string patternBytes_;
    std::string patternCipher_;  // patternBytes_ encrypted
    int patternGeneration_ = 0;  // counts the requests; a late result of an older one is dropped
    std::vector<std::thread> patternWorkers_;

    // The block panel.
    QComboBox* source_ = nullptr;
    QLineEdit* blockInput_ = nullptr;
    QLabel* inputError_ = nullptr;
    QWidget* filePanel_ = nullptr;
    QLineEdit* filePath_ = nullptr;
    QListWidget* blockList_ = nullptr;
    QSpinBox* index_ = nullptr;
    QLabel* rounds_ = nullptr;
    QComboBox* direction_ = nullptr;
    QLabel* keyLabel_ = nullptr;
    QLineEdit* seedEdit_ = nullptr;
    QLineEdit* scheduleEdit_ = nullptr;
    QLabel* keyError_ = nullptr;

    QTabWidget* views_ = nullptr;
    std::array<bool, ViewCount> built_{};
    // Rounds.
    QSlider* stepSlider_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* stepLabel_ = nullptr;
    BitGridWidget* stepGrid_ = nullptr;
    QLabel* stepInfo_ = nullptr;
    QBoxLayout* strip_ = nullptr;
    std::vector<BitGridWidget*> stripGrids_;
    // Network.
    QSpinBox* column_ = nullptr;
    QComboBox* substitution_ = nullptr;
    NetworkWidget* network_ = nullptr;
    QLabel* networkInfo_ = nullptr;
    // Permutation.
    QSpinBox* wireBit_ = nullptr;
    WireWidget* wires_ = nullptr;
    QLabel* wireInfo_ = nullptr;
    // Avalanche.
    BitGridWidget* flipGrid_ = nullptr;
    QLabel* flipInfo_ = nullptr;
    ChartWidget* differenceChart_ = nullptr;
    QBoxLayout* differenceStrip_ = nullptr;
    std::vector<BitGridWidget*> differenceGrids_;
    QSpinBox* samples_ = nullptr;
    QSpinBox* sacRounds_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* aggregateInfo_ = nullptr;
    ChartWidget* meanChart_ = nullptr;
    HeatMapWidget* heatMap_ = nullptr;
    AggregateRunner* runner_ = nullptr;
    // Patterns.
    QLineEdit* patternFile_ = nullptr;
    QSpinBox* pictureWidth_ = nullptr;
    BytePictureWidget* plainPicture_ = nullptr;
    BytePictureWidget* cipherPicture_ = nullptr;
    QLabel* patternInfo_ = nullptr;
};

}  // namespace jiami
