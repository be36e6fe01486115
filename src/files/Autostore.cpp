#include "Autostore.h"
#include "platform/SystemError.h"

#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "core/State.h"
#include "link/Commands.h"
#include "link/Connection.h"
#include "link/Serial.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace autostore {

namespace {

void CheckAuto(bool on)
{
    if (Hooks().setAutoChecked)
        Hooks().setAutoChecked(on);
}

}  // namespace

int32_t IntervalFromText(const QString& text, int32_t current)
{
    int32_t interval = current;
    if (const auto d = BoxNumber(text)) {
        const double r = std::nearbyint(*d);
        if (r >= -32768 && r <= 32767)
            interval = int32_t(r);
    }
    return std::clamp(interval, MinInterval, MaxInterval);
}

QString IntervalText(int32_t interval)
{
    return QLatin1Char(' ') + QString::number(interval);
}

std::optional<QString> BaseNameFromChosen(const QString& chosen)
{
    // Only the file's own extension: a folder such as "EMV.messungen" or a
    // name such as "x.mesures.mes" keeps what comes before it.
    if (!chosen.endsWith(QLatin1String(".mes"), Qt::CaseInsensitive))
        return std::nullopt;
    return chosen.left(chosen.size() - 4);
}

QString NumberedNameProblem(const QString& baseName)
{
    // The longest name a series writes: the last running number.
    const QFileInfo longest(baseName.trimmed() + QStringLiteral("2147483600.mes"));
    long nameMax = ::pathconf(QFile::encodeName(longest.absolutePath()).constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    if (QFile::encodeName(longest.fileName()).size() > nameMax ||
        QFile::encodeName(longest.absoluteFilePath()).size() >= PATH_MAX)
        return SystemErrorText(ENAMETOOLONG);
    return QString();
}

QString ChosenLabel(const QString& baseName)
{
    QString s = baseName;
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s + QStringLiteral("XXX.mes");
}

QString LongTimeText(const QDateTime& t)
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    return QLocale().toString(t.time(), format.trimmed());
}

LinkServices& AnalyzerLink()
{
    static LinkServices s{[] { ConnectAnalyzer(); }, [] { QueryAllSettings(); }};
    return s;
}

void Open()
{
    G.autostore.autostoreCounter = 0;
}

namespace {
// The hourglass holds the buttons, but not for the trigger wait's hours:
// then what needs no line acts, and the start of a series is refused with
// the reason.
bool Busy()
{
    return G.ui.busy && !LineWaitsWithoutEnd();
}
}  // namespace

bool ButtonsHeld()
{
    return Busy();
}

ButtonCaption StartOrPause()
{
    if (Busy())
        return ButtonCaption::Unchanged;
    auto& a = G.autostore;
    if (a.autostoreOn == 0 && LineWaitsWithoutEnd() && !LinkUsable())
        return ButtonCaption::Unchanged;
    ButtonCaption caption;
    if (a.autostoreOn != 0) {
        a.autostoreOn = 0;
        caption = ButtonCaption::Start;
        CheckAuto(false);
    } else {
        a.autostoreOn = 1;
        caption = ButtonCaption::Pause;
    }
    if (G.link.linkOnline == 0 && AnalyzerLink().connect)
        AnalyzerLink().connect();
    if (a.autostoreOn == 1 && G.link.linkOnline == 1) {
        if (AnalyzerLink().querySettings)
            AnalyzerLink().querySettings();
        CheckAuto(true);
        // The first store comes one interval after the start, not at once.
        a.autostoreNext = QDateTime::currentDateTime().addSecs(a.autostoreInterval);
        if (Hooks().autostoreNextChanged)
            Hooks().autostoreNextChanged(a.autostoreNext);
    }
    return caption;
}

ButtonCaption Stop()
{
    if (Busy())
        return ButtonCaption::Unchanged;
    G.autostore.autostoreOn = 0;
    G.autostore.autostoreCounter = 0;
    CheckAuto(false);
    return ButtonCaption::Start;
}

bool Exit()
{
    if (Busy())
        return false;
    G.autostore.autostoreCounter = 0;
    CheckAuto(false);
    return true;
}

}  // namespace autostore
