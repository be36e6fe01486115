/*
 * Checks the two ways a measurement reaches disk. The first is WriteMeasurementFile after
 * CreateMeasurementFile, read back through MeasurementFileReader. The second is
 * AutoSaveMeasurement, which names each file from a base name and a counter and reports a failure
 * as a dialog message. DefinitionsFixture supplies the scratch home, its dialog recorder and the
 * templates that limit numbers 1 and 2 refer to.
 */
#include "TestDefinitions.h"
#include "core/DefinitionsDb.h"
#include "core/Startup.h"
#include "core/State.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace MeasurementFormat;

namespace {

class SaveMeasurementTest : public DefinitionsFixture {};

TEST_F(SaveMeasurementTest, WritesEveryPointTheLimitLinesAndTheSettingsRow)
{
    G.scale.startfreq = 30;
    G.scale.stopfreq = 1000;
    G.traces.sampleTrace[1] = -75;
    G.traces.sampleTrace[2] = -76;
    G.limits.maxholdLimitNr = 1;   // four points in the template
    G.limits.averageLimitNr = 2;   // five points
    G.workplace.configname = QStringLiteral("Lab");
    G.paths.measFilePath = home.file(QStringLiteral("m.mes"));
    ASSERT_TRUE(CreateMeasurementFile());
    ASSERT_TRUE(WriteMeasurementFile());

    MeasurementFileReader r;
    ASSERT_TRUE(r.open(G.paths.measFilePath));
    const auto rows = r.rows();
    // The range 30 to 1000 is stored as 2001 points: the first at exactly 30, the last at 1000
    // within a float tolerance.
    ASSERT_EQ(rows.size(), 2001u);
    EXPECT_FLOAT_EQ(*rows.front().at(Frequency), 30.f);
    EXPECT_NEAR(*rows.back().at(Frequency), 1000.f, 1e-3);
    EXPECT_FLOAT_EQ(*rows[0].at(Sample), -30.f);
    EXPECT_FLOAT_EQ(*rows[1].at(Sample), -30.4f);
    // QPeak is stored as 0, while HAverage is left empty.
    EXPECT_FLOAT_EQ(*rows[0].at(QPeak), 0.f);
    EXPECT_FALSE(rows[0].at(HAverage).has_value());
    EXPECT_EQ(r.limitLine(1).size(), 4u);
    EXPECT_EQ(r.limitLine(2).size(), 5u);
    const QVariantMap s = r.settings();
    EXPECT_EQ(s.value(QStringLiteral("vernr")).toInt(), 100);
    EXPECT_EQ(s.value(QStringLiteral("mode")).toInt(), 0);
    // Text settings come back padded to their field widths, 80 characters for configname and 800
    // for note, while ambient stays NULL.
    EXPECT_EQ(s.value(QStringLiteral("configname")).toString().size(), 80);
    EXPECT_EQ(s.value(QStringLiteral("note")).toString().size(), 800);
    EXPECT_TRUE(s.value(QStringLiteral("ambient")).isNull());
}

TEST_F(SaveMeasurementTest, AutoSaveNamesFilesByCounterAndReportsABadName)
{
    G.autostore.autostoreBaseName = home.file(QStringLiteral("auto"));
    G.autostore.autostoreCounter = 7;
    AutoSaveMeasurement();
    // Base name, counter and ".mes" make auto7.mes, and the counter then advances to 8.
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("auto7.mes"))));
    EXPECT_EQ(G.autostore.autostoreCounter, 8);
    EXPECT_TRUE(home.dialogs().messages().isEmpty());

    G.autostore.autostoreBaseName = home.file(QStringLiteral("missing/auto"));
    AutoSaveMeasurement();
    // Message parts are split by pairs of carriage returns: the title before "|", then the text,
    // the path tried and the system's error text.
    const QChar CR(13);
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Auto Save|Bad Filename") + CR + CR + home.file(QStringLiteral("missing/auto8.mes")) +
                          CR + CR + QStringLiteral("No such file or directory")});
    // The counter advances from 8 to 9 even though this save failed.
    EXPECT_EQ(G.autostore.autostoreCounter, 9);
}

}  // namespace
