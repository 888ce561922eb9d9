// SPDX-License-Identifier: MIT
// The window on the commands: start-up, Encrypt, Decrypt, typed text, Open, errors, Exit.
// Each row gets a fresh window in a fresh temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <array>
#include <memory>

#include "cipher/cipher.h"
#include "commands/text_buffer.h"
#include "ui/form1.h"
#include "ui_test_support.h"

using jiami::TForm1;
using jiami::test::ReadFile;
using jiami::test::Window;
using jiami::test::Workspace;
using jiami::test::WriteFile;

namespace {

// The text that start-up and Encrypt put after the user's own. As the tests' byte counts show,
// each character here takes two bytes in GBK and each line ends in CR LF: 18 + 24 + 4 × 14 = 98
// bytes for the six lines.
const QStringList SampleLines = {
    QStringLiteral("这是一个示范表演"), QStringLiteral("春晓            Quorin"),
    QStringLiteral("春眠不觉晓；"),     QStringLiteral("处处闻啼鸟。"),
    QStringLiteral("夜来风雨声；"),     QStringLiteral("花落知多少。"),
};

// What the text area shows after Encrypt on a text that is `first` then the sample lines.
QString PaddedTextShown(const QString& first, int padding, int length) {
    // Lines are joined with a single line feed because that is how the text area hands its text
    // back, while `length` counts the bytes of the plaintext file, where each break is CR LF. The
    // last three lines are progress output and are not part of those bytes.
    return (QStringList{first} + SampleLines +
            QStringList{QStringLiteral("   2003.3.1.") + QString(padding, u' '),
                        QStringLiteral("i=%1").arg(length), QStringLiteral("加密过程"),
                        QStringLiteral("结束")})
        .join(u'\n');
}

// The whole blocks of `plain` encrypted with `key`, block i with index i.
std::string EncryptedWith(const jiami::CipherKey& key, std::string plain) {
    // An independent expectation: it goes straight to the cipher, past the window and its
    // commands. `plain` is the function's own copy, so it can be encrypted in place, source and
    // destination being the same buffer. The division drops a partial last block, which would come
    // back unencrypted; callers pass padded text.
    const auto tables = jiami::BuildKeyTables(key);
    auto* bytes = reinterpret_cast<std::uint8_t*>(plain.data());
    jiami::EncryptBlocks(*tables, bytes, bytes, plain.size() / jiami::BlockSize, 0);
    return plain;
}

}  // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in `_data` supplies the
// rows for the slot named before the suffix. No state lives in the class: each test makes its
// Workspace first, then writes settings and files, then makes the Window, because start-up already
// reads the settings and writes to the drive folder.
class Form1Test : public QObject {
    Q_OBJECT

  private slots:
    void startShowsSampleAndBuildsTables_data();
    void startShowsSampleAndBuildsTables();
    void encryptThenDecrypt();
    void typedTextBecomesPlaintext_data();
    void typedTextBecomesPlaintext();
    void unencodableTypedTextWritesNothing();
    void openedFileEncryptsByteForByte_data();
    void openedFileEncryptsByteForByte();
    void openLoadsConfirmedFile_data();
    void openLoadsConfirmedFile();
    void openFailureLeavesText_data();
    void openFailureLeavesText();
    void openRefusesWhatIsNoRegularFile_data();
    void openRefusesWhatIsNoRegularFile();
    void failingCommandShowsErrorAndGoesOn();
    void startupFailureStillOpensWindow();
    void invalidSettingsRefuseCommands_data();
    void invalidSettingsRefuseCommands();
    void exitClosesWithoutPrompt();
};

// No row sets both flags, so the folder and the key are each changed alone against the same
// defaults.
void Form1Test::startShowsSampleAndBuildsTables_data() {
    QTest::addColumn<bool>("otherDrive");
    QTest::addColumn<bool>("otherKey");
    QTest::newRow("no settings: the current folder, the built-in key") << false << false;
    QTest::newRow("files/drive names the folder") << true << false;
    QTest::newRow("cipher key from the settings") << false << true;
}

void Form1Test::startShowsSampleAndBuildsTables() {
    QFETCH(bool, otherDrive);
    QFETCH(bool, otherKey);
    Workspace workspace;
    const std::filesystem::path drive =
        otherDrive ? workspace.Root() / "其他 folder" : workspace.Drive();
    std::filesystem::create_directories(drive);
    if (otherDrive) {
        // Settings have to be on disk before the Window is made below; start-up reads the drive
        // folder and the key from them.
        workspace.WriteSettings({{"files/drive", QString::fromStdString(drive.string())}});
    }
    if (otherKey) {
        workspace.WriteSettings({{"cipher/seed", 12345}, {"cipher/roundSchedule", "0123456"}});
    }

    Window window;

    QCOMPARE(window.errors.messages, QStringList());
    QCOMPARE(window.Shown(), QStringLiteral("xxxxxxxx"));
    QCOMPARE(window.form->Lines().Text(), std::string("xxxxxxxx"));
    QCOMPARE(ReadFile(drive / "xf.txt"), std::string("xxxxxxxx"));
    // With another folder configured, the default one must stay without an "xf.txt"; with no
    // settings it is the one that gets it.
    QCOMPARE(std::filesystem::exists(workspace.Drive() / "xf.txt"), !otherDrive);

    // Encrypt then uses the tables start-up built for the configured key.
    window.Click("jiami");
    QCOMPARE(window.errors.messages, QStringList());
    // The setting "0123456" is read digit by digit into the seven round numbers 0 to 6. A
    // default-made CipherKey is the built-in key, which applies when the settings name none.
    const jiami::CipherKey key =
        otherKey ? jiami::CipherKey{12345u, {0, 1, 2, 3, 4, 5, 6}} : jiami::CipherKey{};
    // "xf.txt" is read again after Encrypt, when it holds the padded plaintext and no longer the
    // eight x of start-up. Had start-up built its tables for the wrong key, the two ciphertexts
    // would differ here.
    QVERIFY(ReadFile(drive / "yf.txt") == EncryptedWith(key, ReadFile(drive / "xf.txt")));
}

void Form1Test::encryptThenDecrypt() {
    Workspace workspace;
    Window window;

    window.Click("jiami");
    QCOMPARE(window.errors.messages, QStringList());
    QCOMPARE(window.Shown(), PaddedTextShown("xxxxxxxx", 8, 128));
    const std::string plaintext = workspace.Read("xf.txt");
    QCOMPARE(plaintext.size(), std::size_t{128});
    QVERIFY(plaintext.starts_with("xxxxxxxx\r\n"));
    // The padding stands at the very end of the file, with no line break after the date line.
    QVERIFY(plaintext.ends_with("   2003.3.1.        "));
    QCOMPARE(workspace.Read("yf.txt").size(), std::size_t{128});
    QVERIFY(workspace.Read("yf.txt") != plaintext);

    window.Click("jiemi");
    QCOMPARE(window.errors.messages, QStringList());
    QCOMPARE(workspace.Read("zf.txt"), plaintext);
    // Both commands append their progress to what is shown, so the lines of Decrypt follow the
    // closing line of Encrypt.
    QVERIFY(window.Shown().endsWith(QStringLiteral("结束\n解密过程\n结束")));
}

void Form1Test::typedTextBecomesPlaintext_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("plaintextStart");
    // The expected bytes are two literals side by side because a hex escape takes in every hex
    // digit after it: written as one, the letters "abc" would become part of the escape for 0xC4.
    QTest::newRow("on the same line") << QStringLiteral("中文abc")
                                      << QByteArray(
                                             "xxxxxxxx\xd6\xd0\xce\xc4"
                                             "abc\r\n");
    QTest::newRow("on a new line")
        << QStringLiteral("\n第二行") << QByteArray("xxxxxxxx\r\n\xb5\xda\xb6\xfe\xd0\xd0\r\n");
    // The text already ends in a break, so the sample's first character (0xD5 0xE2) follows at
    // once, with no blank line between. In the rows above, the missing break is added first.
    QTest::newRow("ending with a line break")
        << QStringLiteral("y\n") << QByteArray("xxxxxxxxy\r\n\xd5\xe2");
}

void Form1Test::typedTextBecomesPlaintext() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, plaintextStart);
    Workspace workspace;
    Window window;

    window.TypeAtEnd(typed);
    window.Click("jiami");

    QCOMPARE(window.errors.messages, QStringList());
    const std::string plaintext = workspace.Read("xf.txt");
    QVERIFY2(plaintext.starts_with(plaintextStart.toStdString()), plaintext.c_str());
    // Whatever the typed length, padding brings the file to whole units of 8 bytes.
    QCOMPARE(plaintext.size() % 8, std::size_t{0});
    QVERIFY(window.Shown().endsWith(QStringLiteral("加密过程\n结束")));
}

void Form1Test::unencodableTypedTextWritesNothing() {
    Workspace workspace;
    Window window;

    // The character lies outside GBK and, in Qt's UTF-16 text, takes two code units. It is typed
    // on the second line, so that the message has a line other than the first to name.
    window.TypeAtEnd(QStringLiteral("\nok \U0001F600"));
    const QString typedText = window.Shown();
    window.Click("jiami");

    QCOMPARE(window.errors.messages.size(), 1);
    const QString& message = window.errors.messages.first();
    // The code point itself has no digit 2, so the second check needs the 2 from elsewhere in the
    // message, such as the number of the line.
    QVERIFY2(message.contains(QStringLiteral("U+1F600")) && message.contains(u'2'),
             qPrintable(message));
    QVERIFY(message.endsWith(u'.'));
    // Still the content from start-up: encoding has to succeed for the whole text before the
    // plaintext file is touched, or a failed command would leave it half replaced.
    QCOMPARE(workspace.Read("xf.txt"), std::string("xxxxxxxx"));
    QVERIFY(!workspace.Exists("yf.txt"));
    QCOMPARE(window.Shown(), typedText);  // the user's text is still there to mend

    // Mended, the same text encrypts.
    QTest::keyClick(window.Memo(), Qt::Key_Backspace);
    window.Click("jiami");
    // The recorder keeps old messages, so a count that is still 1 means that the second Encrypt
    // raised no error.
    QCOMPARE(window.errors.messages.size(), 1);
    // One Backspace removed both code units of the character and left the space before it, hence
    // "ok " with its trailing blank. This also relies on the failed command leaving the cursor at
    // the end of the text.
    QVERIFY(workspace.Read("xf.txt").starts_with("xxxxxxxx\r\nok \r\n"));
}

// Such bytes have no faithful form as shown text, so encoding the text area's content again could
// not give them back. The rows demand the file's own bytes wherever the user did not type.
void Form1Test::openedFileEncryptsByteForByte_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("plaintextStart");
    // Bytes that are not GBK: a lead byte before a space, 0xFF, a lone lead byte at a line end,
    // and the euro sign 0x80 of code page 936.
    const QByteArray odd("\x81 a\xff\x80\r\n\xd6\xd0\xb5", 10);
    QTest::newRow("untouched") << odd << QString() << odd + "\r\n";
    // The "z" lands directly behind the lone lead byte 0xB5. That byte and all those before it
    // must come out as they were, with only the new letter added.
    QTest::newRow("edited elsewhere") << odd << QStringLiteral("z") << odd + "z\r\n";
    // Lines longer than the text area puts in one block of its document.
    const QByteArray longLines = QByteArray(3000, 'a') + "\r\n" + QByteArray(2500, '7') + "\xff";
    QTest::newRow("long lines, untouched") << longLines << QString() << longLines + "\r\n";
    QTest::newRow("long lines, edited") << longLines << QStringLiteral("z") << longLines + "z\r\n";
    // Many short lines, which share blocks of the text area's document.
    QByteArray shortLines;
    for (int i = 0; i < 5000; ++i) {
        shortLines += i % 3 == 0 ? QByteArray() : QByteArray::number(i) + "\xd6\xd0";
        shortLines += "\r\n";
    }
    // The undecodable bytes come last, behind 5000 lines, so an offset that drifts on the way
    // would spoil them.
    shortLines += odd;
    QTest::newRow("many short lines, edited")
        << shortLines << QStringLiteral("z") << shortLines + "z\r\n";
    // Only the breaks change, while the undecodable 0xFE 0x01 stays. The file ends in a break, so
    // the sample follows without another one.
    QTest::newRow("LF-only breaks become CR LF")
        << QByteArray("\xfe\x01\nb\n") << QString() << QByteArray("\xfe\x01\r\nb\r\n\xd5\xe2");
}

void Form1Test::openedFileEncryptsByteForByte() {
    QFETCH(QByteArray, file);
    QFETCH(QString, typed);
    QFETCH(QByteArray, plaintextStart);
    Workspace workspace;
    const std::filesystem::path path = workspace.Root() / "odd.txt";
    WriteFile(path, file.toStdString());
    Window window;
    window.dialog.answers.push_back(path);

    window.Click("open");
    if (!typed.isEmpty()) {
        window.TypeAtEnd(typed);
    }
    window.Click("jiami");

    QCOMPARE(window.errors.messages, QStringList());
    const std::string plaintext = workspace.Read("xf.txt");
    // Only the start is compared, because the sample lines, the date and the padding follow the
    // file's text.
    QCOMPARE(QByteArray::fromStdString(plaintext.substr(0, plaintextStart.size())), plaintextStart);

    window.Click("jiemi");
    QCOMPARE(workspace.Read("zf.txt"), plaintext);
}

// The same text is checked in two forms: `shown` has one line feed for each break, while `buffer`
// holds the bytes for the commands with every kind of break turned into CR LF.
void Form1Test::openLoadsConfirmedFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("buffer");
    QTest::newRow("GBK with CR LF")
        << QByteArray("\xd6\xd0\xce\xc4\r\nb") << QStringLiteral("中文\nb")
        << QByteArray("\xd6\xd0\xce\xc4\r\nb");
    QTest::newRow("LF-only breaks")
        << QByteArray("a\nb\n") << QStringLiteral("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR-only breaks")
        << QByteArray("a\rb") << QStringLiteral("a\nb") << QByteArray("a\r\nb");
    // The explicit length of 5 is needed: without it QByteArray would stop at the NUL, and the row
    // would write a file with just "ab" in it.
    QTest::newRow("a NUL ends the text")
        << QByteArray("ab\0cd", 5) << QStringLiteral("ab") << QByteArray("ab");
    // An empty file is a valid choice and clears the text area; it is not treated like a cancelled
    // dialog.
    QTest::newRow("empty file") << QByteArray() << QString() << QByteArray();
}

void Form1Test::openLoadsConfirmedFile() {
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    QFETCH(QByteArray, buffer);
    Workspace workspace;
    const std::filesystem::path path = workspace.Root() / "文件 name.txt";
    WriteFile(path, file.toStdString());
    Window window;
    // Gives Open unsaved text to replace. The comparison of the whole text below fails if any of
    // it is left.
    window.TypeAtEnd("typed, then replaced");
    window.dialog.answers.push_back(path);

    window.Click("open");

    QCOMPARE(window.dialog.calls, 1);
    QCOMPARE(window.errors.messages, QStringList());
    QCOMPARE(window.Shown(), shown);
    QCOMPARE(QByteArray::fromStdString(window.form->Lines().Text()), buffer);
}

void Form1Test::openFailureLeavesText_data() {
    QTest::addColumn<QString>("fileName");  // empty: the user cancels
    QTest::addColumn<qint64>("fileSize");   // -1: no such file
    QTest::addColumn<QString>("message");   // the start of the error, empty for none
    QTest::newRow("cancel") << QString() << qint64(0) << QString();
    QTest::newRow("typed name of no file")
        << QStringLiteral("missing.txt") << qint64(-1) << QStringLiteral("Cannot open file \"");
    // A size of -2 is this table's mark for a folder, which the test creates under the name
    // instead of a file.
    QTest::newRow("a folder") << QStringLiteral("folder") << qint64(-2)
                              << QStringLiteral("Cannot open file \"");
    // One byte over the limit. The file is all zero bytes, which would load as an empty text since
    // a NUL ends it, so the error has to come from the file's size.
    QTest::newRow("larger than the text area holds")
        << QStringLiteral("big.txt") << qint64(jiami::TextBuffer::Capacity + 1)
        << QStringLiteral("Text exceeds memo capacity.");
}

void Form1Test::openFailureLeavesText() {
    QFETCH(QString, fileName);
    QFETCH(qint64, fileSize);
    QFETCH(QString, message);
    Workspace workspace;
    const std::filesystem::path path = workspace.Root() / fileName.toStdString();
    if (fileSize == -2) {
        std::filesystem::create_directory(path);
    } else if (fileSize >= 0 && !fileName.isEmpty()) {
        WriteFile(path, "");
        // Growing the empty file fills it with zero bytes, so the large row needs no buffer of
        // that size in the test.
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(fileSize));
    }
    Window window;
    window.TypeAtEnd("\nyy");
    // With no answer queued, the dialog reports that the user cancelled; the dialog is still
    // counted as called once.
    if (!fileName.isEmpty()) {
        window.dialog.answers.push_back(path);
    }

    window.Click("open");

    QCOMPARE(window.dialog.calls, 1);
    QCOMPARE(window.Shown(), QStringLiteral("xxxxxxxx\nyy"));
    if (message.isEmpty()) {
        QCOMPARE(window.errors.messages, QStringList());
    } else {
        QCOMPARE(window.errors.messages.size(), 1);
        QVERIFY2(window.errors.messages.first().startsWith(message),
                 qPrintable(window.errors.messages.first()));
        QVERIFY(window.errors.messages.first().endsWith(u'.'));
        if (fileSize == -1) {
            QVERIFY(window.errors.messages.first().contains(QString::fromStdString(path.string())));
        }
    }
    // The typed text still counts.
    window.Click("jiami");
    // Shows that the text kept for the commands survived the failed Open too, and not just what is
    // on the screen.
    QVERIFY(workspace.Read("xf.txt").starts_with("xxxxxxxx\r\nyy\r\n"));
}

// Open reads only regular files and never waits: a FIFO (with a writer or without one) or a
// device is refused at once, naming it; a name's control characters show quoted.
void Form1Test::openRefusesWhatIsNoRegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownName");  // as the message names it, ROOT the folder's
    QTest::addColumn<QString>("reason");
    QTest::newRow("a FIFO without a writer") << "fifo"
                                             << "pipe"
                                             << "ROOT/pipe"
                                             << "File access denied";
    QTest::newRow("a FIFO with a writer") << "fifo+writer"
                                          << "pipe"
                                          << "ROOT/pipe"
                                          << "File access denied";
    QTest::newRow("a zero device") << "zero"
                                   << "zero"
                                   << "ROOT/zero"
                                   << "File access denied";
    // The name is quoted as a shell would take it, in joined pieces: the plain parts in single
    // quotes, the escape character as $'\033' and the bell as $'\a'. The quotes start before ROOT
    // because the whole path is quoted, not its last part alone.
    QTest::newRow("a missing name with an escape sequence") << "missing"
                                                            << "a\x1b]0;owned\x07"
                                                            << "'ROOT/a'$'\\033'']0;owned'$'\\a'"
                                                            << "No such file or directory";
}

void Form1Test::openRefusesWhatIsNoRegularFile() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, shownName);
    QFETCH(QString, reason);
    Workspace workspace;
    const std::filesystem::path path = workspace.Root() / name.toStdString();
    // Stays -1 unless the row wants a writer, and then the descriptor is held open across the
    // click on Open.
    int writer = -1;
    if (kind.startsWith(QLatin1String("fifo"))) {
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        if (kind.endsWith(QLatin1String("writer"))) {
            writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // never blocks on Linux
            QVERIFY(writer >= 0);
            // Four bytes wait in the pipe, so a read would succeed at once. The refusal must
            // therefore rest on the kind of file, not on there being nothing to read.
            QCOMPARE(::write(writer, "data", 4), ssize_t{4});
        }
    } else if (kind == QLatin1String("zero") &&
               !jiami::test::MakeDeviceCopy(path, jiami::test::ZeroDevice)) {
        QSKIP("making a device node needs CAP_MKNOD");
    }
    Window window;
    window.dialog.answers.push_back(path);
    window.Click("open");
    if (writer >= 0) {
        ::close(writer);
    }
    // The temporary folder's path is known only at run time, so the table carries ROOT in its
    // place.
    shownName.replace(QLatin1String("ROOT"), QString::fromStdString(workspace.Root().string()));
    // Comparing the whole list also proves that there was exactly one message. Passing both
    // arguments in one call fills the two places in a single pass, so a percent sign in the path
    // cannot be taken for a place to fill.
    QCOMPARE(window.errors.messages,
             QStringList{QStringLiteral("Cannot open file \"%1\". %2.").arg(shownName, reason)});
    QCOMPARE(window.Shown(), QStringLiteral("xxxxxxxx"));
}

void Form1Test::failingCommandShowsErrorAndGoesOn() {
    Workspace workspace;
    Window window;

    window.Click("jiemi");  // no yf.txt yet

    QCOMPARE(window.errors.messages, QStringList{QStringLiteral("File not found.")});
    // The heading of Decrypt is shown before the ciphertext is opened, so it stays after the
    // failure, without the closing line that a finished run adds.
    QCOMPARE(window.Shown(), QStringLiteral("xxxxxxxx\n解密过程"));
    QVERIFY(!workspace.Exists("zf.txt"));

    // Encrypt writes the "yf.txt" that was missing, after which Decrypt succeeds in the same
    // window. The single message counted below is the earlier one.
    window.Click("jiami");
    window.Click("jiemi");
    QCOMPARE(window.errors.messages.size(), 1);
    QCOMPARE(workspace.Read("zf.txt"), workspace.Read("xf.txt"));
}

void Form1Test::startupFailureStillOpensWindow() {
    Workspace workspace;
    // A drive folder under a regular file cannot be written, even by root.
    WriteFile(workspace.Root() / "plain", "");
    workspace.WriteSettings(
        {{"files/drive", QString::fromStdString((workspace.Root() / "plain" / "c").string())}});
    const std::filesystem::path opened = workspace.Root() / "a.txt";
    WriteFile(opened, "opened");

    Window window;

    QCOMPARE(window.errors.messages.size(), 1);
    QVERIFY(window.errors.messages.first().endsWith(u'.'));
    QVERIFY(window.form->isVisible());
    // The text area keeps its initial caption, because start-up failed before it could show its
    // own text.
    QCOMPARE(window.Shown(), QStringLiteral("Memo1"));

    window.dialog.answers.push_back(opened);
    // Open reads from a path outside the drive folder and works although that folder is unusable.
    window.Click("open");
    QCOMPARE(window.Shown(), QStringLiteral("opened"));
    window.Click("jiami");
    // Encrypt needs the drive folder again and adds the second error. A failed start-up does not
    // disable the button, and the cause is reported at each attempt.
    QCOMPARE(window.errors.messages.size(), 2);
}

void Form1Test::invalidSettingsRefuseCommands_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named");  // what the message names besides the file
    QTest::newRow("seed not a number")
        << QStringLiteral("cipher/seed") << QStringLiteral("abc") << QStringLiteral("cipher/seed");
    // 4294967296 is 2 to the 32nd, one more than a 32-bit unsigned number holds. It must be
    // refused, not wrapped round to 0.
    QTest::newRow("seed too large") << QStringLiteral("cipher/seed") << QStringLiteral("4294967296")
                                    << QStringLiteral("cipher/seed");
    QTest::newRow("schedule too short") << QStringLiteral("cipher/roundSchedule")
                                        << QStringLiteral("314159") << QStringLiteral("line 2");
    // The length of seven is right here, so it is the letter alone that makes the value invalid.
    QTest::newRow("schedule not digits")
        << QStringLiteral("cipher/roundSchedule") << QStringLiteral("31415x2")
        << QStringLiteral("cipher/roundSchedule");
    // Typos in the names: never the built-in key instead.
    QTest::newRow("section in capitals")
        << QStringLiteral("Cipher/seed") << QStringLiteral("banana") << QStringLiteral("line 1");
    QTest::newRow("key in capitals")
        << QStringLiteral("cipher/Seed") << QStringLiteral("banana") << QStringLiteral("line 2");
}

void Form1Test::invalidSettingsRefuseCommands() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, named);
    Workspace workspace;
    workspace.WriteSettings({{key, value}});

    Window window;

    QCOMPARE(window.errors.messages.size(), 1);
    const QString message = window.errors.messages.first();
    // The message has to name the settings file and the place in it, but must not repeat the value
    // found there.
    QVERIFY2(message.contains(QString::fromStdString(workspace.SettingsFile().string())) &&
                 message.contains(named) && !message.contains(value),
             qPrintable(message));
    QCOMPARE(window.Shown(), QStringLiteral("Memo1"));

    window.TypeAtEnd(" typed");
    window.Click("jiami");
    window.Click("jiemi");
    // Start-up, Encrypt and Decrypt each report the same error, so the bad settings stay in force
    // as a refusal and are not passed over after the first message.
    QCOMPARE(window.errors.messages, (QStringList{message, message, message}));
    QCOMPARE(window.Shown(), QStringLiteral("Memo1 typed"));
    // No command got as far as creating any of its files, and the unchanged text above shows that
    // none began its progress output either.
    QVERIFY(std::filesystem::is_empty(workspace.Drive()));
}

void Form1Test::exitClosesWithoutPrompt() {
    Workspace workspace;
    Window window;
    window.TypeAtEnd("unsaved");

    window.Click("exit");

    QVERIFY(!window.form->isVisible());
    QCOMPARE(window.errors.messages, QStringList());
    // Closing the window saves nothing: the typed word reaches no file, and "xf.txt" is as
    // start-up wrote it.
    QCOMPARE(workspace.Read("xf.txt"), std::string("xxxxxxxx"));
    QVERIFY(!workspace.Exists("yf.txt"));
}

// Supplies `main` with the application object that widgets need. As the class with Q_OBJECT is
// defined in this source file, the output of moc has to be included after it, or its meta-object
// would be undefined at link time.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
