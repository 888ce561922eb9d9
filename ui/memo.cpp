// SPDX-License-Identifier: MIT
#include "ui/memo.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QChar>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStringView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>

namespace jiami {

namespace {

// Where the block that starts at `start` of a line longer than `length` ends: after the last
// space or tab of its last quarter, where the line would likely wrap anyway, otherwise after
// `length` characters, never between the halves of a surrogate pair.
qsizetype BlockEnd(QStringView text, qsizetype start, qsizetype length) {
    const qsizetype end = start + length;
    for (qsizetype i = end - 1; i >= end - length / 4; --i) {
        if (text[i] == u' ' || text[i] == u'\t') {
            return i + 1;
        }
    }
    if (text[end - 1].isHighSurrogate() && text[end].isLowSurrogate()) {
        return end - 1;
    }
    return end;
}

// Joins the lines of `text` ('\n' between them) in blocks of at most `length` characters, each
// as many whole lines as fit, by turning every '\n' but those between blocks into U+2028.
// False, and `text` half done, if a line is longer than `length`.
bool JoinShortLines(QString& text, qsizetype length) {
    char16_t* const data = reinterpret_cast<char16_t*>(text.data());
    const qsizetype size = text.size();
    qsizetype blockStart = 0;
    qsizetype lineStart = 0;
    qsizetype lastSeparator = -1;
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && data[i] != u'\n') {
            continue;
        }
        if (i - lineStart > length) {
            return false;
        }
        if (i - blockStart > length) {
            // The line ending here does not fit the block: it starts the next.
            data[lastSeparator] = u'\n';
            blockStart = lastSeparator + 1;
        }
        if (i < size) {
            data[i] = QChar::LineSeparator;
            lastSeparator = i;
            lineStart = i + 1;
        }
    }
    return true;
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChange, this, &TMemo::KeepContinuations);
}

void TMemo::SetText(const QString& text) {
    continuations_.clear();
    const qsizetype length = BlockLength();

    // The text with a '\n' between blocks and a U+2028 between the lines that share a block, and
    // where the continuations are. Without long lines, the line breaks are changed in place.
    QString shown = text;
    if (JoinShortLines(shown, length)) {
        setPlainText(shown);
        document()->setModified(false);
        EstimateLineCounts();
        return;
    }
    shown.clear();
    shown.reserve(text.size() + text.size() / length + 1);
    std::vector<qsizetype> separators;
    qsizetype blockStart = 0;  // where the block being filled starts in `shown`
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) {
            end = text.size();
        }
        if (start > 0) {
            // The line break before this line: the line joins the block being filled if it fits
            // there whole (a long line starts a block of its own).
            if (shown.size() - blockStart + 1 + (end - start) <= length) {
                shown += QChar::LineSeparator;
            } else {
                shown += u'\n';
                blockStart = shown.size();
            }
        }
        while (end - start > length) {
            const qsizetype blockEnd = BlockEnd(text, start, length);
            shown += QStringView(text).sliced(start, blockEnd - start);
            separators.push_back(shown.size());
            shown += u'\n';
            blockStart = shown.size();
            start = blockEnd;
        }
        shown += QStringView(text).sliced(start, end - start);
        start = end + 1;
    }

    setPlainText(shown);
    // Each '\n' of the plain text is one block separator at the same position. Inside an edit
    // block a cursor that moves does not lay out its block to find its x position.
    QTextCursor editBlock(document());
    editBlock.beginEditBlock();
    continuations_.reserve(separators.size());
    for (const qsizetype separator : separators) {
        QTextCursor cursor(document());
        cursor.setKeepPositionOnInsert(true);  // text typed right after the separator
        cursor.setPosition(static_cast<int>(separator));
        cursor.setPosition(static_cast<int>(separator) + 1, QTextCursor::KeepAnchor);
        continuations_.push_back(cursor);
    }
    editBlock.endEditBlock();
    document()->setModified(false);
    EstimateLineCounts();
}

QString TMemo::Text() const {
    QString text = WithoutContinuations(document()->toRawText(), 0);
    text.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    return text;
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    // Next to a continuation, Backspace and Delete remove the character beyond it, which the
    // user sees there, rather than the separator, which the user does not see.
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() && event->modifiers() == Qt::NoModifier) {
        const int position = cursor.position();
        QTextCursor edit(document());
        if (event->key() == Qt::Key_Backspace && IsContinuation(position - 1) &&
            !document()->findBlock(position - 1).text().isEmpty()) {
            edit.setPosition(position - 1);
            edit.deletePreviousChar();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Delete && IsContinuation(position) &&
            !cursor.block().next().text().isEmpty()) {
            edit.setPosition(position + 1);
            edit.deleteChar();
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

QMimeData* TMemo::createMimeDataFromSelection() const {
    if (continuations_.empty()) {
        return QPlainTextEdit::createMimeDataFromSelection();
    }
    const QTextCursor cursor = textCursor();
    const int from = cursor.selectionStart();
    QString text =
        WithoutContinuations(document()->toRawText().mid(from, cursor.selectionEnd() - from), from);
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    auto* mime = new QMimeData;
    mime->setText(text);
    return mime;
}

qsizetype TMemo::BlockLength() const {
    // A whole number of lines of digits, so that a long line of letters or digits (in a face
    // whose Latin is of one width) wraps across its blocks as it would in one block.
    const qsizetype perLine = DigitsPerLine();
    if (perLine <= 0 || perLine >= LongestBlock) {
        return LongestBlock;
    }
    return LongestBlock / perLine * perLine;
}

qsizetype TMemo::DigitsPerLine() const {
    // The editor wraps at the width of its viewport, known once it is shown.
    const qreal width = viewport()->width() - 2 * document()->documentMargin();
    if (!isVisible() || width <= 0 || lineWrapMode() == NoWrap) {
        return 0;
    }
    QTextLayout digits(QString(LongestBlock, u'0'), document()->defaultFont());
    digits.setTextOption(document()->defaultTextOption());
    digits.beginLayout();
    QTextLine line = digits.createLine();
    line.setLineWidth(width);
    digits.endLayout();
    return line.textLength();
}

void TMemo::EstimateLineCounts() {
    // The editor lays out only the blocks it shows and counts every other block as one line,
    // and its vertical scroll bar counts lines: a block of many short lines counted as one
    // would make the bar's range a small part of the text's. So a block not laid out counts
    // its lines, each as many screen lines as it would take in digits. Laying a block out
    // replaces the estimate by the true count.
    estimatedWidth_ = viewport()->width();
    const qsizetype perLine = DigitsPerLine();
    bool changed = false;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (!block.isVisible() || block.layout()->lineCount() > 0) {
            continue;
        }
        const QString text = block.text();
        int lines = 0;
        qsizetype start = 0;
        while (true) {
            const qsizetype separator = text.indexOf(QChar::LineSeparator, start);
            const qsizetype length = (separator < 0 ? text.size() : separator) - start;
            lines += perLine > 0 && length > perLine
                         ? static_cast<int>((length + perLine - 1) / perLine)
                         : 1;
            if (separator < 0) {
                break;
            }
            start = separator + 1;
        }
        if (block.lineCount() != lines) {
            block.setLineCount(lines);
            changed = true;
        }
    }
    if (changed) {
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        emit layout->documentSizeChanged(layout->documentSize());
    }
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    tripleClick_.start();
    tripleClickPoint_ = event->position().toPoint();
}

void TMemo::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const bool triple =
        event->button() == Qt::LeftButton && tripleClick_.isValid() &&
        tripleClick_.elapsed() < QApplication::doubleClickInterval() &&
        (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance();
    if (!triple) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    tripleClick_.invalidate();
    // The editor selects the clicked block and its line break, and shows the selection's end;
    // a block holds many lines, so the selection shrinks to the clicked line and its line
    // break, and the view stays where it was.
    const int clicked = cursorForPosition(point).position();
    const int scrolled = verticalScrollBar()->value();
    QPlainTextEdit::mousePressEvent(event);
    const QTextBlock block = document()->findBlock(clicked);
    const QString text = block.text();
    const qsizetype at = clicked - block.position();
    const qsizetype before = at == 0 ? -1 : text.lastIndexOf(QChar::LineSeparator, at - 1);
    const qsizetype after = text.indexOf(QChar::LineSeparator, at);
    if (before < 0 && after < 0) {
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(block.position() + static_cast<int>(before + 1));
    if (after >= 0) {
        cursor.setPosition(block.position() + static_cast<int>(after + 1), QTextCursor::KeepAnchor);
    } else if (block.next().isValid()) {
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else {
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
    verticalScrollBar()->setValue(scrolled);
}

void TMemo::resizeEvent(QResizeEvent* event) {
    // A new width lays the document out anew, every block counted as one line again, which
    // moves the view to another line: the line shown at the top stays there.
    const int top = cursorForPosition(QPoint(0, fontMetrics().lineSpacing() / 2)).position();
    QPlainTextEdit::resizeEvent(event);
    if (viewport()->width() == estimatedWidth_) {
        return;
    }
    EstimateLineCounts();
    const QTextBlock block = document()->findBlock(top);
    document()->documentLayout()->blockBoundingRect(block);  // lays the block out
    const QTextLine line = block.layout()->lineForTextPosition(top - block.position());
    verticalScrollBar()->setValue(block.firstLineNumber() +
                                  (line.isValid() ? line.lineNumber() : 0));
}

bool TMemo::IsContinuation(int separator) const {
    const auto found = std::lower_bound(
        continuations_.begin(), continuations_.end(), separator + 1,
        [](const QTextCursor& cursor, int end) { return cursor.position() < end; });
    return found != continuations_.end() && found->position() == separator + 1;
}

void TMemo::KeepContinuations(int from) {
    // A cursor whose selection still ends just after a block separator holds its continuation
    // (an insertion right before the separator may have widened the selection: narrow it).
    // One that lost its selection lost its separator; the undo history could only bring that
    // back as a line break, so it goes too. Cursors that end before the change kept theirs.
    const QTextDocument* doc = document();
    const auto changed = std::lower_bound(
        continuations_.begin(), continuations_.end(), from,
        [](const QTextCursor& cursor, int position) { return cursor.position() < position; });
    const auto lost = std::remove_if(changed, continuations_.end(), [doc](QTextCursor& cursor) {
        const int end = cursor.position();
        if (!cursor.hasSelection() || doc->characterAt(end - 1) != QChar::ParagraphSeparator) {
            return true;
        }
        if (cursor.anchor() != end - 1) {
            cursor.setPosition(end - 1);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
        }
        return false;
    });
    if (lost != continuations_.end()) {
        continuations_.erase(lost, continuations_.end());
        document()->clearUndoRedoStacks();
    }
}

QString TMemo::WithoutContinuations(const QString& raw, int from) const {
    if (continuations_.empty()) {
        return raw;
    }
    // raw[i] is the character at position from + i.
    QString text;
    text.reserve(raw.size());
    qsizetype start = 0;
    for (const QTextCursor& cursor : continuations_) {
        const qsizetype at = cursor.position() - 1 - from;
        if (at < start || at >= raw.size()) {
            continue;
        }
        text += QStringView(raw).sliced(start, at - start);
        start = at + 1;
    }
    text += QStringView(raw).sliced(start);
    return text;
}

}  // namespace jiami
