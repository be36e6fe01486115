#pragma once
// The report tests' chart (SetUpReportChart) with the sample trace shown;
// the preview open on a picture of its own.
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
        SetUpReportChart(home);
        G.view.viewsample = 1;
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
