// SPDX-License-Identifier: MIT
// Opening large files in the desktop window: for each case, writes the file into a temporary
// folder, starts a fresh window there, clicks Open (the dialog answers with that file), moves to
// the end of the text as Ctrl+End does and waits until the text area has painted it. Then types
// characters at the end, one at a time, each timed until it is painted.
//   window_open [--bytes N] [--keys K] [CASE...]
//     CASE   lines    16 MiB of short lines (CR LF), 3 to 10 words each
//            empty    8 Mi empty lines (CR LF), 16 MiB
//            six      2 Mi lines of 6 letters each (CR LF), 16 MiB
//            letters  one line of 16 MiB of letters a-z: no place to break a line, the case
//                     the others are compared with
//            random   one line of 16 MiB of random bytes (no NUL, CR or LF), as yf.txt is
//            hex      one line of 1 MiB of hexadecimal digits
//     --bytes N  every case N bytes instead (to measure slow builds on smaller files)
//     --keys K   characters typed at the end (default 10)
//     --shot P   saves the window as P-CASE-end.png once typed at the end, and as P-CASE-half.png
//                with the vertical scroll bar then moved to half its range
// Each case runs in a process of its own. Prints one line per case: open (click to text shown),
// end (Ctrl+End to painted), their sum, the median and slowest keystroke, and the process's peak
// resident memory. Run with QT_QPA_PLATFORM=offscreen or under Xvfb.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ui/error_display.h"
#include "ui/file_dialog.h"
#include "ui/form1.h"

namespace {

constexpr std::size_t MiB = 1024 * 1024;

std::string MakeCase(const std::string& name, std::size_t bytes) {
    std::mt19937 random(20030301);  // the same files in every run
    std::string text;
    text.reserve(bytes);
    if (name == "lines") {
        static const char* const words[] = {"block", "cipher", "round", "matrix", "column",
                                            "bits",  "key",    "text",  "file",   "table"};
        while (text.size() < bytes) {
            std::string line;
            const int count = 3 + static_cast<int>(random() % 8);
            for (int i = 0; i < count; ++i) {
                line += (i == 0 ? "" : " ");
                line += words[random() % 10];
            }
            line += "\r\n";
            text += line;
        }
        text.resize(bytes);
    } else if (name == "empty") {
        while (text.size() < bytes) {
            text += "\r\n";
        }
        text.resize(bytes);
    } else if (name == "six") {
        while (text.size() < bytes) {
            for (int i = 0; i < 6; ++i) {
                text += static_cast<char>('a' + random() % 26);
            }
            text += "\r\n";
        }
        text.resize(bytes);
    } else if (name == "letters") {
        while (text.size() < bytes) {
            text += static_cast<char>('a' + random() % 26);
        }
    } else if (name == "random") {
        while (text.size() < bytes) {
            const auto byte = static_cast<char>(random() % 256);
            if (byte != '\0' && byte != '\r' && byte != '\n') {
                text += byte;
            }
        }
    } else if (name == "hex") {
        while (text.size() < bytes) {
            text += "0123456789abcdef"[random() % 16];
        }
    } else {
        std::cerr << "window_open: unknown case " << name << "\n";
        std::exit(2);
    }
    return text;
}

std::size_t DefaultBytes(const std::string& name) {
    return name == "hex" ? MiB : 16 * MiB;
}

class OneFileDialog final : public jiami::FileDialog {
  public:
    explicit OneFileDialog(std::filesystem::path file) : file_(std::move(file)) {}
    std::optional<std::filesystem::path> Execute(QWidget*) override { return file_; }

  private:
    std::filesystem::path file_;
};

class PrintingErrorDisplay final : public jiami::ErrorDisplay {
  public:
    void ShowError(QWidget*, const QString& message) override {
        std::cerr << "window_open: error: " << message.toStdString() << "\n";
        failed = true;
    }
    bool failed = false;
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

// Runs the event loop until `counter` has seen a paint after `before` paints.
void WaitForPaint(const PaintCounter& counter, int before) {
    while (counter.paints == before) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

double Seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

bool RunCase(const std::string& name, std::size_t bytes, int keys, const std::string& shot) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const std::filesystem::path file = root / (name + ".txt");
    {
        const std::string text = MakeCase(name, bytes);
        std::ofstream(file, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // The window writes xf.txt into the current folder and reads no settings of the user's.
    std::filesystem::current_path(root);
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));

    PrintingErrorDisplay errors;
    OneFileDialog dialog(file);
    jiami::TForm1 form(errors, dialog);
    form.show();
    auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    auto* open = form.findChild<QPushButton*>(QStringLiteral("open"));
    PaintCounter counter;
    memo->viewport()->installEventFilter(&counter);
    WaitForPaint(counter, 0);

    QElapsedTimer timer;
    timer.start();
    int before = counter.paints;
    open->click();
    WaitForPaint(counter, before);
    const double opened = Seconds(timer);

    timer.restart();
    before = counter.paints;
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    WaitForPaint(counter, before);
    const double atEnd = Seconds(timer);

    std::vector<double> keystrokes;
    for (int i = 0; i < keys; ++i) {
        timer.restart();
        before = counter.paints;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        QCoreApplication::sendEvent(memo, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        QCoreApplication::sendEvent(memo, &release);
        WaitForPaint(counter, before);
        keystrokes.push_back(Seconds(timer));
    }
    std::sort(keystrokes.begin(), keystrokes.end());
    const double median = keystrokes.empty() ? 0 : keystrokes[keystrokes.size() / 2];
    const double slowest = keystrokes.empty() ? 0 : keystrokes.back();

    if (!shot.empty()) {
        form.grab().save(QString::fromStdString(shot + "-" + name + "-end.png"));
        QScrollBar* bar = memo->verticalScrollBar();
        std::printf("%-8s scroll bar at %d of %d\n", name.c_str(), bar->value(), bar->maximum());
        before = counter.paints;
        bar->setValue(bar->maximum() / 2);
        WaitForPaint(counter, before);
        std::printf("%-8s half: scroll bar at %d of %d, first line shown %d\n", name.c_str(),
                    bar->value(), bar->maximum(),
                    memo->cursorForPosition(QPoint(0, 0)).blockNumber());
        form.grab().save(QString::fromStdString(shot + "-" + name + "-half.png"));
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "%-8s %9zu bytes  open %7.3f s  end %7.3f s  total %7.3f s  "
        "key median %6.1f ms, slowest %6.1f ms  peak %5ld MiB\n",
        name.c_str(), bytes, opened, atEnd, opened + atEnd, median * 1000, slowest * 1000,
        usage.ru_maxrss / 1024);
    std::fflush(stdout);
    const std::size_t shown = static_cast<std::size_t>(memo->document()->characterCount());
    if (shown < bytes / 2) {
        std::cerr << "window_open: the text area holds only " << shown << " characters\n";
        return false;
    }
    return !errors.failed;
}

// Runs one case in a child process, so that each case's peak memory is its own.
bool RunCaseAlone(int argc, char* argv[], const std::string& name, std::size_t bytes, int keys,
                  const std::string& shot) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("window_open: fork");
        return false;
    }
    if (child == 0) {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("jiami"));
        std::_Exit(RunCase(name, bytes, keys, shot) ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        std::perror("window_open: waitpid");
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::optional<std::size_t> bytes;
    int keys = 10;
    std::string shot;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--bytes" && i + 1 < argc) {
            bytes = std::stoul(argv[++i]);
        } else if (arg == "--keys" && i + 1 < argc) {
            keys = std::stoi(argv[++i]);
        } else if (arg == "--shot" && i + 1 < argc) {
            shot = argv[++i];
        } else {
            cases.push_back(arg);
        }
    }
    if (cases.empty()) {
        cases = {"lines", "empty", "six", "letters", "random", "hex"};
    }
    bool ok = true;
    for (const std::string& name : cases) {
        ok = RunCaseAlone(argc, argv, name, bytes.value_or(DefaultBytes(name)), keys, shot) && ok;
    }
    return ok ? 0 : 1;
}
