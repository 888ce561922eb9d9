// SPDX-License-Identifier: MIT
// The lab's attack: the model finds a planted secret in a small range of seeds around it, from
// the demonstration text at the end or the first bytes, with the digits it cannot learn left
// unknown; the secret stays hidden until a search of its whole range ends (not after a cancel);
// the view shows the ciphertext, then the key found beside the secret and the text it decrypts;
// and the two weaknesses hold on the real tables.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <atomic>
#include <memory>

#include <sys/stat.h>

#include "analysis/block_bits.h"
#include "commands/commands.h"
#include "commands/gbk.h"
#include "commands/text_buffer.h"
#include "lab/attack_model.h"
#include "lab/attack_view.h"
#include "lab/chosen_attack_view.h"
#include "lab/heat_map_widget.h"
#include "lab/lab_session.h"
#include "lab/weakness_page.h"
#include "lab_fixture.h"
#include "support/test_files.h"

using namespace jiami;
using jiami::test::Key;

namespace {

// The secret `key` with the seed at `position` of the generator's order, and about `size`
// positions around it, within 0 .. 2^32 - 1.
AttackSecret Around(CipherKey key, std::uint64_t position, std::uint64_t size) {
    key.seed = SeedAtPosition(position);
    const std::uint64_t first = position > size / 2 ? position - size / 2 : 0;
    return {key, {first, std::min<std::uint64_t>(first + size - 1, 0xFFFFFFFFu)}, position};
}

// On two threads, or on every core (0).
KeySearchResult Search(const AttackModel& model, const std::atomic<bool>* cancel = nullptr,
                       unsigned threads = 2) {
    KeySearchOptions options;
    options.threads = threads;
    options.cancel = cancel;
    return SearchAttack(*model.Case(), options);
}

// Every text the view shows in a label or a text box.
QStringList ShownTexts(const QWidget& view) {
    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const QPlainTextEdit* edit : view.findChildren<QPlainTextEdit*>()) {
        texts << edit->toPlainText();
    }
    return texts;
}

bool Shows(const QWidget& view, const QString& text) {
    for (const QString& shown : ShownTexts(view)) {
        if (shown.contains(text)) {
            return true;
        }
    }
    return false;
}

QString Text(const QWidget& view, const char* name) {
    return view.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

void Click(QWidget& view, const char* name) {
    auto* button = view.findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY(button != nullptr);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

Q_DECLARE_METATYPE(jiami::KnownPlaintext)

class AttackViewTest : public QObject {
    Q_OBJECT

  private slots:
    void findsThePlantedSecret_data();
    void findsThePlantedSecret();
    void refusesWhatHoldsNothingToSearch_data();
    void refusesWhatHoldsNothingToSearch();
    void keepsTheSecretUntilASearchEnds();
    void drawsTheSecretWithinItsRange();
    void demonstrationPlaintextIsTheWindows();
    void viewRevealsTheSecretOnlyAfterTheSearch();
    void viewCancelKeepsTheSecretHidden();
    void viewShowsTheWeaknesses();
    void viewTakesAFile_data();
    void viewTakesAFile();
    void viewTakesTheWindowsFiles();
    void whyItFallsSpeaksOfThePlaintextChosen_data();
    void whyItFallsSpeaksOfThePlaintextChosen();
    void viewOffersTheAttacksWithoutKnownText();
};

// ---------------------------------------------------------------- the model

void AttackViewTest::findsThePlantedSecret_data() {
    QTest::addColumn<quint32>("position");  // of the secret seed, in the generator's order
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<QByteArray>("plaintext");
    QTest::addColumn<KnownPlaintext>("known");
    QTest::addColumn<QString>("learned");  // the schedule as found, '?' for unknown

    const QByteArray demo = QByteArray::fromStdString(DemonstrationPlaintext());
    const auto end = KnownPlaintext::DemonstrationAtEnd;
    const auto first = KnownPlaintext::FirstBytes;
    QTest::newRow("demonstration, repeated digits")
        << 2718281828u << "3141592" << demo << end << "3141592";
    QTest::newRow("demonstration, zeros and nines")
        << 123456u << "0090000" << demo << end << "0090000";
    QTest::newRow("demonstration, position 0") << 0u << "9999999" << demo << end << "9999999";
    QTest::newRow("demonstration, position 2^32-1")
        << 4294967295u << "5000005" << demo << end << "5000005";
    // Typed text before the demonstration text: the window's yf.txt after any edit. Each
    // length mod 8 gives another padding.
    for (std::size_t typed = 40; typed < 48; ++typed) {
        std::string text(typed, 'a');
        text += "\r\n" + DemonstrationText();
        const std::size_t padding = BlockSize - text.size() % BlockSize;
        text.append(padding, ' ');
        QTest::addRow("typed text, padding %zu", padding)
            << 99999999u << "8270461" << QByteArray::fromStdString(text) << end << "8270461";
    }
    const QByteArray file = QByteArray::fromStdString(test::RandomBytes(300));
    QTest::newRow("first bytes of a file") << 31337u << "7777777" << file << first << "7777777";
    // 24 bytes known: classes 0 to 2 only, and a tail of 4 bytes left as it is.
    QTest::newRow("first bytes of a short file")
        << 65536u << "1234567" << file.left(28) << first << "123????";
}

void AttackViewTest::findsThePlantedSecret() {
    QFETCH(quint32, position);
    QFETCH(QString, schedule);
    QFETCH(QByteArray, plaintext);
    QFETCH(KnownPlaintext, known);
    QFETCH(QString, learned);
    const AttackSecret secret = Around(Key(0, schedule.toLatin1().constData()), position, 4096);
    const std::uint32_t seed = secret.key.seed;
    AttackModel model(secret, plaintext.toStdString(), known);
    QCOMPARE(model.Ciphertext().size(), static_cast<std::size_t>(plaintext.size()));
    QVERIFY(model.Ciphertext() != model.Plaintext());

    model.Finish(Search(model));
    QVERIFY(!model.Result()->cancelled);
    QVERIFY(model.RevealedSecret().has_value());
    QCOMPARE(model.RevealedSecret()->seed, seed);
    const CandidateKey* found = model.FoundSecret();
    QVERIFY(found != nullptr);
    QCOMPARE(QString::fromStdString(ScheduleText(found->schedule)), learned);

    // Decrypted, the blocks of the classes learned are the plaintext; the others are '?'.
    std::string expected = plaintext.toStdString();
    for (std::size_t b = 0; b < expected.size() / BlockSize; ++b) {
        if (learned[static_cast<int>(b % ScheduleLength)] == u'?') {
            expected.replace(b * BlockSize, BlockSize, BlockSize, '?');
        }
    }
    QCOMPARE(model.DecryptWith(*found), expected);
}

void AttackViewTest::refusesWhatHoldsNothingToSearch_data() {
    QTest::addColumn<QByteArray>("plaintext");
    QTest::addColumn<KnownPlaintext>("known");
    QTest::newRow("empty") << QByteArray() << KnownPlaintext::DemonstrationAtEnd;
    QTest::newRow("shorter than a block") << QByteArray("abcdefg") << KnownPlaintext::FirstBytes;
    QTest::newRow("all 0xFF") << QByteArray(64, '\xff') << KnownPlaintext::FirstBytes;
}

void AttackViewTest::refusesWhatHoldsNothingToSearch() {
    QFETCH(QByteArray, plaintext);
    QFETCH(KnownPlaintext, known);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AttackModel({Key(1, "0000000"), {0, 255}},
                                                                plaintext.toStdString(), known));
}

void AttackViewTest::keepsTheSecretUntilASearchEnds() {
    const AttackSecret secret = Around(Key(0, "4444444"), 777777, 4096);
    const CipherKey key = secret.key;
    AttackModel model(secret, DemonstrationPlaintext(), KnownPlaintext::DemonstrationAtEnd);
    QVERIFY(!model.RevealedSecret());

    // A search cancelled before its end: the secret stays.
    const std::atomic<bool> cancelled{true};
    model.Finish(Search(model, &cancelled));
    QVERIFY(model.Result()->cancelled);
    QVERIFY(!model.RevealedSecret());
    QVERIFY(model.FoundSecret() == nullptr);

    // A finished search of another range says nothing of this one, nor one of the same numbers
    // taken as seeds by value.
    KeySearchOptions options;
    options.seeds = {0, 99};
    model.Finish(SearchKeys(model.Case()->guesses, options));
    QVERIFY(model.Result()->cancelled);
    QVERIFY(!model.RevealedSecret());
    options.seeds = model.Range();
    model.Finish(SearchKeys(model.Case()->guesses, options));
    QVERIFY(model.Result()->cancelled);
    QVERIFY(!model.RevealedSecret());

    model.Finish(Search(model));
    QVERIFY(model.RevealedSecret());
    QCOMPARE(model.RevealedSecret()->RoundSchedule, key.RoundSchedule);

    // The demonstration text looked for where it is not: the whole range fits no key.
    AttackModel wrong(secret, std::string(96, 'x'), KnownPlaintext::DemonstrationAtEnd);
    wrong.Finish(Search(wrong));
    QVERIFY(wrong.Result()->candidates.empty());
    QVERIFY(wrong.RevealedSecret());
    QVERIFY(wrong.FoundSecret() == nullptr);
}

void AttackViewTest::drawsTheSecretWithinItsRange() {
    std::mt19937_64 random(test::RandomSeed);
    for (int bits : {1, 24, 28, 32}) {
        for (int draw = 0; draw < 50; ++draw) {
            const AttackSecret secret = DrawAttackSecret(bits, random);
            QCOMPARE(secret.range.Size(), std::uint64_t{1} << bits);
            QCOMPARE(secret.range.first % secret.range.Size(), std::uint64_t{0});
            QVERIFY(secret.range.last <= 0xFFFFFFFFu);
            QVERIFY(secret.position >= secret.range.first && secret.position <= secret.range.last);
            QCOMPARE(secret.key.seed, SeedAtPosition(secret.position));
            for (int digit : secret.key.RoundSchedule) {
                QVERIFY(digit >= 0 && digit <= 9);
            }
        }
    }
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, DrawAttackSecret(0, random));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, DrawAttackSecret(33, random));
}

// What the view encrypts is byte for byte what the window's first 加密 writes as xf.txt.
void AttackViewTest::demonstrationPlaintextIsTheWindows() {
    test::TempFolder drive;
    TextBuffer buffer;
    std::shared_ptr<const KeyTables> key;
    StartupPreparation(buffer, drive.Path(), CipherKey{}, key);
    EncryptCommand(buffer, drive.Path(), *key);
    QCOMPARE(DemonstrationPlaintext(), test::ReadFile(drive / PlaintextFileName));
}

// ---------------------------------------------------------------- the view

void AttackViewTest::viewRevealsTheSecretOnlyAfterTheSearch() {
    test::TempFolder drive;
    LabSession session(LabKey(CipherKey{}, {}), drive.Path());
    AttackView view(session);
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // By default a range of 2^24 seeds, so that a class sees the search end.
    QCOMPARE(view.Model().Range().Size(), std::uint64_t{1} << 24);

    // The test finds the secret for itself, from what the view shows: the ciphertext.
    const KeySearchResult cracked = Search(view.Model(), nullptr, 0);
    QCOMPARE(cracked.candidates.size(), std::size_t{1});
    const CandidateKey& secret = cracked.candidates.front();
    const QString seed = QString::number(secret.seed);
    const QString schedule = QString::fromStdString(ScheduleText(secret.schedule));
    QVERIFY(!Text(view, "secretSeed").contains(seed));
    if (seed.size() >= 7) {  // a short number could stand anywhere by chance
        QVERIFY(!Shows(view, seed));
    }
    QVERIFY(!Text(view, "secretSchedule").contains(schedule));
    // The ciphertext, block by block; starred where the attacker knows the plaintext: the
    // demonstration text at the end, which the line "xxxxxxxx" keeps out of block 0.
    const QStringList rows = view.findChild<QPlainTextEdit*>(QStringLiteral("attackCiphertext"))
                                 ->toPlainText()
                                 .split(u'\n');
    QCOMPARE(rows.size(), 16);
    for (int r = 0; r < 16; ++r) {
        QString hex;
        for (int i = 0; i < 8; ++i) {
            hex += QStringLiteral(" %1").arg(
                static_cast<std::uint8_t>(view.Model().Ciphertext()[std::size_t(8 * r + i)]), 2, 16,
                QChar(u'0'));
        }
        QCOMPARE(rows[r],
                 QStringLiteral("%1%2 %3").arg(QChar(r == 0 ? u' ' : u'*')).arg(r, 6).arg(hex));
    }

    Click(view, "startSearch");
    QTRY_VERIFY_WITH_TIMEOUT(!view.Searching(), 120000);
    QCOMPARE(Text(view, "secretSeed"), seed);
    QCOMPARE(Text(view, "secretSchedule"), schedule);
    QCOMPARE(Text(view, "foundSeed"), seed);
    QCOMPARE(Text(view, "foundSchedule"), schedule);
    // A screen reader hears what each number is.
    const auto heard = [&view](const char* name) {
        return QAccessible::queryAccessibleInterface(view.findChild<QLabel*>(QLatin1String(name)))
            ->text(QAccessible::Name);
    };
    QCOMPARE(heard("foundSeed"), QStringLiteral("找到的种子 the seed found: ") + seed);
    QCOMPARE(heard("secretSchedule"),
             QStringLiteral("秘密的轮数表 the secret schedule: ") + schedule);
    QVERIFY(Text(view, "attackVerdict").contains(QStringLiteral("the key found is the secret")));
    QCOMPARE(view.findChild<QPlainTextEdit*>(QStringLiteral("attackDecrypted"))->toPlainText(),
             QString::fromStdU16String(GbkToUtf16(DemonstrationPlaintext()))
                 .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(view.findChild<QProgressBar*>(QStringLiteral("searchProgress"))->value(), 1000);
    // The rate measured gives the times of the bigger keys.
    QVERIFY(Text(view, "whyItFalls").contains(QStringLiteral("128 位密钥")));
    QVERIFY(!Text(view, "whyItFalls").contains(QStringLiteral("尚未测量")));

    // A new secret hides it again.
    Click(view, "newSecret");
    QVERIFY(!view.Model().RevealedSecret());
    QVERIFY(Text(view, "secretSeed").contains(QStringLiteral("hidden")));
}

void AttackViewTest::viewCancelKeepsTheSecretHidden() {
    test::TempFolder drive;
    LabSession session(LabKey(CipherKey{}, {}), drive.Path());
    AttackView view(session);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.findChild<QComboBox*>(QStringLiteral("attackScope"))->setCurrentIndex(3);  // every seed
    QCOMPARE(view.Model().Range().Size(), std::uint64_t{1} << 32);

    Click(view, "startSearch");
    QVERIFY(view.Searching());
    QVERIFY(!view.findChild<QPushButton*>(QStringLiteral("newSecret"))->isEnabled());
    QTRY_VERIFY(view.findChild<QProgressBar*>(QStringLiteral("searchProgress"))->value() > 0);
    Click(view, "cancelSearch");
    QTRY_VERIFY_WITH_TIMEOUT(!view.Searching(), 30000);
    QVERIFY(view.Model().Result()->cancelled);
    QVERIFY(view.Model().Result()->seedsSearched < view.Model().Range().Size());
    QVERIFY(!view.Model().RevealedSecret());
    QVERIFY(Text(view, "searchStatus").contains(QStringLiteral("cancelled")));
    QVERIFY(Text(view, "secretSeed").contains(QStringLiteral("hidden")));
    QVERIFY(view.findChild<QPushButton*>(QStringLiteral("startSearch"))->isEnabled());
    QVERIFY(!view.findChild<QPushButton*>(QStringLiteral("cancelSearch"))->isEnabled());
}

void AttackViewTest::viewShowsTheWeaknesses() {
    test::TempFolder drive;
    LabSession session(LabKey(CipherKey{}, {}), drive.Path());
    AttackView view(session);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.findChild<QTabWidget*>(QStringLiteral("attackTabs"))->setCurrentIndex(1);

    // Every key and round count leaves the all-0xFF block as it is.
    Click(view, "tryAllOnes");
    QVERIFY2(Text(view, "allOnesResult").contains(QStringLiteral("(210 gave ffffffffffffffff)")),
             qPrintable(Text(view, "allOnesResult")));
    Click(view, "showAllOnes");
    QCOMPARE(BlockHex(session.CurrentBlock()), std::string("ffffffffffffffff"));
    QCOMPARE(BlockHex(session.Trace().Result()), std::string("ffffffffffffffff"));

    // The built-in key's fixed points, and a block of them through a substitution.
    const QString fixed = Text(view, "fixedPoints");
    QVERIFY2(fixed.contains(QStringLiteral("57 fixed points")), qPrintable(fixed));
    QVERIFY(fixed.contains(QStringLiteral("(不变 unchanged)")));

    // One round is one substitution: a flipped bit reaches only the bits of its own column.
    Click(view, "measureSac");
    auto* page = view.findChild<WeaknessPage*>(QStringLiteral("weaknessPage"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->MeasuringSac(), 120000);
    auto* one = view.findChild<HeatMapWidget*>(QStringLiteral("sacOneRound"));
    auto* two = view.findChild<HeatMapWidget*>(QStringLiteral("sacTwoRounds"));
    QVERIFY(one->HasMatrix() && two->HasMatrix());
    int reachedByTwo = 0;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            const double p =
                one->Matrix()[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            if (i % 8 != j % 8) {
                QCOMPARE(p, 0.0);
            }
            reachedByTwo +=
                two->Matrix()[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] > 0;
        }
    }
    QVERIFY(reachedByTwo > 64 * 8);
    QVERIFY(Text(view, "sacInfo").contains(QStringLiteral("1 轮 87.5 %")));

    // Another key: the measurement is gone, the fixed points are the new key's.
    session.UseSessionKey(Key(1, "0000000"));
    QVERIFY(!one->HasMatrix());
    QVERIFY(Text(view, "fixedPoints") != fixed);
}

// A file refused leaves the view as it was, with the error, naming the file, in the session's
// one place.
void AttackViewTest::viewTakesAFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");  // empty: taken
    QTest::newRow("text") << "text"
                          << "";
    QTest::newRow("missing") << "missing"
                             << "File not found";
    QTest::newRow("FIFO") << "fifo"
                          << "File access denied";
    QTest::newRow("larger than 16 MiB") << "large"
                                        << "larger than 16 MiB";
    QTest::newRow("shorter than a block") << "short"
                                          << "no whole block";
}

void AttackViewTest::viewTakesAFile() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    test::TempFolder drive;
    const std::filesystem::path file = drive / "plain.txt";
    const std::string text = test::RandomBytes(100);
    if (kind == "text") {
        test::WriteFile(file, text);
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
    } else if (kind == "large") {
        test::WriteFile(file, "");
        std::filesystem::resize_file(file, (16u << 20) + 1);
    } else if (kind == "short") {
        test::WriteFile(file, "abc");
    }
    LabSession session(LabKey(CipherKey{}, {}), drive.Path());
    AttackView view(session);
    QSignalSpy errors(&session, &LabSession::ErrorRaised);
    const std::string before = view.Model().Ciphertext();

    QCOMPARE(view.UseFile(file), error.isEmpty());
    auto* source = view.findChild<QComboBox*>(QStringLiteral("attackSource"));
    if (error.isEmpty()) {
        QCOMPARE(errors.count(), 0);
        QCOMPARE(view.Model().Plaintext(), text);
        QCOMPARE(source->currentIndex(), 1);
        return;
    }
    QCOMPARE(errors.count(), 1);
    const QString message = errors.front().front().toString();
    QVERIFY2(message.contains(error) && message.contains(QStringLiteral("plain.txt")),
             qPrintable(message));
    QCOMPARE(view.Model().Plaintext(), DemonstrationPlaintext());
    QCOMPARE(source->currentIndex(), 0);
}

// The drive's xf.txt after the window's 加密 (the demonstration text at its end, one guess per
// padding), and the block panel's file, each a button away.
void AttackViewTest::viewTakesTheWindowsFiles() {
    test::TempFolder drive;
    TextBuffer buffer;
    std::shared_ptr<const KeyTables> key;
    StartupPreparation(buffer, drive.Path(), CipherKey{}, key);
    buffer.Add("typed before the demonstration text");
    EncryptCommand(buffer, drive.Path(), *key);
    const std::string xf = test::ReadFile(drive / PlaintextFileName);
    test::WriteFile(drive / "panel.bin", test::RandomBytes(64));
    LabSession session(LabKey(CipherKey{}, {}), drive.Path());
    AttackView view(session);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy errors(&session, &LabSession::ErrorRaised);

    view.findChild<QComboBox*>(QStringLiteral("attackSource"))->setCurrentIndex(1);
    QCOMPARE(view.Model().Plaintext(), xf);  // the panel has no file: the drive's xf.txt
    QCOMPARE(view.Model().Case()->guesses.size(), std::size_t{8});
    Click(view, "attackPanelFile");
    QCOMPARE(errors.count(), 1);  // no file in the panel yet
    QVERIFY(session.OpenFile(drive / "panel.bin", TraceDirection::Encrypt));
    Click(view, "attackPanelFile");
    QCOMPARE(view.Model().Plaintext(), test::RandomBytes(64));
    Click(view, "attackXf");
    QCOMPARE(view.Model().Plaintext(), xf);
    QCOMPARE(errors.count(), 1);
}

// "Why it falls" says what the attacker knows of the plaintext the learner chose: the
// demonstration text, or the file by its name, at its end or its first 56 bytes.
void AttackViewTest::whyItFallsSpeaksOfThePlaintextChosen_data() {
    QTest::addColumn<bool>("file");
    QTest::addColumn<int>("known");  // 0 at the end, 1 the first 56 bytes
    QTest::addColumn<QString>("says");
    QTest::newRow("the demonstration text, its end")
        << false << 0 << QStringLiteral("明文是示范文本, 攻击者知道它的末尾");
    QTest::newRow("the demonstration text, its first bytes")
        << false << 1 << QStringLiteral("the first 56 bytes of the demonstration text");
    QTest::newRow("a file, its end")
        << true << 0 << QStringLiteral("the file you chose, plain.txt, is taken to end with");
    QTest::newRow("a file, its first bytes")
        << true << 1 << QStringLiteral("the first 56 bytes of the file you chose, plain.txt");
}

void AttackViewTest::whyItFallsSpeaksOfThePlaintextChosen() {
    QFETCH(bool, file);
    QFETCH(int, known);
    QFETCH(QString, says);
    test::TempFolder drive;
    test::WriteFile(drive / "plain.txt", test::RandomBytes(100));
    LabSession session(LabKey(CipherKey{}, {}), drive.Path());
    AttackView view(session);
    view.findChild<QComboBox*>(QStringLiteral("attackKnown"))->setCurrentIndex(known);
    if (file) {
        QVERIFY(view.UseFile(drive / "plain.txt"));
    }
    const QString why = view.findChild<QLabel*>(QStringLiteral("whyItFalls"))->text();
    QVERIFY2(why.contains(says), qPrintable(why));
    if (file) {
        QVERIFY2(!why.contains(QStringLiteral("明文是示范文本")), qPrintable(why));
    }
}

// A chosen plaintext and "only that it is Chinese" are levels of what is known: each puts its
// attack in place of the key search, with its own plaintext (the file's panel goes, the
// plaintext cannot be chosen), and the tables read off chosen text end in the lesson. Back at a
// known text, the search returns with the file chosen before.
void AttackViewTest::viewOffersTheAttacksWithoutKnownText() {
    test::TempFolder drive;
    test::WriteFile(drive / "plain.txt", test::RandomBytes(100));
    LabSession session(LabKey(CipherKey{}, {}), drive.Path());
    AttackView view(session);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.UseFile(drive / "plain.txt"));
    auto* known = view.findChild<QComboBox*>(QStringLiteral("attackKnown"));
    auto* source = view.findChild<QComboBox*>(QStringLiteral("attackSource"));
    auto shown = [&view](const char* name) {
        return view.findChild<QWidget*>(QString::fromLatin1(name))->isVisible();
    };
    QVERIFY(shown("searchStatus") && shown("attackFilePanel"));

    const struct {
        int level;
        bool tables;
    } levels[] = {{2, true}, {3, false}};
    for (const auto& level : levels) {
        known->setCurrentIndex(level.level);
        QCoreApplication::processEvents();
        QVERIFY(shown("chosenAttackView"));
        QVERIFY(!shown("searchStatus") && !shown("attackCiphertext") && !shown("attackFilePanel"));
        QVERIFY(!source->isEnabled());
        QCOMPARE(shown("readTables"), level.tables);
        QCOMPARE(shown("chosenText"), level.tables);
        QCOMPARE(shown("searchText"), !level.tables);
        QCOMPARE(shown("textResult"), !level.tables);
    }

    known->setCurrentIndex(2);
    auto* attack = view.findChild<ChosenAttackView*>(QStringLiteral("chosenAttackView"));
    attack->SetSecret(Key(77, "3041592"), 0);
    view.findChild<QPushButton*>(QStringLiteral("readTables"))->click();
    const QString read = Text(view, "tablesResult");
    QVERIFY2(read.contains(QStringLiteral("Schedule read: 3041592 (the secret's: 3041592)")),
             qPrintable(read));
    QVERIFY2(read.contains(QStringLiteral("a 64-bit or 128-bit seed would not have helped; the "
                                          "tables are the key, and there is no key mixing")),
             qPrintable(read));

    known->setCurrentIndex(0);
    QCoreApplication::processEvents();
    QVERIFY(!shown("chosenAttackView"));
    QVERIFY(shown("searchStatus") && shown("attackFilePanel") && source->isEnabled());
    QCOMPARE(view.Model().Plaintext(), test::RandomBytes(100));
    QCOMPARE(view.Model().Case()->known, KnownPlaintext::DemonstrationAtEnd);
    known->setCurrentIndex(1);
    QCOMPARE(view.Model().Case()->known, KnownPlaintext::FirstBytes);
}

QTEST_MAIN(AttackViewTest)
#include "attack_view_test.moc"
