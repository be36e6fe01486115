#include "TestHome.h"
#include "core/Startup.h"
#include "files/MeasurementFile.h"
#include "platform/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace MeasurementFormat;

namespace {

class MeasurementFileTest : public ::testing::Test {
protected:
    // Resets the shared state G before every case, so paths and values one case sets in G do not
    // carry into the next.
    void SetUp() override { InitSharedState(); }
    // Scratch location: file() gives the path of a name inside path(), and every file and folder
    // the cases make lives there.
    TestHome home{false};
};

QStringList columnsOf(const QSqlDatabase& db, const QString& table)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("pragma table_info(") + table + QLatin1Char(')'));
    while (q.next())
        out << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
    return out;
}

TEST_F(MeasurementFileTest, CreatesThreeEmptyTablesWithTheirFieldsInOrder)
{
    // The configured path ends in three blanks. The checks below find the file under the name
    // without them, so creation has to drop them.
    G.paths.measFilePath = home.file(QStringLiteral("run.emc")) + QStringLiteral("   ");
    ASSERT_TRUE(CreateMeasurementFile());
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("run.emc"))));
    // Counts the files in the scratch folder, hidden ones included: exactly one means creation
    // left nothing beside run.emc.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left

    MeasurementFileReader r;
    ASSERT_TRUE(r.open(home.file(QStringLiteral("run.emc"))));
    const QStringList m = columnsOf(r.database(), QStringLiteral("Measurement"));
    // The Measurement table has 16 columns; only the first and the last are pinned here.
    ASSERT_EQ(m.size(), 16);
    EXPECT_EQ(m.first(), QStringLiteral("Frequency REAL"));
    EXPECT_EQ(m.last(), QStringLiteral("V_QPeak_dBmW REAL"));
    EXPECT_EQ(columnsOf(r.database(), QStringLiteral("Limitlines")),
              (QStringList{QStringLiteral("avefreq REAL"), QStringLiteral("Average_dBmW REAL"),
                           QStringLiteral("maxfreq REAL"), QStringLiteral("Maxhold_dBmW REAL")}));
    const QStringList s = columnsOf(r.database(), QStringLiteral("Settings"));
    // Settings has 40 columns. Spot checks at indexes 0, 8, 23, 32 and 39 pin types that differ,
    // including the sized TEXT(20) and the unsized TEXT.
    ASSERT_EQ(s.size(), 40);
    EXPECT_EQ(s[0], QStringLiteral("Vernr SMALLINT"));
    EXPECT_EQ(s[8], QStringLiteral("unit TEXT(20)"));
    EXPECT_EQ(s[23], QStringLiteral("Mode TINYINT"));
    EXPECT_EQ(s[32], QStringLiteral("note TEXT"));
    EXPECT_EQ(s[39], QStringLiteral("ambidist SMALLINT"));
    // A new file carries the tables but no data: no measurement rows and an empty settings map.
    EXPECT_TRUE(r.rows().empty());
    EXPECT_TRUE(r.settings().isEmpty());
}

TEST_F(MeasurementFileTest, ReplacesAnOldFileOnlyWhenTheNewOneIsComplete)
{
    // Creates the file, adds one row without begin(), then creates again at the same path. The
    // second creation has to leave an empty file rather than keep the row.
    const QString path = home.file(QStringLiteral("old.mes"));
    ASSERT_TRUE(CreateMeasurementFileAt(path));
    {
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(path));
        MeasurementRow row;
        row.value[Frequency] = 100.f;
        ASSERT_TRUE(w.appendRow(row));
    }
    // Recreated: empty again.
    ASSERT_TRUE(CreateMeasurementFileAt(path));
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(path));
    EXPECT_TRUE(r.rows().empty());
    r.close();

    // A folder that does not exist: failure and nothing left behind.
    EXPECT_FALSE(CreateMeasurementFileAt(home.file(QStringLiteral("missing/x.mes"))));
    // A failed creation makes no folder on the way to the target.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("missing"))));

    // A target that cannot be replaced (a folder of that name) keeps what it is.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("dir.mes")));
    EXPECT_FALSE(CreateMeasurementFileAt(home.file(QStringLiteral("dir.mes"))));
    EXPECT_TRUE(QFileInfo(home.file(QStringLiteral("dir.mes"))).isDir());
    // Only old.mes counts here, because the Files filter leaves out the dir.mes folder. One file
    // means the refused creation left no temporary behind.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// One writer stores rows that fill other columns one after another (a
// trace's rows, then one of fewer columns, then the first kind again): each
// value lands in its own column, and a column a row leaves out stays empty.
TEST_F(MeasurementFileTest, RowsOfOtherColumnsInOneWriterKeepEachValueInItsColumn)
{
    // Row 3 fills only Frequency and row 4 fills Frequency and QPeak. A value landing in another
    // row's column, or Sample and Maxhold carried forward from row 2, shows up as a mismatch
    // below.
    const QString path = home.file(QStringLiteral("mixed.mes"));
    ASSERT_TRUE(CreateMeasurementFileAt(path));
    const std::vector<std::vector<std::pair<Column, float>>> written = {
        {{Frequency, 1.f}, {Sample, -10.f}, {Maxhold, -5.f}},
        {{Frequency, 2.f}, {Sample, -11.f}, {Maxhold, -6.f}},
        {{Frequency, 3.f}},
        {{Frequency, 4.f}, {QPeak, -7.f}},
        {{Frequency, 5.f}, {Sample, -12.f}, {Maxhold, -8.f}},
    };
    {
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(path));
        // All five appends run between begin() and commit() on one open writer, which is the case
        // the column switching has to survive.
        ASSERT_TRUE(w.begin());
        for (const auto& values : written) {
            MeasurementRow row;
            for (const auto& [column, value] : values)
                row.value[column] = value;
            ASSERT_TRUE(w.appendRow(row));
        }
        ASSERT_TRUE(w.commit());
    }
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(path));
    const auto rows = r.rows();
    // Frequencies 1 to 5 rise in write order, so row i read back is row i written, whichever way
    // the reader orders rows.
    ASSERT_EQ(rows.size(), written.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Built the same way from a default row, so each column a written row left out is compared
        // against the default empty value.
        MeasurementRow expected;
        for (const auto& [column, value] : written[i])
            expected.value[column] = value;
        // Compares every one of the ColumnCount columns, not only the ones written.
        for (int c = 0; c < ColumnCount; ++c)
            EXPECT_EQ(rows[i].value[c], expected.value[c]) << "row " << i << ", column " << c;
    }
}

// A step in a limit line is two points at one frequency: every reader (the
// chart, the report, the run) gets them in the order written, even where an
// index of the file would hand them out in another.
TEST_F(MeasurementFileTest, LimitPointsAtOneFrequencyKeepTheOrderWritten)
{
    const QString path = home.file(QStringLiteral("step.mes"));
    ASSERT_TRUE(CreateMeasurementFileAt(path));
    {
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(path));
        ASSERT_TRUE(w.begin());
        ASSERT_TRUE(w.writeLimitlines({{30, -60}, {100, -60}, {100, -50}, {300, -50}}, {}));
        QSqlQuery q(w.database());
        // This index orders by frequency, then by level descending, so walking it would give (100,
        // -50) before (100, -60). The checks below require the written order instead.
        ASSERT_TRUE(q.exec(QStringLiteral("create index ByLevel on Limitlines (maxfreq, Maxhold_dBmW desc)")));
        ASSERT_TRUE(w.commit());
    }
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(path));
    // The order is checked through the reader and, on the same database, through ReadLimitLine.
    const auto line = r.limitLine(1);
    ASSERT_EQ(line.size(), 4u);
    EXPECT_FLOAT_EQ(line[1].level, -60.f);
    EXPECT_FLOAT_EQ(line[2].level, -50.f);
    const auto run = ReadLimitLine(r.database(), 1);
    ASSERT_EQ(run.size(), 4u);
    EXPECT_FLOAT_EQ(run[1].level, -60.f);
}

TEST_F(MeasurementFileTest, ReaderSkipsEmptyLimitRowsAndCopesWithBrokenFiles)
{
    const QString path = home.file(QStringLiteral("lim.mes"));
    ASSERT_TRUE(CreateMeasurementFileAt(path));
    {
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(path));
        ASSERT_TRUE(w.begin());
        ASSERT_TRUE(w.writeLimitlines({{30, -77}, {230, -77}, {1000, -70}}, {{0.15f, -51}}));
        // Written out of order as 300, 100, 200, each with Maxhold at minus a tenth of the
        // frequency (300 gives -30).
        for (float f : {300.f, 100.f, 200.f}) {
            MeasurementRow row;
            row.value[Frequency] = f;
            row.value[Maxhold] = -f / 10;
            ASSERT_TRUE(w.appendRow(row));
        }
        // Keys are given in mixed case, "vernr" and "MODE"; the reads below find them as lowercase
        // "vernr" and "mode".
        ASSERT_TRUE(w.appendSettings({{QStringLiteral("vernr"), 100}, {QStringLiteral("MODE"), 0}}));
        ASSERT_TRUE(w.commit());
    }
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(path));
    EXPECT_EQ(r.limitLine(1).size(), 3u);
    ASSERT_EQ(r.limitLine(2).size(), 1u);  // the shorter line's empty rows carry no point
    EXPECT_FLOAT_EQ(r.limitLine(2)[0].frequency, 0.15f);
    const auto rows = r.rows();
    ASSERT_EQ(rows.size(), 3u);
    // The first row read is 100, not the first one written (300), so rows() comes back sorted by
    // frequency.
    EXPECT_FLOAT_EQ(*rows[0].at(Frequency), 100.f);
    // Average was never set, so at() gives no value rather than zero.
    EXPECT_FALSE(rows[0].at(Average).has_value());
    // Starting at 150 leaves 200 and 300; with 1 as the second argument, one row is expected.
    EXPECT_EQ(r.rowsFrom(150.f, 1).size(), 1u);
    EXPECT_EQ(r.settings().value(QStringLiteral("vernr")).toInt(), 100);
    EXPECT_EQ(r.settings().value(QStringLiteral("mode")).toInt(), 0);
    r.close();

    // Not a database, or a database without the tables: nothing, never a crash.
    QFile junk(home.file(QStringLiteral("junk.mes")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database at all, just text");
    junk.close();
    // A plain text file fails to open, and a reader whose open failed returns no rows.
    EXPECT_FALSE(r.open(junk.fileName()));
    EXPECT_TRUE(r.rows().empty());
    EXPECT_FALSE(r.open(home.file(QStringLiteral("none.mes"))));
    // Opening a path that does not exist fails without creating a file there.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("none.mes"))));
}

}  // namespace
