// SPDX-License-Identifier: MIT
// The window's multi-line text area: a plain-text editor whose lines may be as long as the text
// buffer holds (TextBuffer::Capacity bytes in one line), or as many (TextBuffer::Capacity / 2
// empty lines), without freezing the window.
//
// The editor lays out and re-lays out each of its document's blocks as a whole, and breaking a
// block of n characters without a break opportunity into lines costs about n squared. So a
// line longer than LongestBlock characters is held in several blocks: each block but the last
// ends in a *continuation*, a block separator that is no line break of the text. The
// continuations are invisible to the text: Text() leaves them out, copying leaves them out, and
// Backspace or Delete next to one acts on the character beyond it. A continuation that an edit
// removes is gone for good, and with it the undo history, which could only bring it back as a
// line break.
//
// Each block costs the editor some hundred bytes and microseconds however short it is, so
// short lines share a block, up to LongestBlock characters: within a block, lines are joined by
// U+2028, the line separator, which the editor shows as a line break as it shows a paragraph's
// end. Text() reports it as a paragraph's end (U+2029), as it reports a Shift+Enter. A triple
// click selects the clicked line, not the whole block, and the vertical scroll bar counts the
// lines of blocks not yet laid out (the editor would count each as one line).
#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPoint>
#include <QString>
#include <QTextCursor>
#include <vector>

class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QResizeEvent;

namespace jiami {

class TMemo : public QPlainTextEdit {
    Q_OBJECT

  public:
    // The most characters that one block holds, of one long line or of short lines together.
    static constexpr qsizetype LongestBlock = 1024;

    explicit TMemo(QWidget* parent = nullptr);

    // Replaces the text, '\n' between lines, and forgets that it was modified. The undo
    // history is cleared.
    void SetText(const QString& text);

    // The text as the user sees it: the document's raw text without the continuations, with
    // U+2029 at every line break (between blocks, between the lines that share one, and for
    // Shift+Enter).
    QString Text() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    qsizetype BlockLength() const;
    qsizetype DigitsPerLine() const;
    void EstimateLineCounts();
    bool IsContinuation(int separator) const;
    void KeepContinuations(int from);
    QString WithoutContinuations(const QString& raw, int from) const;

    // Each selects one continuation. The document moves them with every edit; an edit that
    // removes the separator leaves the cursor without a selection.
    std::vector<QTextCursor> continuations_;
    int estimatedWidth_ = -1;
    QElapsedTimer tripleClick_;  // since the last double click
    QPoint tripleClickPoint_;    // the viewport's width when the line counts were estimated
};

}  // namespace jiami
