/*
 * Holds the one shared state G and its reset steps. ZeroSharedState returns every field to its
 * initializer but keeps the three database connection names. ApplyFixedSettingsDefaults sets the
 * placement, link and path fields that the settings record carries, and ApplyDefaults fills in the
 * rest. LoadDefaultSettings calls the fixed defaults only when the settings file cannot be read.
 */
#include "State.h"

#include "KeyFilter.h"
#include "platform/ProgramFolder.h"

#include <QLocale>

SharedState G;

void ZeroSharedState()
{
    // Connections belong to the code that opened them; keep their names so
    // they can still be closed.
    DbHandles keep = G.db;
    // Assigning a fresh SharedState resets every field, the other members of G.db included, to its
    // initializer.
    G = SharedState{};
    G.db.mainDb = keep.mainDb;
    G.db.viewDb = keep.viewDb;
    G.db.measDb = keep.measDb;
}

void ApplyFixedSettingsDefaults()
{
    G.layout.grafikWindowState = 0;
    G.layout.grafikLeft = 0;
    G.layout.grafikTop = 0;
    G.layout.grafikWidth = 7200;
    G.layout.grafikHeight = 7200;
    G.layout.levelmeterLeft = 7300;
    G.layout.levelmeterTop = 0;
    G.link.baudRate = 19200;
    G.link.comPort = 2;
    G.paths.mainDbPath = ProgramFile(QStringLiteral("default.mdb"));
}

void ApplyDefaults()
{
    G.link.maxFrequency = 1050.0f;
    G.service.noiseValue = 50;
    G.service.serialTimeout = 4;
    G.service.lastingFaultMs = LastingFaultDefaultMs;
    G.service.newRateSettleMs = NewRateSettleDefaultMs;

    auto& a = G.analyzer;
    a.reflevel = -30.0f;
    a.centerfreq = 500.0f;
    a.attenuator = 10.0f;
    a.dbPerDiv = 10;
    a.unitoffset = 0.0f;
    a.unitName = QStringLiteral("dBmW");
    a.span = 1000;
    a.bandwith = 1000;
    a.settingMemory = 1;
    a.tglevel = -50.0f;

    // Slots 1..10 get the names "0".."9"; slot 0 stays as zeroed.
    for (int i = 1; i <= 10; ++i)
        G.memories.settingMemoryNames[size_t(i)] = QString::number(i - 1);
    G.memories.settingMemoryCount = 10;

    G.trigger.triggerLevel = -30.0f;
    G.qp = QpTimeConstants{2, 2, 320, 1100};
    G.traces.pointCount = SweepPoints;

    auto& s = G.scale;
    s.startfreq = 0.0f;
    s.stopfreq = 1000.0f;
    s.zoomStart = 10.0f;
    s.zoomSpan = 10.0f;
    // The minimum of 1000 lies above the maximum of -1000, the same pair that EraseTraces sets.
    s.grafikmin = 1000;
    s.grafikmax = -1000;

    G.view.viewb = 1;
    G.view.viewsample = 1;
    G.view.viewaverage = 1;
    G.view.viewqpeak = 1;

    G.cursor.cursorAX = 100000;
    G.cursor.cursorBX = 200000;
    G.cursor.chartRedrawn = 1;
    G.peak.peakLevel = -1000;

    static const uint32_t colorDefaults[ColorTable::Count] = {
        0xC0C0C0, 0x008080, 0xC0C0C0, 0x808080, 0x0000FF, 0x0000FF, 0x008000,
        0x0000FF, 0xFF0000, 0x808000, 0x800080, 0x800080, 0x008000};
    // Both halves of the table get the same defaults: entry i and entry i + Count.
    for (int i = 0; i < ColorTable::Count; ++i) {
        G.colors.colors[size_t(i)] = colorDefaults[i];
        G.colors.colors[size_t(i + ColorTable::Count)] = colorDefaults[i];
    }

    G.workplace.configname = QStringLiteral("Not set");
    G.db.databaseVersion = 1.0f;

    // The locale decides how "." and "," typed into numeric boxes are read.
    G.ui.decimalSeparator = uint8_t(DecimalSeparatorOf(QLocale::system()).unicode());

    G.contact.company = QStringLiteral("Your company");
    G.contact.vatId = QStringLiteral("Not applicable");

    G.print.headline = QStringLiteral("KORAV Instruments");
    G.print.printDate = 1;
    G.print.printColor = 1;
    G.print.note = QStringLiteral(" ");

    G.autostore.autostoreInterval = 60;
    // Spaces around the program folder's path are trimmed before the base name is added.
    G.autostore.autostoreBaseName =
        ProgramFolder().trimmed() + QStringLiteral("/Automess");

    G.emcTest.ambient = 1;
    G.ambient.viewambih = 1;
    G.ambient.viewambiv = 1;
    G.ambient.calcambi = 1;
    G.ambient.viewambi = 1;
}
