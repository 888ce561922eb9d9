// SPDX-License-Identifier: MIT
// The block the lab traces, chosen by the learner: typed as hex or GBK text, or a file's block
// at an index, with the index and the direction, and the round count that follows. The panel
// hands each action to the session as one call and shows what the session holds.
#pragma once

#include <QGroupBox>
#include <cstdint>
#include <filesystem>

#include "analysis/trace.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;

namespace jiami {

class BlockIndexBox;
class FileChooser;
class LabSession;

class BlockPanel : public QGroupBox {
    Q_OBJECT

  public:
    enum Source { HexSource, TextSource, FileSource };

    explicit BlockPanel(LabSession& session, QWidget* parent = nullptr);

    // What a learner would do: type a block in hex or as text, choose an index, a direction or
    // a file.
    void TypeBlock(Source source, const QString& text);
    void ChooseIndex(std::uint64_t index);
    void ChooseDirection(TraceDirection direction);
    void ChooseFile(const std::filesystem::path& file);
    // Asks for a file with the file dialog.
    void BrowseFile();

  private:
    void SourceChanged();
    void BlockTyped();
    void IndexChosen(std::uint64_t index);
    void ShowSession();

    LabSession& session_;
    QComboBox* source_;
    QLineEdit* input_;
    QLabel* inputError_;
    QWidget* filePanel_;
    FileChooser* file_;
    QListView* blockList_;
    BlockIndexBox* index_;
    QLabel* rounds_;
    QComboBox* direction_;
};

}  // namespace jiami
