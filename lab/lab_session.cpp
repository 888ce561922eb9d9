// SPDX-License-Identifier: MIT
#include "lab/lab_session.h"

#include <algorithm>

#include "analysis/bit_influence.h"
#include "lab/block_list_model.h"
#include "lab/lab_widgets.h"

namespace jiami {

LabSession::LabSession(LabKey key, std::filesystem::path drive, QObject* parent)
    : QObject(parent),
      key_(std::move(key)),
      drive_(std::move(drive)),
      facts_(ReadKeyFacts(key_.Tables())),
      fileBlocks_(new BlockListModel(this)) {
    block_.fill(0x78);  // the sample file's "xxxxxxxx"
    Retrace();
}

void LabSession::SetBlock(const Block& block) {
    if (block != block_) {
        block_ = block;
        Retrace();
    }
}

void LabSession::SetIndex(std::uint64_t index) {
    if (index != index_) {
        index_ = index;
        Retrace();
    }
}

void LabSession::SetDirection(TraceDirection direction) {
    if (direction != direction_) {
        direction_ = direction;
        Retrace();
    }
}

bool LabSession::OpenFile(const std::filesystem::path& file, TraceDirection direction) {
    file_ = file;
    std::optional<std::string> bytes = ReadLabFile(file, fileError_);
    // A file that cannot be read leaves no blocks behind.
    fileBlocks_->SetBytes(bytes ? std::move(*bytes) : std::string());
    index_ = 0;
    direction_ = direction;
    if (const std::optional<Block> first = fileBlocks_->BlockAt(0)) {
        block_ = *first;
    }
    Retrace();
    return bytes.has_value();
}

void LabSession::ShowFileBlock(std::uint64_t index) {
    const std::optional<Block> block = fileBlocks_->BlockAt(index);
    if (index == index_ && (!block || *block == block_)) {
        return;
    }
    index_ = index;
    if (block) {
        block_ = *block;
    }
    Retrace();
}

QString LabSession::FileBlockProblem() const {
    if (index_ < fileBlocks_->Blocks()) {
        return {};
    }
    if (!fileError_.isEmpty()) {
        return fileError_;
    }
    return fileBlocks_->Blocks() == 0
               ? QStringLiteral("文件没有完整的分组 (the file holds no whole block)")
               : QStringLiteral("文件只有 %1 块 (the file has %1 blocks)")
                     .arg(fileBlocks_->Blocks());
}

void LabSession::UseSessionKey(const CipherKey& key) {
    key_.UseSessionKey(key);
    KeyReplaced();
}

void LabSession::UseSettingsKey() {
    key_.UseSettingsKey();
    KeyReplaced();
}

void LabSession::KeyReplaced() {
    facts_ = ReadKeyFacts(key_.Tables());
    ++keyVersion_;
    // KeyChanged goes out while trace_ still belongs to the previous key; what depends on the
    // trace follows with TraceChanged.
    emit KeyChanged();
    Retrace();
}

void LabSession::Retrace() {
    trace_ = TraceBlock(key_.Tables(), block_, index_, direction_);
    grids_ = TraceGrids(trace_);
    // Another round count may leave the chosen state out; the step stays within the trace.
    if (selectedState_ >= States()) {
        selectedState_ = selectedBit_ = -1;
    }
    // The grids were just rebuilt, so the marks of a selection that is still valid have to be set
    // again.
    LightSelection();
    step_ = std::clamp(step_, 0, States() - 1);
    emit TraceChanged();
}

void LabSession::LightSelection() {
    for (StateGrid& grid : grids_) {
        // Old marks go first, so that with no selection the grids are left unlit.
        grid.lit = grid.chosen = 0;
    }
    if (selectedState_ < 0) {
        return;
    }
    const auto influence =
        TraceBitInfluence(key_.Tables(), index_, direction_, selectedState_, selectedBit_);
    for (std::size_t s = 0; s < grids_.size(); ++s) {
        grids_[s].lit = influence[s];
    }
    grids_[static_cast<std::size_t>(selectedState_)].chosen = std::uint64_t{1} << selectedBit_;
}

void LabSession::SelectBit(int state, int bit) {
    // Besides guarding the grid's index, this keeps the shift in LightSelection below 64, beyond
    // which it is undefined.
    if (state < 0 || state >= States() || bit < 0 || bit >= 64) {
        return;
    }
    selectedState_ = state;
    selectedBit_ = bit;
    LightSelection();
    emit SelectionChanged();
}

void LabSession::ClearSelection() {
    selectedState_ = selectedBit_ = -1;
    LightSelection();
    emit SelectionChanged();
}

void LabSession::SetStep(int step) {
    step = std::clamp(step, 0, States() - 1);
    if (step != step_) {
        step_ = step;
        emit StepChanged();
    }
}

}  // namespace jiami
