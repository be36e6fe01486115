#include "SaveMeasurement.h"

#include "MeasurementFile.h"
#include "core/Busy.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "platform/Dialogs.h"

#include <QDateTime>
#include <cmath>

using namespace MeasurementFormat;

bool WriteMeasurementFile()
{
    MeasurementFileWriter w;
    if (!w.open(MeasurementFilePath()))
        return false;
    bool ok = w.begin();

    const int n = int16_t(G.traces.pointCount);
    const float step = n > 1 ? float((double(G.scale.stopfreq) - double(G.scale.startfreq)) / (n - 1)) : 0.0f;
    for (int i = 1; i <= n; ++i) {
        MeasurementRow row;
        row.value[Frequency] = G.scale.startfreq + step * float(i - 1);
        row.value[QPeak] = 0.0f;
        if (i < TraceArraySize) {
            row.value[Sample] = float(G.traces.sampleTrace[size_t(i)] / 2.5);
            row.value[Average] = float(G.traces.averageTrace[size_t(i)] / 2.5);
            row.value[Maxhold] = float(G.traces.maxholdTrace[size_t(i)] / 2.5);
            row.value[Memory] = float(G.traces.memoryTrace[size_t(i)] / 2.5);
        }
        ok = w.appendRow(row) && ok;
    }

    ok = w.writeLimitlines(LimitPoints(G.limits.maxholdLimitNr), LimitPoints(G.limits.averageLimitNr)) && ok;

    const auto& a = G.analyzer;
    const auto& v = G.view;
    const auto& l = G.limits;
    QVariantMap s;
    s[QStringLiteral("Vernr")] = VersionNormal;
    s[QStringLiteral("dat")] = QDateTime::currentDateTime().toString(Qt::ISODate);
    s[QStringLiteral("centerfreq")] = double(a.centerfreq);
    s[QStringLiteral("reflevel")] = double(a.reflevel);
    s[QStringLiteral("attenuator")] = double(a.attenuator);
    s[QStringLiteral("bandwith")] = a.bandwith;
    s[QStringLiteral("videofilter")] = a.videofilter;
    s[QStringLiteral("span")] = a.span;
    s[QStringLiteral("unit")] = a.unitName.value();
    s[QStringLiteral("correctionon")] = G.workplace.correctionon;
    s[QStringLiteral("configname")] = G.workplace.configname.value();
    s[QStringLiteral("readmode")] = a.readmode;
    s[QStringLiteral("viewsample")] = v.viewsample;
    s[QStringLiteral("viewaverage")] = v.viewaverage;
    s[QStringLiteral("viewmaxhold")] = v.viewmaxhold;
    s[QStringLiteral("viewb")] = v.viewb;
    s[QStringLiteral("viewqpeak")] = 0;
    s[QStringLiteral("viewlimitmax")] = v.viewlimitmax;
    s[QStringLiteral("viewlimitave")] = v.viewlimitave;
    s[QStringLiteral("averagename")] = l.averagename.value();
    s[QStringLiteral("maxholdname")] = l.maxholdname.value();
    s[QStringLiteral("tgon")] = a.tgon;
    s[QStringLiteral("tglevel")] = double(a.tglevel);
    s[QStringLiteral("Mode")] = 0;
    s[QStringLiteral("viewab")] = v.viewab;
    s[QStringLiteral("lmaxdist")] = WholeMetres(l.lmaxdist);
    s[QStringLiteral("lavedist")] = WholeMetres(l.lavedist);
    s[QStringLiteral("lmaxlog")] = l.lmaxlog ? -1 : 0;
    s[QStringLiteral("lavelog")] = l.lavelog ? -1 : 0;
    s[QStringLiteral("configdist")] = WholeMetres(G.workplace.configdist);
    s[QStringLiteral("grafikmin")] = G.scale.grafikmin;
    s[QStringLiteral("grafikmax")] = G.scale.grafikmax;
    s[QStringLiteral("note")] = G.print.note.value();
    s[QStringLiteral("headline")] = G.print.headline.value();
    ok = w.appendSettings(s) && ok;
    ok = w.commit() && ok;
    return ok;
}

QString AutostorePath(int32_t n)
{
    return G.autostore.autostoreBaseName.trimmed() + (n == 0 ? QString() : QString::number(n)) +
           QStringLiteral(".mes");
}

void AutoSaveMeasurement()
{
    SetBusy();
    G.paths.measFilePath = AutostorePath(G.autostore.autostoreCounter);
    // No deletion beforehand: the creation replaces an old file of that name
    // only once the new one is complete, so a failed store loses nothing.
    const bool created = CreateMeasurementFile();
    const bool written = created && WriteMeasurementFile();
    ClearBusy();
    if (!written)
        dialogs().message(QStringLiteral("Auto Save"), QStringLiteral("Bad Filename"));
    if (G.autostore.autostorePrint == 1 && Hooks().printReport)
        Hooks().printReport();
    if (G.autostore.autostoreCounter < 2147483600)
        ++G.autostore.autostoreCounter;
    if (Hooks().autostoreFileStored)
        Hooks().autostoreFileStored(MeasurementFilePath().trimmed());
}
