#include "ui/form1.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

#include "commands/commands.h"
#include "commands/drive_lock.h"
#include "ui/error_display.h"
#include "ui/file_dialog.h"
#include "ui/memo_text.h"

namespace jiami {

namespace {

// The layout is in pixels at this resolution; everything scales with the screen's.
constexpr double LayoutDotsPerInch = 120.0;

// The client area at LayoutDotsPerInch; the outer window with frame and title bar is 680 x 467.
constexpr QRect FormGeometry(192, 107, 672, 435);
constexpr int StatusBarHeight = 19;

const QColor MoneyGreen(192, 220, 192);
const QColor MemoBackground(0, 0, 255);
const QColor MemoText(255, 255, 0);

// SimSun is a fixed-pitch CJK face; where it is missing, fixed-pitch CJK faces that Linux has,
// so that the spaces of the poem's title line line up. The first family installed is looked up
// once: naming missing families would make Qt search its fallbacks for every font it loads.
QStringList SongFamilies() {
    static const QStringList families = [] {
        const QStringList candidates = {QStringLiteral("SimSun"), QStringLiteral("宋体"),
                                        QStringLiteral("WenQuanYi Micro Hei Mono"),
                                        QStringLiteral("Noto Sans Mono CJK SC")};
        for (const QString& family : candidates) {
            if (QFontDatabase::hasFamily(family)) {
                return QStringList{family};
            }
        }
        return candidates;
    }();
    return families;
}

QFont SongFont(int pixelSize) {
    QFont font;
    font.setFamilies(SongFamilies());
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

TForm1::TForm1(ErrorDisplay& errorDisplay, FileDialog& openDialog, QWidget* parent)
    : QWidget(parent), errorDisplay_(&errorDisplay), OpenDialog1(&openDialog) {
    setWindowTitle(QStringLiteral("Form1"));
    setGeometry(Scaled(FormGeometry.x()), Scaled(FormGeometry.y()), Scaled(FormGeometry.width()),
                Scaled(FormGeometry.height()));
    QPalette formPalette = palette();
    formPalette.setColor(QPalette::Window, MoneyGreen);
    setPalette(formPalette);
    setAutoFillBackground(true);
    QFont formFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    formFont.setPixelSize(Scaled(14));
    setFont(formFont);

    exit = CreateButton("退出", QRect(571, 354, 74, 31), 17);
    CreateMemo();
    CreateStatusBar();
    open = CreateButton("打开", QRect(571, 49, 60, 31), 17);
    jiami = CreateButton("加密", QRect(571, 98, 60, 31), 17);
    jiemi = CreateButton("解密", QRect(568, 152, 60, 31), 18);
    SetTabOrder();

    connect(open, &QPushButton::clicked, this, &TForm1::openClick);
    connect(exit, &QPushButton::clicked, this, &TForm1::exitClick);
    connect(jiami, &QPushButton::clicked, this, &TForm1::jiamiClick);
    connect(jiemi, &QPushButton::clicked, this, &TForm1::jiemiClick);

    ShowBuffer(false);  // the design-time text, until start-up replaces it
    FormCreate();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    // The status bar keeps to the bottom edge at full width.
    const int height = Scaled(StatusBarHeight);
    StatusBar1->setGeometry(0, event->size().height() - height, event->size().width(), height);
    QWidget::resizeEvent(event);
}

void TForm1::FormCreate() {
    RunHandler(*errorDisplay_, this, [this] {
        ReadSettingsAtStart();
        RunOnBuffer([this] {
            const DriveLock lock(drive_);  // each command waits for other programs' in the folder
            StartupPreparation(textBuffer_, drive_, key_, keyTables_);
        });
    });
}

void TForm1::openClick() {
    RunHandler(*errorDisplay_, this, [this] {
        const std::optional<std::filesystem::path> file = OpenDialog1->Execute(this);
        if (!file) {
            return;
        }
        // Loading replaces the text, typed or not; on failure both stay as they were.
        textBuffer_.LoadFromFile(*file);
        ShowBuffer(false);
    });
}

void TForm1::exitClick() {
    close();
}

void TForm1::jiamiClick() {
    RunHandler(*errorDisplay_, this, [this] {
        const std::filesystem::path& drive = ConfiguredDrive();
        RunOnBuffer([&] {
            const DriveLock lock(drive);
            EncryptCommand(textBuffer_, drive, *keyTables_);
        });
    });
}

void TForm1::jiemiClick() {
    RunHandler(*errorDisplay_, this, [this] {
        const std::filesystem::path& drive = ConfiguredDrive();
        RunOnBuffer([&] {
            const DriveLock lock(drive);
            DecryptCommand(textBuffer_, drive, *keyTables_);
        });
    });
}

int TForm1::Scaled(int pixels) const {
    return qRound(pixels * screen()->logicalDotsPerInch() / LayoutDotsPerInch);
}

QPushButton* TForm1::CreateButton(const char* caption, QRect geometry, int fontPixels) {
    // The captions hold no '&', so no button gets a keyboard accelerator.
    auto* button = new QPushButton(QString::fromUtf8(caption), this);
    button->setGeometry(Scaled(geometry.x()), Scaled(geometry.y()), Scaled(geometry.width()),
                        Scaled(geometry.height()));
    button->setFont(SongFont(Scaled(fontPixels)));
    return button;
}

void TForm1::CreateMemo() {
    // A plain-text editor: it lays out only what is visible, so a text of TextBuffer::Capacity
    // bytes keeps the window usable.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(Scaled(20), Scaled(49), Scaled(533), Scaled(336));
    Memo1->setFont(SongFont(Scaled(20)));
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, MemoBackground);
    memoPalette.setColor(QPalette::Text, MemoText);
    Memo1->setPalette(memoPalette);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setTabChangesFocus(true);  // Tab moves on to the next control, as in a dialog
}

void TForm1::CreateStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setGeometry(0, Scaled(FormGeometry.height() - StatusBarHeight),
                            Scaled(FormGeometry.width()), Scaled(StatusBarHeight));
    StatusBar1->setFocusPolicy(Qt::NoFocus);
}

void TForm1::SetTabOrder() {
    setTabOrder(exit, Memo1);
    setTabOrder(Memo1, open);
    setTabOrder(open, jiami);
    setTabOrder(jiami, jiemi);
}

void TForm1::ReadSettingsAtStart() {
    try {
        const Settings settings = ReadSettings(DefaultSettingsPath());
        drive_ = DriveFolder(settings);
        key_ = settings.key;
    } catch (...) {
        // Without the configured key no command may run: they refuse with this same error.
        settingsError_ = std::current_exception();
        throw;
    }
}

const std::filesystem::path& TForm1::ConfiguredDrive() const {
    if (settingsError_) {
        std::rethrow_exception(settingsError_);
    }
    return drive_;
}

void TForm1::RunOnBuffer(const std::function<void()>& command) {
    TakeTypedText();  // an EncodingError here stops the command before it touches anything
    try {
        command();
    } catch (...) {
        ShowBuffer(true);  // what the command did before it failed
        throw;
    }
    ShowBuffer(true);
}

void TForm1::TakeTypedText() {
    QTextDocument* document = Memo1->document();
    // Text the user did not touch stays in the buffer byte for byte as it was loaded.
    if (!document->isModified()) {
        return;
    }
    textBuffer_.SetText(BufferFromMemoText(document->toRawText()));
    document->setModified(false);
}

void TForm1::ShowBuffer(bool showEnd) {
    Memo1->setPlainText(MemoTextFromBuffer(textBuffer_.Text()));
    Memo1->document()->setModified(false);
    if (showEnd) {
        Memo1->moveCursor(QTextCursor::End);
    }
}

}  // namespace jiami
