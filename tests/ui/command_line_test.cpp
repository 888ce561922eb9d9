// SPDX-License-Identifier: MIT
// jiami takes no options: --help explains, --version names the version, anything else is
// refused before a window opens.
#include <QTest>
#include <sstream>
#include <vector>

#include "ui/command_line.h"

// Calls the argument handler directly with string streams in place of standard output and error,
// so no program is started. A table supplies the arguments with the expected status and the
// beginning of each output, and Qt Test runs the checking slot once per row. A separate slot
// measures the width of the help text.
class CommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test pairs the two by name: the slot ending in _data fills the table for the one without
    // it.
    void arguments_data();
    void arguments();
    void helpFitsEightyColumns();
};

void CommandLineTest::arguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");  // -1: the program starts
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("none") << QStringList() << -1 << ""
                          << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: jiami"
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: jiami"
                        << "";
    // The newline is part of the expected text, so "jiami 1.2" would not pass for "jiami 1.20".
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "jiami " JIAMI_VERSION "\n"
                               << "";
    // --version counts only when it stands alone; with more arguments the first one is named in
    // the error, not "x".
    QTest::newRow("--version and more") << QStringList{"--version", "x"} << 2 << ""
                                        << "jiami: unexpected argument '--version'";
    QTest::newRow("a file name") << QStringList{"xf.txt"} << 2 << ""
                                 << "jiami: unexpected argument 'xf.txt'";
    QTest::newRow("--help and more") << QStringList{"--help", "x"} << 2 << ""
                                     << "jiami: unexpected argument '--help'";
    // The control characters must come back in shell quoting, not raw, or the message could act on
    // the terminal: ESC becomes $'\033', the plain middle ']0;owned' and BEL $'\a'.
    QTest::newRow("an escape sequence") << QStringList{"\x1b]0;owned\x07"} << 2 << ""
                                        << "jiami: unexpected argument $'\\033'']0;owned'$'\\a':";
}

void CommandLineTest::arguments() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    std::vector<std::string> storage{"jiami"};
    for (const QString& a : args) {
        storage.push_back(a.toStdString());
    }
    // Filled in a second loop because the pointers lead into `storage`, where a later push_back
    // could move the strings.
    std::vector<const char*> argv;
    for (const std::string& s : storage) {
        argv.push_back(s.c_str());
    }
    std::ostringstream outStream;
    std::ostringstream errStream;

    const std::optional<int> result =
        jiami::HandleArguments(static_cast<int>(argv.size()), argv.data(), outStream, errStream);

    // No value means that the program goes on to start, which the table writes as -1.
    QCOMPARE(result.value_or(-1), status);
    QCOMPARE(QString::fromStdString(outStream.str()).startsWith(out), true);
    QCOMPARE(QString::fromStdString(errStream.str()).startsWith(err), true);
    // Every text starts with the empty string, so the prefix checks prove nothing for rows that
    // expect no output; these two comparisons do.
    QCOMPARE(outStream.str().empty(), out.isEmpty());
    QCOMPARE(errStream.str().empty(), err.isEmpty());
}

// Each line of --help within 80 columns of a terminal, where a Chinese character takes two.
void CommandLineTest::helpFitsEightyColumns() {
    const char* argv[] = {"jiami", "--help"};
    std::ostringstream out;
    std::ostringstream err;
    QCOMPARE(jiami::HandleArguments(2, argv, out, err).value_or(-1), 0);
    for (const QString& line : QString::fromStdString(out.str()).split(QLatin1Char('\n'))) {
        int columns = 0;
        // Counts whole code points: in UTF-16 a character beyond U+FFFF would be two units.
        for (const char32_t c : line.toUcs4()) {
            // A simple split by code point: U+4E2D lies above 0x2E80 and counts 2, so 40 such
            // characters fill the 80 columns.
            columns += c >= 0x2E80 ? 2 : 1;
        }
        QVERIFY2(columns <= 80, qPrintable(line));
    }
}

// Supplies main. The moc output is included below because the Q_OBJECT class is declared in this
// source and not in a header.
QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
