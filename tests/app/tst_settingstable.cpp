/*
 * Checks that the admin guide's table of setting keys matches SettingsTable::entries() row for
 * row. initTestCase reads the file named by BRELLOW_ADMIN_GUIDE, finds the table by its exact
 * header line, and stores each row's cells by key along with the keys' order. guideRow compares
 * each code entry's scope, type, default and description with the guide's row. guideHasNoOtherKeys
 * compares the order of the keys as a whole. resumeDefaultIsThePolicys ties the table's Resume
 * default to what ResumePolicy uses.
 */
#include <app/resumepolicy.h>
#include <app/settingstable.h>
#include <app/sitesettings.h>

#include <QFile>
#include <QSet>
#include <QTest>

using namespace Brellow;

// The admin guide's table of keys is what sites and agents go by: it must say what
// the code's table says, key for key.
class TestSettingsTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void guideRow_data();
    void guideRow();
    void guideHasNoOtherKeys();
    void resumeDefaultIsThePolicys();

private:
    // The cells of each row of the admin guide's table, by key as written (in backticks).
    QHash<QString, QStringList> m_rows;
    // Keys in the guide's order, so guideHasNoOtherKeys catches extra keys and a changed order,
    // which the hash alone cannot show.
    QStringList m_keysInOrder;
};

namespace {
// Must match the guide's header line exactly, spaces included, because indexOf compares whole
// lines.
const QString header = QStringLiteral("| Key | Scope | Type | Default | Meaning |");
}

void TestSettingsTable::initTestCase()
{
    QFile guide(QStringLiteral(BRELLOW_ADMIN_GUIDE));
    QVERIFY2(guide.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(guide.fileName()));
    const QStringList lines = QString::fromUtf8(guide.readAll()).split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(header);
    QVERIFY2(start >= 0, "the admin guide has no table of keys");
    // The line after the header must be the Markdown separator row, so data rows start two lines
    // below the header.
    QVERIFY(lines.size() > start + 1 && lines[start + 1].startsWith(QLatin1String("|---")));
    // The table ends at the first line that does not start with a bar, or at the end of the file.
    for (qsizetype i = start + 2; i < lines.size() && lines[i].startsWith(QLatin1Char('|')); ++i) {
        QStringList cells = lines[i].split(QLatin1Char('|'));
        // The text before the first bar and after the last one.
        QVERIFY2(cells.size() == 7 && cells.first().isEmpty() && cells.last().isEmpty(),
                 qPrintable(lines[i]));
        cells = cells.mid(1, 5);
        for (QString &cell : cells)
            cell = cell.trimmed();
        // A key listed twice fails here, before the second row can overwrite the first in the
        // hash.
        QVERIFY2(!m_rows.contains(cells.first()), qPrintable("twice: " + cells.first()));
        m_rows.insert(cells.first(), cells.mid(1));
        m_keysInOrder << cells.first();
    }
}

void TestSettingsTable::guideRow_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("cells");
    for (const SettingsTable::Entry &entry : SettingsTable::entries()) {
        // Keys in the guide are written in backticks, so the code's key is wrapped the same way to
        // look it up.
        QTest::newRow(entry.key.data()) << QStringLiteral("`%1`").arg(entry.key)
                                        << QStringList{SettingsTable::scopeName(entry.scope),
                                                       SettingsTable::typeName(entry.type),
                                                       entry.defaultText, entry.description};
    }
}

void TestSettingsTable::guideRow()
{
    QFETCH(QString, key);
    QFETCH(QStringList, cells);
    QVERIFY2(m_rows.contains(key), qPrintable("missing from the admin guide: " + key));
    QCOMPARE(m_rows.value(key), cells);
}

void TestSettingsTable::guideHasNoOtherKeys()
{
    QStringList codeKeys;
    for (const SettingsTable::Entry &entry : SettingsTable::entries())
        codeKeys << QStringLiteral("`%1`").arg(entry.key);
    QCOMPARE(m_keysInOrder, codeKeys);
}

void TestSettingsTable::resumeDefaultIsThePolicys()
{
    const QString text = SettingsTable::entry(Setting::Resume).defaultText;
    // The default is written in minutes. A text of 60 gives 60 × 60000 = 3600000 ms, and both the
    // empty site's policy and the text "an hour" must come to that value.
    QCOMPARE(ResumePolicy::fromSite(SiteSettings()).limitMs(), qint64(text.toDouble() * 60000));
    QCOMPARE(ResumePolicy::fromText(QStringLiteral("an hour"), QString()).limitMs(),
             qint64(text.toDouble() * 60000));
}

QTEST_APPLESS_MAIN(TestSettingsTable)
#include "tst_settingstable.moc"
