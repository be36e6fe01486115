#pragma once
// A definitions database, a level window of -200..0 and a flat sample trace
// at -40 dBm, as the report tests use; the preview open on a picture of its own.
#include "TestDefinitions.h"
#include "core/DefinitionsDb.h"
#include "core/Startup.h"
#include "core/State.h"
#include "preview/Preview.h"

#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <gtest/gtest.h>

class PreviewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        InitSharedState();
        OpenTestDefinitions(home);
        QSqlQuery(MainDb()).exec(QStringLiteral("delete from knownsignals"));
        auto& s = G.scale;
        s.startfreq = 0;
        s.stopfreq = 1000;
        s.grafikmin = -200;
        s.grafikmax = 0;
        G.analyzer.span = 1000;
        G.analyzer.bandwith = 120;
        G.analyzer.reflevel = -20;
        G.analyzer.dbPerDiv = 10;
        G.analyzer.unitName = QStringLiteral("dBmW");
        G.view = ViewFlags{};
        G.view.viewsample = 1;
        G.print.printDate = 0;
        G.traces.pointCount = 2001;
        for (int i = 1; i <= 2001; ++i)
            G.traces.sampleTrace[size_t(i)] = -100;
        PreviewSurface().setSize(QSize(800, 600));
        PreviewSurface().setDpi(96);
    }
    void TearDown() override
    {
        G.display.previewOpen = 0;
        CloseMainDb();
        QLocale::setDefault(QLocale::system());
    }

    // Limit line 1 from 30 to 230 MHz at the level (dBm).
    void limitLine1(double dbm)
    {
        G.view.viewlimitmax = 1;
        G.limits.maxholdLimitNr = 99;
        G.limits.maxholdname = QStringLiteral("Class B");
        QSqlQuery q(MainDb());
        q.prepare(QStringLiteral("insert into limitdef (limitnr, frequency, level_dbmw) values (99, ?, ?)"));
        for (double f : {30.0, 230.0}) {
            q.addBindValue(f);
            q.addBindValue(dbm);
            ASSERT_TRUE(q.exec());
        }
    }

    TestHome home;
};
