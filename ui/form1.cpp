// SPDX-License-Identifier: MIT
#include "ui/form1.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QMargins>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

#include "commands/commands.h"
#include "commands/drive_lock.h"
#include "commands/visible_text.h"
#include "ui/error_display.h"
#include "ui/file_dialog.h"
#include "ui/memo.h"
#include "ui/memo_text.h"
#include "ui/screen_fit.h"

namespace jiami {

namespace {

// The layout is in pixels at this resolution; everything scales with the screen's.
constexpr double LayoutDotsPerInch = 120.0;

// The client area at LayoutDotsPerInch, and the frame and title bar around it: the outer window
// is 680 x 467.
constexpr QRect FormGeometry(192, 107, 672, 435);
constexpr QMargins FormFrame(4, 28, 4, 4);
constexpr int StatusBarHeight = 19;

const QColor MoneyGreen(192, 220, 192);
const QColor MemoBackground(0, 0, 255);
const QColor MemoText(255, 255, 0);

// SimSun is a Song (Ming) face whose Latin letters and space are half as wide as its Chinese
// characters, which the sample text's title line relies on. Where it is missing: AR PL UMing CN
// (Debian fonts-arphic-uming), a Ming face of the same proportions, then WenQuanYi Micro Hei
// Mono, whose Latin is a little wider. The first family installed is looked up once: naming
// missing families would make Qt search its fallbacks for every font it loads.
QStringList SongFamilies() {
    static const QStringList families = [] {
        const QStringList candidates = {QStringLiteral("SimSun"), QStringLiteral("宋体"),
                                        QStringLiteral("AR PL UMing CN"),
                                        QStringLiteral("WenQuanYi Micro Hei Mono")};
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
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // At its place where the screen has room for it, otherwise moved onto the screen.
    const QRect laidOut(Scaled(FormGeometry.x()), Scaled(FormGeometry.y()),
                        Scaled(FormGeometry.width()), Scaled(FormGeometry.height()));
    const QMargins frame(Scaled(FormFrame.left()), Scaled(FormFrame.top()),
                         Scaled(FormFrame.right()), Scaled(FormFrame.bottom()));
    setGeometry(FitOnScreen(laidOut, frame, screen()->availableGeometry()));
    QPalette formPalette = palette();
    formPalette.setColor(QPalette::Window, MoneyGreen);
    setPalette(formPalette);
    setAutoFillBackground(true);
    QFont formFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    formFont.setPixelSize(Scaled(14));
    setFont(formFont);

    exit = CreateButton("exit", "退出", QRect(571, 354, 74, 31), 17);
    CreateMemo();
    CreateStatusBar();
    open = CreateButton("open", "打开", QRect(571, 49, 60, 31), 17);
    jiami = CreateButton("jiami", "加密", QRect(571, 98, 60, 31), 17);
    jiemi = CreateButton("jiemi", "解密", QRect(568, 152, 60, 31), 18);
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
        // Without start-up (given up, or no lock to be had) an older "yf.txt" must still
        // decrypt: the tables are built all the same.
        const auto buildTables = [this] {
            if (!keyTables_) {
                keyTables_ = BuildKeyTables(key_);
            }
        };
        try {
            WithDriveLock(
                drive_, QStringLiteral("启动 start-up"),
                [this] {
                    RunOnBuffer(
                        [this] { StartupPreparation(textBuffer_, drive_, key_, keyTables_); });
                },
                buildTables);
        } catch (...) {
            buildTables();
            throw;
        }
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
    CancelWait();  // a command still waiting for the drive folder never runs
    close();
}

void TForm1::jiamiClick() {
    RunHandler(*errorDisplay_, this, [this] {
        const std::filesystem::path drive = ConfiguredDrive();
        WithDriveLock(drive, QStringLiteral("加密"), [this, drive] {
            RunOnBuffer([&] { EncryptCommand(textBuffer_, drive, *keyTables_); });
        });
    });
}

void TForm1::jiemiClick() {
    RunHandler(*errorDisplay_, this, [this] {
        const std::filesystem::path drive = ConfiguredDrive();
        WithDriveLock(drive, QStringLiteral("解密"), [this, drive] {
            RunOnBuffer([&] { DecryptCommand(textBuffer_, drive, *keyTables_); });
        });
    });
}

void TForm1::WithDriveLock(const std::filesystem::path& drive, const QString& what,
                           std::function<void()> body, std::function<void()> cancelled) {
    if (std::optional<DriveLock> lock = DriveLock::TryTake(drive)) {
        body();
        return;
    }
    // Another program's command runs in the folder: this one waits, off the window's thread.
    std::optional<std::filesystem::path> lockFile = DriveLockFile(drive);
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::absolute(drive.empty() ? std::filesystem::path(".") : drive, error);
    if (waitBox_ == nullptr) {
        waitBox_ = new QMessageBox(QMessageBox::Information, QApplication::applicationName(),
                                   QString(), QMessageBox::Cancel, this);
        waitBox_->setObjectName(QStringLiteral("driveLockWait"));
        waitBox_->setTextFormat(Qt::PlainText);
        waitBox_->setModal(false);  // 退出 stays within reach
        waitBox_->button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        connect(waitBox_, &QMessageBox::finished, this, &TForm1::CancelWait);
    }
    waitBox_->setText(
        QStringLiteral("%1 waits for another program to end its command in the drive folder\n"
                       "%2\n(that program holds the lock %3).\n\n"
                       "取消 gives up %1; 退出 ends jiami.")
            .arg(what, QString::fromStdString(QuotedName(folder.string())),
                 QString::fromStdString(QuotedName(lockFile ? lockFile->string() : ""))));
    pending_ = std::move(body);
    pendingCancelled_ = std::move(cancelled);
    arrived_.reset();
    waitError_ = nullptr;
    waiting_ = true;
    const unsigned wait = ++waitNumber_;
    SetCommandsEnabled(false);
    waitBox_->show();
    waiter_ = std::jthread([this, drive, wait](std::stop_token stop) {
        try {
            arrived_ = DriveLock::Take(drive, stop);
        } catch (...) {
            waitError_ = std::current_exception();
        }
        if (!stop.stop_requested()) {
            QMetaObject::invokeMethod(
                this, [this, wait] { DriveLockArrived(wait); }, Qt::QueuedConnection);
        }
    });
}

void TForm1::DriveLockArrived(unsigned wait) {
    if (!waiting_ || wait != waitNumber_) {
        return;  // given up meanwhile
    }
    waiter_.join();  // it has ended: what it left is this thread's now
    waiting_ = false;
    waitBox_->hide();
    SetCommandsEnabled(true);
    std::optional<DriveLock> lock = std::move(arrived_);
    arrived_.reset();
    const std::exception_ptr error = std::exchange(waitError_, nullptr);
    const std::function<void()> body = std::exchange(pending_, {});
    pendingCancelled_ = {};
    RunHandler(*errorDisplay_, this, [&] {
        if (error) {
            std::rethrow_exception(error);
        }
        body();
    });
}

void TForm1::CancelWait() {
    if (!waiting_) {
        return;
    }
    waiting_ = false;
    waiter_.request_stop();
    waiter_.join();
    arrived_.reset();  // a lock taken just before the stop goes straight back
    waitError_ = nullptr;
    waitBox_->hide();
    SetCommandsEnabled(true);
    pending_ = {};
    if (const std::function<void()> cancelled = std::exchange(pendingCancelled_, {})) {
        RunHandler(*errorDisplay_, this, cancelled);
    }
}

void TForm1::SetCommandsEnabled(bool enabled) {
    open->setEnabled(enabled);
    jiami->setEnabled(enabled);
    jiemi->setEnabled(enabled);
}

int TForm1::Scaled(int pixels) const {
    return qRound(pixels * screen()->logicalDotsPerInch() / LayoutDotsPerInch);
}

QPushButton* TForm1::CreateButton(const char* name, const char* caption, QRect geometry,
                                  int fontPixels) {
    // The captions hold no '&', so no button gets a keyboard accelerator.
    auto* button = new QPushButton(QString::fromUtf8(caption), this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(Scaled(geometry.x()), Scaled(geometry.y()), Scaled(geometry.width()),
                        Scaled(geometry.height()));
    button->setFont(SongFont(Scaled(fontPixels)));
    return button;
}

void TForm1::CreateMemo() {
    // A plain-text editor: it lays out only what is visible, and holds a long line in blocks of
    // a bounded length, so a text of TextBuffer::Capacity bytes keeps the window usable.
    Memo1 = new TMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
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
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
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
    textBuffer_.SetText(BufferFromMemoText(Memo1->Text()));
    document->setModified(false);
}

void TForm1::ShowBuffer(bool showEnd) {
    Memo1->SetText(MemoTextFromBuffer(textBuffer_.Text()));
    if (showEnd) {
        Memo1->moveCursor(QTextCursor::End);
    }
}

}  // namespace jiami
