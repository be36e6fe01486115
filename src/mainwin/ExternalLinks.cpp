/*
 * Hands the PDF manuals beside the program and a homepage address to the desktop's URL opener; a
 * manual that is missing or not opened is reported with a warning, while a refused address only
 * returns false.
 */
#include "ExternalLinks.h"

#include "core/BusyFlag.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void OpenManual(const QString& fileName)
{
    SetBusy();
    const QString path = ProgramFile(fileName);
    const bool found = QFileInfo(path).isFile();
    // The opener is called only for an existing file and only when one is set; a missing opener
    // counts as not opened.
    const bool opened = found && UrlOpener() && UrlOpener()(QUrl::fromLocalFile(path));
    // Busy is cleared before any message box is shown.
    ClearBusy();
    const QChar cr(13);
    if (!found)
        dialogs().message(QStringLiteral("Manual"), QStringLiteral("The manual was not found:") + cr + cr + path,
                          MsgButtons::Ok, MsgIcon::Warning);
    else if (!opened)
        dialogs().message(QStringLiteral("Manual"),
                          QStringLiteral("No program to show the manual could be started:") + cr + cr + path,
                          MsgButtons::Ok, MsgIcon::Warning);
}

bool OpenHomepage(const QString& address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return false;
    // The address comes from a settings file: never let it name a local
    // file or another scheme that the desktop would run.
    const QUrl url = QUrl::fromUserInput(a);
    const QString scheme = url.scheme().toLower();
    // A bare host name gets the http scheme and passes, while a local path has no host and is
    // refused.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return UrlOpener() && UrlOpener()(url);
}
