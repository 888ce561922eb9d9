// SPDX-License-Identifier: MIT
// What the lab's views share: the block, its index, the direction, the file the block may come
// from, the key (the settings' or one tried for the session), the block's trace with a grid per
// state, the chosen bit and the step on show. Setting any of them updates what follows from it and
// signals what changed; the views subscribe and draw themselves from here.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "analysis/key_facts.h"
#include "analysis/trace.h"
#include "cipher/cipher.h"
#include "lab/lab_key.h"
#include "lab/state_grid.h"

namespace jiami {

class BlockListModel;

class LabSession : public QObject {
    Q_OBJECT

  public:
    // `drive` is the drive folder, whose xf.txt and yf.txt the lab offers first.
    LabSession(LabKey key, std::filesystem::path drive, QObject* parent = nullptr);

    const std::filesystem::path& Drive() const noexcept { return drive_; }

    // The input: a block, its index in a file and the direction it is traced in.
    const Block& CurrentBlock() const noexcept { return block_; }
    std::uint64_t Index() const noexcept { return index_; }
    TraceDirection Direction() const noexcept { return direction_; }
    void SetBlock(const Block& block);
    void SetIndex(std::uint64_t index);
    void SetDirection(TraceDirection direction);

    // The file the learner chose, whose block i is the block at index i. Each call below is one
    // learner action and one trace. OpenFile reads `file` (a regular file of at most 16 MiB) and
    // shows its block 0 at index 0 in `direction`; false when it cannot be read, the error kept
    // in FileError until another file. ShowFileBlock shows the file's block at `index`; past
    // the file's end only the index changes (FileBlockProblem says why).
    bool OpenFile(const std::filesystem::path& file, TraceDirection direction);
    void ShowFileBlock(std::uint64_t index);
    const std::filesystem::path& File() const noexcept { return file_; }
    const QString& FileError() const noexcept { return fileError_; }
    // The file's whole blocks, as a list for a view.
    BlockListModel* FileBlocks() const noexcept { return fileBlocks_; }
    // Why the file has no block at the index; empty when it has.
    QString FileBlockProblem() const;

    const LabKey& Key() const noexcept { return key_; }
    const KeyFacts& Facts() const noexcept { return facts_; }
    // Counts the changes of key: work started under one key belongs to it alone.
    int KeyVersion() const noexcept { return keyVersion_; }
    // Throws std::invalid_argument for a schedule digit outside 0..9.
    void UseSessionKey(const CipherKey& key);
    void UseSettingsKey();

    // The input's trace, and one grid per state with the chosen bit's dependencies lit.
    const BlockTrace& Trace() const noexcept { return trace_; }
    const std::vector<StateGrid>& Grids() const noexcept { return grids_; }
    int States() const noexcept { return static_cast<int>(grids_.size()); }

    // The bit the learner chose (state and bit), or -1 for none.
    int SelectedState() const noexcept { return selectedState_; }
    int SelectedBit() const noexcept { return selectedBit_; }
    void SelectBit(int state, int bit);
    void ClearSelection();

    // The state the step views show, 0 to States() - 1.
    int Step() const noexcept { return step_; }
    void SetStep(int step);

    // Hands an error to the window, which shows it in its one place.
    void ReportError(const QString& message) { emit ErrorRaised(message); }

  signals:
    void KeyChanged();        // followed by TraceChanged
    void TraceChanged();      // a new trace: the block, the index, the direction or the key
    void SelectionChanged();  // another bit chosen, or none; the grids' lights changed
    void StepChanged();
    void ErrorRaised(const QString& message);

  private:
    void Retrace();
    void LightSelection();
    void KeyReplaced();

    LabKey key_;
    std::filesystem::path drive_;
    KeyFacts facts_;
    int keyVersion_ = 0;
    Block block_{};
    std::uint64_t index_ = 0;
    TraceDirection direction_ = TraceDirection::Encrypt;
    std::filesystem::path file_;
    QString fileError_;  // why the chosen file could not be read, if it could not
    BlockListModel* fileBlocks_;
    BlockTrace trace_;
    std::vector<StateGrid> grids_;
    int selectedState_ = -1;
    int selectedBit_ = -1;
    int step_ = 0;
};

}  // namespace jiami
