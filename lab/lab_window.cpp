// SPDX-License-Identifier: MIT
#include "lab/lab_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <exception>

#include "analysis/block_bits.h"
#include "analysis/report.h"
#include "commands/visible_text.h"
#include "desktop/error_box.h"
#include "lab/attack_view.h"
#include "lab/avalanche_view.h"
#include "lab/block_panel.h"
#include "lab/breaking_view.h"
#include "lab/compare_view.h"
#include "lab/key_panel.h"
#include "lab/lab_state_file.h"
#include "lab/lab_widgets.h"
#include "lab/mirror_view.h"
#include "lab/network_view.h"
#include "lab/patterns_view.h"
#include "lab/permutation_view.h"
#include "lab/picture_file.h"
#include "lab/rounds_view.h"

namespace jiami {

LabWindow::LabWindow(LabKey key, std::filesystem::path drive, QWidget* parent)
    : QMainWindow(parent), session_(new LabSession(std::move(key), std::move(drive), this)) {
    setWindowTitle(QStringLiteral("jiami-lab 分组密码实验室 (block cipher lab)"));
    auto* splitter = new QSplitter;
    auto* left = new QWidget;
    left->setObjectName(QStringLiteral("leftColumn"));
    leftColumn_ = new QVBoxLayout(left);
    blockPanel_ = new BlockPanel(*session_);
    leftColumn_->addWidget(blockPanel_);
    leftColumn_->addWidget(new KeyPanel(*session_));
    leftColumn_->addStretch();
    // The column keeps its width whatever its texts say: they wrap.
    left->setFixedWidth(std::min(380, fontMetrics().averageCharWidth() * 52));
    splitter->addWidget(left);
    views_ = new QTabWidget;
    views_->setObjectName(QStringLiteral("views"));
    AddView<RoundsView>(QStringLiteral("rounds"), QStringLiteral("轮 Rounds"));
    AddView<NetworkView>(QStringLiteral("network"), QStringLiteral("网络 Network"));
    AddView<PermutationView>(QStringLiteral("permutation"), QStringLiteral("置换 Permutation"));
    AddView<AvalancheView>(QStringLiteral("avalanche"), QStringLiteral("雪崩 Avalanche"));
    AddView<PatternsView>(QStringLiteral("patterns"), QStringLiteral("模式 Patterns"));
    AddView<CompareView>(QStringLiteral("compare"), QStringLiteral("对比 Compare"));
    AddView<MirrorView>(QStringLiteral("mirror"), QStringLiteral("镜像 Mirror"));
    AddView<AttackView>(QStringLiteral("attack"), QStringLiteral("破解 Attack"));
    AddView<BreakingView>(QStringLiteral("tables"), QStringLiteral("差分 Tables"));
    BuildView(0);
    connect(views_, &QTabWidget::currentChanged, this, &LabWindow::BuildView);
    splitter->addWidget(views_);
    splitter->setStretchFactor(1, 1);
    // On a small screen (a 1280x1024 one at 2x, say) the window still fits: what does not fit
    // scrolls.
    auto* central = new QScrollArea;
    central->setAccessibleName(QStringLiteral("jiami-lab"));
    central->setWidget(splitter);
    central->setWidgetResizable(true);
    central->setFrameShape(QFrame::NoFrame);
    setCentralWidget(central);
    CreateMenus();
    CreateTourButton();

    connect(session_, &LabSession::ErrorRaised, this, &LabWindow::ShowError);
    statusBar()->setSizeGripEnabled(true);  // there from the start: a message moves nothing
    RestoreState();
    blockPanel_->setFocus();
    if (!session_->Key().HasSettingsKey()) {
        // The line break is the lab's own; only the settings' message, which names a file, has
        // its control characters shown as escapes.
        const QString message =
            QStringLiteral(
                "设置无效, 现用内置密钥 (the settings are invalid; the built-in key "
                "stands in):\n") +
            QString::fromStdString(VisibleMessage(session_->Key().SettingsError()));
        QTimer::singleShot(0, this, [this, message] { ShowVisibleError(message); });
    }
}

// The views go before the session they watch.
LabWindow::~LabWindow() {
    // The filter goes first, so that events sent while the views are torn down do not pass through
    // eventFilter.
    qApp->removeEventFilter(this);
    delete views_;
}

// ---------------------------------------------------------------- the window's state

// Where the window was and which view it showed; the first time, its own size where the
// screen has room for it. The key's settings file is never written: this is a file of its own.
void LabWindow::RestoreState() {
    QString warning;
    const QVariantMap state = ReadLabState(LabStatePath(), warning);
    if (!warning.isEmpty()) {
        qWarning("jiami-lab: %s", qUtf8Printable(warning));
    }
    if (!restoreGeometry(state.value(QStringLiteral("window/geometry")).toByteArray())) {
        resize(1240, 760);
    }
    const QRect screen = this->screen()->availableGeometry();
    // Room for the frame, which is not known before the window is shown.
    const QSize most = screen.size() - QSize(16, 48);
    if (width() > most.width() || height() > most.height()) {
        resize(std::min(width(), most.width()), std::min(height(), most.height()));
    }
    // The view by its id, so that a view added later moves no other; a number from an older
    // file is the tab's place.
    const QVariant view = state.value(QStringLiteral("window/view"));
    int tab = ViewNamed(view.toString());
    if (tab < 0) {
        tab = view.toInt();
    }
    if (tab > 0 && tab < views_->count()) {
        views_->setCurrentIndex(tab);
    }
}

void LabWindow::SaveState() const {
    QString warning;
    if (!WriteLabState(LabStatePath(),
                       {{QStringLiteral("window/geometry"), saveGeometry()},
                        {QStringLiteral("window/view"),
                         viewTabs_[static_cast<std::size_t>(views_->currentIndex())].id}},
                       warning)) {
        qWarning("jiami-lab: %s", qUtf8Printable(warning));
    }
}

void LabWindow::closeEvent(QCloseEvent* event) {
    SaveState();
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------- the views

// Each view scrolls when the window is smaller than the view (a small screen at 2x).
void LabWindow::AddView(const QString& id, const QString& title, const QMetaObject* kind,
                        std::function<LabView*()> create) {
    auto* holder = new QScrollArea;
    holder->setAccessibleName(title);
    holder->setWidgetResizable(true);
    holder->setFrameShape(QFrame::NoFrame);
    views_->addTab(holder, title);
    viewTabs_.push_back({id, kind, std::move(create)});
}

void LabWindow::BuildView(int view) {
    if (view < 0 || view >= static_cast<int>(viewTabs_.size()) ||
        !viewTabs_[static_cast<std::size_t>(view)].create) {
        return;
    }
    LabView* page = std::exchange(viewTabs_[static_cast<std::size_t>(view)].create, nullptr)();
    static_cast<QScrollArea*>(views_->widget(view))->setWidget(page);
    if (views_->widget(view)->isVisible()) {
        page->show();  // else shown only once the event loop comes round
    }
}

// The tab's view of class View, made now if it was not yet.
template <typename View>
View* LabWindow::BuiltView() {
    for (int view = 0; view < views_->count(); ++view) {
        if (viewTabs_[static_cast<std::size_t>(view)].kind == &View::staticMetaObject) {
            BuildView(view);
            return views_->widget(view)->findChild<View*>();
        }
    }
    return nullptr;
}

int LabWindow::ViewNamed(const QString& id) const {
    for (std::size_t view = 0; view < viewTabs_.size(); ++view) {
        if (viewTabs_[view].id == id) {
            return static_cast<int>(view);
        }
    }
    return -1;
}

bool LabWindow::ShowPatternsOf(const std::filesystem::path& file) {
    // This works even if the tab was never opened, since BuiltView makes the view; it does not
    // switch to that tab. The constructor adds a PatternsView, so the pointer is not null.
    return BuiltView<PatternsView>()->ShowFile(file);
}

// ---------------------------------------------------------------- the menus

QAction* LabWindow::AddAction(QMenu* menu, const QString& text, const QKeySequence& shortcut,
                              const QString& name) {
    QAction* action = menu->addAction(text);
    action->setShortcut(shortcut);
    action->setObjectName(name);
    return action;
}

void LabWindow::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件 &File"));
    QAction* open = AddAction(file, QStringLiteral("打开文件… &Open a file…"), QKeySequence::Open,
                              QStringLiteral("openAction"));
    file->addSeparator();
    QAction* exportView =
        AddAction(file, QStringLiteral("导出 PNG… &Export as PNG…"),
                  QKeySequence(Qt::CTRL | Qt::Key_E), QStringLiteral("exportAction"));
    QAction* copy =
        AddAction(file, QStringLiteral("复制轨迹 &Copy the trace"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), QStringLiteral("copyTrace"));
    file->addSeparator();
    QAction* quit = AddAction(file, QStringLiteral("退出 &Quit"),
                              QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("quitAction"));
    connect(open, &QAction::triggered, blockPanel_, &BlockPanel::BrowseFile);
    connect(exportView, &QAction::triggered, this, &LabWindow::ExportView);
    connect(copy, &QAction::triggered, this, &LabWindow::CopyTrace);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("视图 &View"));
    for (int tab = 0; tab < views_->count(); ++tab) {
        QAction* show = AddAction(view, views_->tabText(tab),
                                  QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + tab)));
        connect(show, &QAction::triggered, this, [this, tab] { views_->setCurrentIndex(tab); });
    }
    view->addSeparator();
    // From anywhere in the window, not only from the tabs.
    QAction* next = AddAction(view, QStringLiteral("下一个视图 &Next view"),
                              QKeySequence(Qt::CTRL | Qt::Key_Tab), QStringLiteral("nextView"));
    QAction* previous = AddAction(view, QStringLiteral("上一个视图 &Previous view"),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                  QStringLiteral("previousView"));
    // Shift+Tab arrives as Backtab; the menu shows the keys as pressed.
    previous->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    connect(next, &QAction::triggered, this,
            [this] { views_->setCurrentIndex((views_->currentIndex() + 1) % views_->count()); });
    connect(previous, &QAction::triggered, this, [this] {
        views_->setCurrentIndex((views_->currentIndex() + views_->count() - 1) % views_->count());
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助 &Help"));
    QAction* tour = AddAction(help, QStringLiteral("导览 &Tour"), QKeySequence(Qt::Key_F1),
                              QStringLiteral("tourAction"));
    QAction* keys = AddAction(help, QStringLiteral("键盘快捷键 &Keyboard shortcuts"), {},
                              QStringLiteral("shortcutsAction"));
    QAction* about =
        AddAction(help, QStringLiteral("关于 &About jiami-lab"), {}, QStringLiteral("aboutAction"));
    connect(tour, &QAction::triggered, this, &LabWindow::ToggleTour);
    connect(keys, &QAction::triggered, this, &LabWindow::ShowShortcuts);
    connect(about, &QAction::triggered, this, &LabWindow::ShowAbout);

    // A text field would take Ctrl+E (the end of the line) before the action sees it.
    fieldShortcuts_ = {exportView, next, previous};
    qApp->installEventFilter(this);
}

bool LabWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : fieldShortcuts_) {
            if (action->shortcuts().contains(pressed)) {
                return true;  // not overridden: the action takes it
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Every action of the menus with its shortcut, as the menus say them.
void LabWindow::ShowShortcuts() {
    QString rows;
    for (const QAction* menu : menuBar()->actions()) {
        for (const QAction* action : menu->menu()->actions()) {
            if (!action->shortcut().isEmpty()) {
                rows +=
                    QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                        .arg(action->shortcut().toString(QKeySequence::NativeText).toHtmlEscaped(),
                             action->text().remove(u'&').toHtmlEscaped());
            }
        }
    }
    rows += QStringLiteral(
        "<tr><td>Tab, Shift+Tab</td><td>下一个/上一个控件 next/previous field"
        "</td></tr><tr><td>方向键 arrow keys</td><td>在网格中选一位 a bit of a "
        "grid</td></tr>");
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("键盘快捷键 Keyboard shortcuts"),
                    QStringLiteral("<table cellspacing=4>%1</table>").arg(rows), QMessageBox::Close,
                    this);
    box.setObjectName(QStringLiteral("shortcutsBox"));
    box.exec();
}

void LabWindow::ShowAbout() {
    QMessageBox::about(
        this, QStringLiteral("关于 About jiami-lab"),
        QStringLiteral("<p><b>jiami-lab %1</b></p><p>分组密码实验室: 看 jiami 的 64 位分组密码一轮"
                       "一轮地工作 (see jiami's 64-bit block cipher at work, round by round).</p>"
                       "<p>MIT License</p>")
            .arg(QStringLiteral(JIAMI_VERSION)));
}

// ---------------------------------------------------------------- export and copy

void LabWindow::ExportView() {
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("导出 PNG Export as PNG"),
        FromPath(session_->Drive() / "jiami-lab.png"), QStringLiteral("PNG (*.png)"));
    // A cancelled dialog gives an empty name, and nothing is written.
    if (!file.isEmpty()) {
        ExportCurrentView(file);
    }
}

// The view as it stands, with a caption below it saying what it shows: the block, its index,
// the direction, the round count and which key (never the key itself).
QImage LabWindow::CurrentViewPicture() const {
    QWidget* view = views_->currentWidget();
    // The view inside the scroll area is taken, not the area itself, so the picture also holds the
    // parts that are scrolled out of sight.
    if (auto* area = qobject_cast<QScrollArea*>(view); area != nullptr && area->widget()) {
        view = area->widget();
    }
    const QImage shown = view->grab().toImage();
    const BlockTrace& trace = session_->Trace();
    const LabKey& key = session_->Key();
    const QString caption =
        QStringLiteral("jiami-lab · %1 · 分组 block %2 · 序号 index %3 · %4 · %5 轮 rounds · %6")
            .arg(views_->tabText(views_->currentIndex()),
                 QString::fromStdString(BlockHex(session_->CurrentBlock())))
            .arg(trace.blockIndex)
            .arg(trace.direction == TraceDirection::Encrypt ? QStringLiteral("加密 encrypt")
                                                            : QStringLiteral("解密 decrypt"))
            .arg(trace.rounds)
            .arg(key.UsingSessionKey() ? QStringLiteral("本次试用的密钥 a key tried this session")
                 : key.HasSettingsKey() ? QStringLiteral("设置的密钥 the settings' key")
                                        : QStringLiteral("内置密钥 the built-in key"));
    // The grabbed image is measured in device pixels while fonts and painting use logical ones;
    // the ratio converts between them.
    const qreal ratio = shown.devicePixelRatio();
    const QFontMetrics metrics(font());
    // A font height of 17 at a ratio of 2 gives (17 + 8) * 2 = 50 device pixels, a caption band of
    // 25 logical ones; rounding up keeps a fractional ratio from cutting the text.
    const int captionHeight = qCeil((metrics.height() + 8) * ratio);
    QImage picture(shown.width(), shown.height() + captionHeight, QImage::Format_ARGB32);
    // This has to be set before the painter starts, so that the painter works in logical units and
    // the image is drawn at its proper size.
    picture.setDevicePixelRatio(ratio);
    picture.fill(palette().color(QPalette::Window));
    QPainter painter(&picture);
    painter.drawImage(QPoint(0, 0), shown);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // The band lies directly below the view, with 4 logical pixels free on the left and right.
    const QRectF room(4, shown.height() / ratio, shown.width() / ratio - 8, captionHeight / ratio);
    // In a narrow view the end of the caption gives way to an ellipsis, so the picture stays as
    // wide as the view.
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(caption, Qt::ElideRight, qFloor(room.width())));
    return picture;
}

bool LabWindow::ExportCurrentView(const QString& file) {
    try {
        // Taking the picture and writing it share one handler: an exception from either is shown
        // as an error about the file and gives false.
        WritePictureFile(ToPath(file), CurrentViewPicture());
    } catch (const std::exception& e) {
        ShowError(FileErrorText(ToPath(file), e));
        return false;
    }
    statusBar()->showMessage(QStringLiteral("已导出 exported %1").arg(file), 5000);
    return true;
}

void LabWindow::CopyTrace() {
    // The text is made from the whole trace, not from the current view, so it is the same
    // whichever tab is open.
    QGuiApplication::clipboard()->setText(QString::fromStdString(TraceReport(session_->Trace())));
    statusBar()->showMessage(QStringLiteral("轨迹已复制 the trace is on the clipboard"), 5000);
}

// ---------------------------------------------------------------- errors

void LabWindow::SetErrorDisplay(std::function<void(const QString&)> display) {
    // While a display is set, it gets the messages in place of the message box; an empty function
    // brings the box back.
    errorDisplay_ = std::move(display);
}

void LabWindow::ShowError(const QString& given) {
    // Control characters of a file name in the message are shown as escapes.
    ShowVisibleError(QString::fromStdString(VisibleMessage(given.toStdString())));
}

void LabWindow::ShowVisibleError(const QString& message) {
    // The message has to arrive with its control characters already escaped. ShowError does this
    // for its callers, while the constructor escapes only part of its text and comes here
    // directly, so that its own line break survives.
    if (errorDisplay_) {
        errorDisplay_(message);
        return;
    }
    ShowErrorBox(this, QStringLiteral("jiami-lab"), message);
}

}  // namespace jiami
