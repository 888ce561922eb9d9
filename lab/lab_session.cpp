// SPDX-License-Identifier: MIT
#include "lab/lab_session.h"

#include <algorithm>

#include "analysis/bit_influence.h"

namespace jiami {

// Holds the block, index, direction and key, and keeps the trace and its grids in step with them.
// A setter that gets a new value calls Retrace, which rebuilds both, lights the selected bit's
// influence again and emits TraceChanged; an equal value does nothing. A new key takes the same
// path after its facts are read.
LabSession::LabSession(LabKey key, std::filesystem::path drive, QObject* parent)
    : QObject(parent),
      key_(std::move(key)),
      drive_(std::move(drive)),
      facts_(ReadKeyFacts(key_.Tables())) {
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
