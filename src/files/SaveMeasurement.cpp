#include "SaveMeasurement.h"

#include "MeasurementFile.h"
#include "core/BusyFlag.h"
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

bool WriteInto(MeasurementFileWriter& w, const QString& path)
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
    const bool ok = WriteInto(w, path);
    if (!ok && reason)
        *reason = w.lastError();
    return ok;
}

namespace {

// A trace that was not converted holds raw samples or an older sweep, not
// levels of the measurement the file would claim.
bool RefusedUnconverted(FileWriteResult* refused)
{
    if (!G.traces.readFailed)
        return false;
    refused->reason = UnconvertedSweepText();
    return true;
}

}  // namespace

FileWriteResult SaveMeasurementFile(const QString& path)
{
    if (FileWriteResult refused; RefusedUnconverted(&refused))
        return refused;
    return WriteWholeMeasurementFile(path, [](const QString& temp, QString* reason) {
        return WriteMeasurementFileAt(temp, reason);
    });
}

QString UnconvertedSweepText()
{
    return QStringLiteral("The last sweep read from the analyzer failed, so the traces were not converted "
                          "from it: nothing was stored. Read the sweeps again, then save.");
}

FileWriteResult SaveNewMeasurementFile(const QString& path, const NextFileName& next)
{
    if (FileWriteResult refused; RefusedUnconverted(&refused))
        return refused;
    return WriteNewMeasurementFile(
        path, [](const QString& temp, QString* reason) { return WriteMeasurementFileAt(temp, reason); }, next);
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

// The highest running number among the files (or folders) that stores with
// this base name write, the one without a number counting as 0. A number
// beyond the last running number (a date and time in the name, say) belongs
// to no series of ours and is passed over.
std::optional<qint64> HighestStoredNumber(const QString& base)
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
            n = std::min<qint64>(n * 10 + (c.unicode() - '0'), qint64(LastNumber) + 1);
        }
        if (number && n <= LastNumber && (!highest || n > *highest))
            highest = n;
    }
    return highest;
}

}  // namespace

QString AutostoreFailure()
{
    return G.autostore.failureLine;
}

void AutoSaveMeasurement()
{
    SetBusy();
    auto& a = G.autostore;
    // A new series (after "Stop", "Exit" or reopening the window) goes on
    // after the files an earlier one left.
    const QString base = a.autostoreBaseName.trimmed();
    qint64 number = a.autostoreCounter;
    if (const auto highest = HighestStoredNumber(base); highest && *highest >= number)
        number = *highest + 1;
    FileWriteResult r;
    bool stopSeries = false;
    const bool unread = G.traces.readFailed;
    if (number > LastNumber) {
        r.taken = true;
    } else {
        // The file is written aside and takes only a name that is free: one
        // taken meanwhile (another instance storing with the same base name)
        // gives way to the next number, and nothing is ever replaced.
        r = SaveNewMeasurementFile(AutostorePath(int32_t(number)), [&number](const QString&) {
            return number < LastNumber ? std::optional<QString>(AutostorePath(int32_t(++number))) : std::nullopt;
        });
    }
    a.autostoreCounter = int32_t(std::min<qint64>(number, LastNumber));
    const QString path = AutostorePath(a.autostoreCounter);
    ClearBusy();
    if (r.ok) {
        // Only a file that was written becomes the current measurement file.
        G.paths.measFilePath = path;
        a.reportedFailure.clear();
        a.failureLine.clear();
        if (Hooks().autostoreFileStored)
            Hooks().autostoreFileStored(path);
    } else {
        if (r.taken) {
            // Every number up to the last is used: the series ends here,
            // once its report has said that this sweep was not stored.
            stopSeries = true;
            r.reason = QStringLiteral("The running number has reached its limit (%1) and that file exists: "
                                      "the automatic storage has stopped.")
                           .arg(LastNumber);
        }
        if (unread && a.autostorePrint == 1)
            r.reason += QStringLiteral(" Its report was not printed either.");
        a.failureLine = QStringLiteral("Not stored: ") + path + QLatin1Char('\n') + r.reason;
        const QString text = SaveFailureText(r.badName ? QStringLiteral("Bad Filename")
                                                       : QStringLiteral("The measurement could not be stored:"),
                                             path, r);
        // Automatic work never waits for a user.
        const QString kind = base + QLatin1Char('\n') + (r.badName ? QStringLiteral("name") : QString()) +
                             QLatin1Char('\n') + r.reason;
        if (kind != a.reportedFailure) {
            a.reportedFailure = kind;
            dialogs().notify(QStringLiteral("Auto Save"), text);
        }
        if (Hooks().autostoreStoreFailed)
            Hooks().autostoreStoreFailed(a.failureLine);
    }
    // A report of a read that failed would pass the sweep read before off
    // as this store's; the store's notice says it was not printed.
    if (a.autostorePrint == 1 && Hooks().printReport && !unread)
        Hooks().printReport();
    if (stopSeries)
        a.autostoreOn = 0;
    if (a.autostoreCounter < LastNumber)
        ++a.autostoreCounter;
}
