#pragma once
// A program folder with the definitions database open, and fake mode
// switches that record their calls and clear the traces as the real ones do.
#include "TestDefinitions.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/Startup.h"
#include "core/State.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

class FilesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSharedState();
        ApplyFixedSettingsDefaults();
        ASSERT_TRUE(OpenTestDefinitions(home));
        home.dialogs().clear();
        Hooks() = UiHooks{};
        Hooks().switchToNormalMode = [this] {
            switches << QStringLiteral("normal");
            G.modeState.mode = 0;
            EraseTraces();
            G.view.viewsample = 1;
            G.view.viewaverage = G.view.viewmaxhold = G.view.viewb = G.view.viewab = 0;
        };
        Hooks().switchToEmcMode = [this] {
            switches << QStringLiteral("emc");
            G.modeState.mode = 1;
            EraseTraces();
        };
        Hooks().refreshMeasurePanel = [this] {
            ++panelRefreshes;
            panels << QStringLiteral("measure");
        };
        Hooks().refreshDetectorPanel = [this] { panels << QStringLiteral("detector"); };
        Hooks().refreshTrackingPanel = [this] { panels << QStringLiteral("tracking"); };
    }
    void TearDown() override
    {
        Hooks() = UiHooks{};
        CloseMainDb();
    }

    TestHome home;
    QStringList switches;
    int panelRefreshes = 0;
    QStringList panels;  // the panel refreshes in their order
};
