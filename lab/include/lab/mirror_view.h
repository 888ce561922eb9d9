// SPDX-License-Identifier: MIT
// 镜像 Mirror: the block's encryption with the decryption of its ciphertext drawn beneath it,
// right to left, so that each inverse step sits under the step it undoes and the states in one
// column are equal. With the direction set to decrypt, the block is the ciphertext and its
// plaintext is encrypted above.
#pragma once

#include "analysis/mirrored_trace.h"
#include "lab/lab_view.h"

class QLabel;

namespace jiami {

class GridStrip;

class MirrorView : public LabView {
    Q_OBJECT

  public:
    explicit MirrorView(LabSession& session, QWidget* parent = nullptr);

    const MirroredTrace& Mirror() const noexcept { return mirror_; }

  protected:
    void Refresh() override;

  private:
    MirroredTrace mirror_;
    GridStrip* encryption_;
    GridStrip* decryption_;
    QLabel* steps_;
};

}  // namespace jiami
