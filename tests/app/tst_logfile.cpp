/*
 * Tests LogFile on its own. Before every test and data row, init makes a fresh temporary folder.
 * Each test writes through a LogFile at brellow.log in that folder and reads the file back. The
 * helper texts strips each line's stamp and tab with linePattern, so checks compare only what was
 * written. It marks any line of another shape so that a stray or broken line fails the comparison.
 * The tests cover the move of the old log to previousFileName at open, cut's limit and its note,
 * the escaping of control characters, and the size cap, after which one last line is written and
 * nothing else.
 */
#include <app/logfile.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Brellow;

// The log file on its own: rotation at open, the cut of long texts, the size cap, escaping.
class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void openKeepsThePreviousLog_data();
    void openKeepsThePreviousLog();
    void unopenableLogWritesNothing();
    void cut_data();
    void cut();
    void longTextIsCutInTheFile();
    void capLineWrittenOnceAndNothingAfter_data();
    void capLineWrittenOnceAndNothingAfter();
    void escape_data();
    void escape();

private:
    // The same name in each test, but inside the folder init makes, so no test sees another test's
    // log.
    QString path() const { return m_dir->filePath(QStringLiteral("brellow.log")); }
    static QByteArray read(const QString &path);
    static QStringList texts(const QString &path);

    // Replaced in init before each test function and data row. This destroys the previous
    // QTemporaryDir, which removes its folder and files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Matches a stamp of weekday, month, day (space-padded or two digits), time and four-digit year,
// then a tab, then the written text, which is captured as group 1.
static const QRegularExpression
    linePattern(QStringLiteral("^\\w{3} \\w{3} [ \\d]?\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\\t(.*)$"));

void TestLogFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QByteArray TestLogFile::read(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, so tests can compare with an empty QByteArray without
    // checking that the file exists.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The texts of the file's lines; a line of another form is returned whole, marked.
QStringList TestLogFile::texts(const QString &path)
{
    QStringList lines = QString::fromUtf8(read(path)).split(QLatin1Char('\n'));
    // The file ends with a newline, so splitting leaves an empty last item that is not a line, and
    // it is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        const QRegularExpressionMatch match = linePattern.match(line);
        line = match.hasMatch() ? match.captured(1) : QStringLiteral("BAD LINE: ") + line;
    }
    return lines;
}

void TestLogFile::openKeepsThePreviousLog_data()
{
    QTest::addColumn<bool>("hadLog");
    QTest::addColumn<bool>("hadOlderLog");
    QTest::newRow("first run") << false << false;
    QTest::newRow("previous run") << true << false;
    QTest::newRow("previous and older run") << true << true;
    QTest::newRow("only an older run") << false << true;
}

void TestLogFile::openKeepsThePreviousLog()
{
    QFETCH(bool, hadLog);
    QFETCH(bool, hadOlderLog);
    // The previous log's name is the log path with .1 appended, and only that one earlier run is
    // kept.
    const QString previous = LogFile::previousFileName(path());
    QCOMPARE(previous, path() + QStringLiteral(".1"));
    const auto writeFile = [](const QString &name, const QByteArray &content) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    if (hadLog)
        QVERIFY(writeFile(path(), "the previous run\n"));
    if (hadOlderLog)
        QVERIFY(writeFile(previous, "an older run\n"));

    LogFile log(path());
    // open must move any existing brellow.log to .1 and start an empty file, so the file stays
    // empty until the first write.
    QVERIFY(log.open());
    QVERIFY(log.isOpen());
    QCOMPARE(read(path()), QByteArray());
    log.write(QStringLiteral("started"));
    QCOMPARE(texts(path()), QStringList{QStringLiteral("started")});

    // When there is a log to keep, the move replaces an older .1. With no log, an older .1 stays
    // as it was. With neither, no .1 is made.
    if (hadLog)
        QCOMPARE(read(previous), QByteArray("the previous run\n"));
    else if (hadOlderLog)
        QCOMPARE(read(previous), QByteArray("an older run\n"));
    else
        QVERIFY(!QFile::exists(previous));

    // The next start keeps this run and drops the one before.
    LogFile next(path());
    QVERIFY(next.open());
    // The second open moves this run's file over .1, so the line written above is now in the
    // previous log.
    QCOMPARE(texts(previous), QStringList{QStringLiteral("started")});
    QCOMPARE(read(path()), QByteArray());
}

void TestLogFile::unopenableLogWritesNothing()
{
    const QString missing = m_dir->filePath(QStringLiteral("no-such-folder/brellow.log"));
    LogFile log(missing);
    // The folder does not exist and open must not create it, so opening fails.
    QVERIFY(!log.open());
    QVERIFY(!log.isOpen());
    // Writing to a log that never opened creates neither the file nor its folder.
    log.write(QStringLiteral("nowhere to go"));
    QVERIFY(!QFile::exists(missing));
    QVERIFY(!QDir(m_dir->filePath(QStringLiteral("no-such-folder"))).exists());
}

void TestLogFile::cut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("expected");

    const QString a4096(4096, QLatin1Char('a'));
    QTest::newRow("short") << QStringLiteral("hello") << 4096 << QStringLiteral("hello");
    QTest::newRow("exactly at the limit") << a4096 << 4096 << a4096;
    // One character over the limit: the first 4096 are kept, and the note gives the limit and the
    // full length, 4097.
    QTest::newRow("one over") << a4096 + QLatin1Char('b') << 4096
                              << a4096 + QStringLiteral(" \u2026 [cut at 4096 of 4097 characters]");
    QTest::newRow("60 KB") << QString(61440, QLatin1Char('x')) << 4096
                           << QString(4096, QLatin1Char('x')) +
                                  QStringLiteral(" \u2026 [cut at 4096 of 61440 characters]");
    // U+1F600 is a surrogate pair: never split it.
    const QString pair = QStringLiteral("\U0001F600");
    // "abc" is followed by the pair at positions 3 and 4, for 8 in all. A cut at 4 would keep half
    // the pair, so the cut moves back to 3 and the note says 3 of 8.
    QTest::newRow("pair across the limit")
        << QStringLiteral("abc") + pair + QStringLiteral("def") << 4
        << QStringLiteral("abc \u2026 [cut at 3 of 8 characters]");
    // "ab" plus the pair ends exactly at 4, so the whole pair stays and the note says 4 of 7.
    QTest::newRow("pair before the limit")
        << QStringLiteral("ab") + pair + QStringLiteral("def") << 4
        << QStringLiteral("ab") + pair + QStringLiteral(" \u2026 [cut at 4 of 7 characters]");
}

void TestLogFile::cut()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(QString, expected);
    QCOMPARE(LogFile::cut(text, maxChars), expected);
}

// A long text with line breaks is cut, then escaped: still one line, with the note.
void TestLogFile::longTextIsCutInTheFile()
{
    LogFile log(path());
    QVERIFY(log.open());
    QString text;
    // Each line is "line " plus three padded digits plus a newline, which is 9 characters, so 1000
    // lines make 9000.
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("line %1\n").arg(i, 3, 10, QLatin1Char('0'));
    QCOMPARE(text.size(), 9000);
    log.write(text);
    log.write(QStringLiteral("after"));

    const QStringList lines = texts(path());
    QCOMPARE(lines.size(), 2);
    // The expected text is cut at the default limit first and then escaped, so its newlines become
    // backslash-n and the whole stays on one line of the file.
    QString expected = LogFile::escape(text.left(LogFile::DefaultMaxTextChars));
    expected += QStringLiteral(" \u2026 [cut at 4096 of 9000 characters]");
    QCOMPARE(lines.at(0), expected);
    QCOMPARE(lines.at(1), QStringLiteral("after"));
}

void TestLogFile::capLineWrittenOnceAndNothingAfter_data()
{
    QTest::addColumn<int>("textChars");
    QTest::newRow("short lines") << 10;
    QTest::newRow("lines of the text limit") << 4096;
    QTest::newRow("lines over the text limit") << 9000;
}

void TestLogFile::capLineWrittenOnceAndNothingAfter()
{
    QFETCH(int, textChars);
    // A small cap so the loop reaches it in a few lines. The loop also stops after 10000 writes,
    // so a cap that never triggers ends the test instead of hanging it.
    const qint64 cap = 20000;
    LogFile log(path(), cap);
    QVERIFY(log.open());
    int written = 0;
    while (!log.isFull() && written < 10000) {
        log.write(QString(textChars, QLatin1Char('a' + written % 26)));
        ++written;
    }
    QVERIFY(log.isFull());
    // The size at the moment isFull turns true; the 50 later writes must not change it.
    const qint64 sizeAtCap = QFileInfo(path()).size();
    for (int i = 0; i < 50; ++i)
        log.write(QStringLiteral("more"));
    QCOMPARE(QFileInfo(path()).size(), sizeAtCap);

    const QStringList lines = texts(path());
    const QString capLine =
        QStringLiteral("log size cap of 20000 bytes reached; nothing more is logged this run");
    QCOMPARE(lines.count(capLine), 1);
    QCOMPARE(lines.last(), capLine);
    // Every line before the cap line is whole, and together they stay within the cap.
    QCOMPARE(lines.size(), written);
    const QByteArray content = read(path());
    // Finds the start of the last line. The search begins before the final newline, so it finds
    // the newline that ends the line before the cap line.
    const qint64 beforeCapLine = content.lastIndexOf('\n', content.size() - 2) + 1;
    QVERIFY(beforeCapLine <= cap);
    // The lines before the cap line must fill the cap to within one more line. The slack is 100
    // bytes plus the text length, and for long texts the text is the cut limit plus 40 for the
    // note.
    QVERIFY(beforeCapLine > cap - 100 - qMin(textChars, LogFile::DefaultMaxTextChars + 40));
    QVERIFY(!lines.contains(QStringLiteral("more")));
}

void TestLogFile::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::newRow("plain") << QStringLiteral("started") << QStringLiteral("started");
    QTest::newRow("line breaks and tab")
        << QStringLiteral("a\nb\r\tc") << QStringLiteral("a\\nb\\r\\tc");
    QTest::newRow("nul and escape")
        << QString(QStringLiteral("a") + QChar(0) + QChar(0x1b) + QStringLiteral("b"))
        << QStringLiteral("a\\u0000\\u001bb");
    // DEL and the C1 range are written as backslash-u escapes with four hex digits, like the C0
    // characters.
    QTest::newRow("del and C1") << QString(QChar(0x7f)) + QChar(0x85) + QChar(0x9f)
                                << QStringLiteral("\\u007f\\u0085\\u009f");
    QTest::newRow("unicode separators")
        << QStringLiteral("x\u2028y\u2029z") << QStringLiteral("x\\u2028y\\u2029z");
    QTest::newRow("printable non-ASCII kept")
        << QStringLiteral("Grüße €") << QStringLiteral("Grüße €");
    // Backslashes are kept as they are. Only control characters and the two Unicode separators are
    // escaped.
    QTest::newRow("backslash kept") << QStringLiteral("a\\nb") << QStringLiteral("a\\nb");
    QTest::newRow("quotes kept") << QStringLiteral("say \"hi\"") << QStringLiteral("say \"hi\"");
    // Given as UTF-8 bytes: an umlaut and a character outside the basic plane. Both are printable,
    // so nothing is escaped.
    QTest::newRow("beyond the basic plane kept")
        << QString::fromUtf8("K\xc3\xa4the \xf0\x9f\x98\x80")
        << QString::fromUtf8("K\xc3\xa4the \xf0\x9f\x98\x80");
}

void TestLogFile::escape()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(LogFile::escape(text), logged);

    // Besides the static function, the text also goes through a real write, to check that the file
    // holds the escaped form after the stamp.
    LogFile log(path());
    QVERIFY(log.open());
    log.write(text);
    QCOMPARE(texts(path()), QStringList{logged});
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
