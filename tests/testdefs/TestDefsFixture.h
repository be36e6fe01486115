#pragma once
// A copy of the template database opened as the definitions database, with
// a few tests, configurations and components of our own.
#include "TestDefinitions.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/Startup.h"
#include "core/State.h"
#include "emc/EmcEngine.h"
#include "testdefs/TestDefs.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

class TestDefsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSharedState();
        ApplyFixedSettingsDefaults();
        ASSERT_TRUE(OpenTestDefinitions(home));
        exec("delete from test");  // the tests below bring their own
        // The real loader, counted: what it loads is what the tab must show.
        Hooks().loadEmcTest = [this] {
            ++loads;
            LoadEmcTest();
        };
        // Components: an antenna at 3 m, a loss, a gain.
        exec("insert into loshead (losnr, LosName, lostyp, Distance) values (11, 'Bicon', 0, 3)");
        exec("insert into loshead (losnr, LosName, lostyp, Distance) values (12, 'Cable 5m', 1, 0)");
        exec("insert into loshead (losnr, LosName, lostyp, Distance) values (13, 'Preamp', 2, 0)");
        exec("insert into config (ConfigName, DeviceA, DeviceB, DeviceC, DeviceD, DeviceE) "
             "values ('Lab', 11, 12, 13, 12, 13)");
        exec("insert into config (ConfigName, DeviceA, DeviceB, DeviceC) values ('Open site', 12, 13, 99)");
        // Ordered by name without regard to case, "conducted" comes first.
        exec("insert into test (Name, memo, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, "
             "step, steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, "
             "ambient, tgon) values ('Radiated', 'note', 'Lab', 1, 3, 1, -1, 1, 'dBµV', -40, 10, 0, 120, 1, 30, "
             "1000, 20, 1, 6, -1, 0, -1, 0)");
        exec("insert into test (Name, memo, config, peak, average, mode, ref, atten, unit, startfreq, stopfreq, "
             "meastime, limitbezug) values ('conducted', 'mine', 'Gone', 0, 2, 1, -40, 25, 'nounit', 0.15, 30, 0, 0)");
        TestViews().refreshAll();
    }
    void TearDown() override
    {
        Hooks().loadEmcTest = nullptr;
        CloseMainDb();
    }

    void exec(const char* sql)
    {
        QSqlQuery q(MainDb());
        ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << sql << q.lastError().text().toStdString();
    }
    // A field of the row named name in table (name field nameField).
    QVariant stored(const QString& table, const QString& nameField, const QString& name, const QString& field)
    {
        QSqlQuery q(MainDb());
        q.prepare(QStringLiteral("select * from %1 where %2 = ?").arg(table, nameField));
        q.addBindValue(name);
        if (!q.exec() || !q.next())
            return {};
        return q.record().value(field);
    }
    QVariant testField(const QString& name, const QString& field)
    {
        return stored(QStringLiteral("test"), QStringLiteral("Name"), name, field);
    }
    int count(const char* table)
    {
        QSqlQuery q(MainDb());
        q.exec(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Makes the named test current on the tab, as the test chooser does.
    void current(const QString& name) { ASSERT_TRUE(TestViews().testData1.findFirst(QStringLiteral("Name"), name)); }

    TestHome home;
    int loads = 0;
};
