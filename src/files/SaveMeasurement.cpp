#include "SaveMeasurement.h"

#include "MeasurementFile.h"
#include "core/Busy.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "platform/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <cmath>

using namespace MeasurementFormat;

namespace {

bool writeInto(MeasurementFileWriter& w, const QString& path)
{
    if (!w.open(path))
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
    // A write that failed has been rolled back; commit only a whole file.
    ok = ok && w.commit();
    return ok;
}

}  // namespace

bool WriteMeasurementFile()
{
    return WriteMeasurementFileAt(MeasurementFilePath());
}

bool WriteMeasurementFileAt(const QString& path, QString* reason)
{
    MeasurementFileWriter w;
    const bool ok = writeInto(w, path);
    if (!ok && reason)
        *reason = w.lastError();
    return ok;
}

FileWriteResult SaveMeasurementFile(const QString& path)
{
    return WriteWholeMeasurementFile(path, [](const QString& temp, QString* reason) {
        return WriteMeasurementFileAt(temp, reason);
    });
}

QString SaveFailureText(const QString& what, const QString& path, const FileWriteResult& r)
{
    const QChar CR(13);
    QString text = what + CR + CR + path.trimmed();
    if (!r.reason.isEmpty())
        text += QString(CR) + CR + r.reason;
    return text;
}


QString AutostorePath(int32_t n)
{
    return G.autostore.autostoreBaseName.trimmed() + (n == 0 ? QString() : QString::number(n)) +
           QStringLiteral(".mes");
}

namespace {

constexpr int32_t LastNumber = 2147483600;

// The highest number among the files (or folders) that stores with this base
// name would be written to, the one without a number counting as 0.
std::optional<qint64> highestStoredNumber(const QString& base)
{
    const QFileInfo info(base + QStringLiteral(".mes"));
    const QString prefix = base.endsWith(QLatin1Char('/')) ? QString() : QFileInfo(base).fileName();
    const QString suffix = QStringLiteral(".mes");
    std::optional<qint64> highest;
    const QStringList names =
        info.absoluteDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name.size() < prefix.size() + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        const QString digits = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        qint64 n = 0;
        bool number = true;
        for (const QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                number = false;
                break;
            }
            n = std::min<qint64>(n * 10 + (c.unicode() - '0'), LastNumber);
        }
        if (number && (!highest || n > *highest))
            highest = n;
    }
    return highest;
}

}  // namespace

void AutoSaveMeasurement()
{
    SetBusy();
    auto& a = G.autostore;
    // Every store goes on after the highest number stored under the base
    // name, so a new series (after "Stop", "Exit" or reopening the window)
    // overwrites no file an earlier one left; only the last number, once
    // reached, is written again.
    const QString base = a.autostoreBaseName.trimmed();
    if (const auto highest = highestStoredNumber(base); highest && *highest >= a.autostoreCounter)
        a.autostoreCounter = int32_t(std::min<qint64>(*highest + 1, LastNumber));
    G.paths.measFilePath = AutostorePath(a.autostoreCounter);
    // The file is written aside and replaces nothing until it is whole.
    const FileWriteResult r = SaveMeasurementFile(G.paths.measFilePath);
    ClearBusy();
    if (r.ok) {
        a.reportedFailure.clear();
    } else {
        const QString failure = base + QLatin1Char('\n') + r.reason;
        if (failure != a.reportedFailure) {
            a.reportedFailure = failure;
            dialogs().message(QStringLiteral("Auto Save"),
                              SaveFailureText(r.badName ? QStringLiteral("Bad Filename")
                                                        : QStringLiteral("The measurement could not be stored:"),
                                              G.paths.measFilePath, r),
                              MsgButtons::Ok, MsgIcon::Warning);
        }
    }
    if (a.autostorePrint == 1 && Hooks().printReport)
        Hooks().printReport();
    if (a.autostoreCounter < LastNumber)
        ++a.autostoreCounter;
    if (Hooks().autostoreFileStored)
        Hooks().autostoreFileStored(MeasurementFilePath().trimmed());
}
