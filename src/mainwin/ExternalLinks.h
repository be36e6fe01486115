#pragma once
#include "platform/UrlOpener.h"
// Documents and web pages that the program hands to the desktop: the PDF
// manuals beside the program and the homepage. Nothing here runs a shell.
#include <QString>
#include <functional>

class QUrl;


namespace manual {
inline const QString German = QStringLiteral("rk720n_d.pdf");
inline const QString English = QStringLiteral("rk720n_e.pdf");
}  // namespace manual

// Opens the manual of that file name in the program folder. A missing
// manual, or one the desktop cannot open, is reported with a message.
void OpenManual(const QString& fileName);

// Opens the homepage in the browser. Only web addresses (http, https, or a
// bare host name) are opened; false for anything else.
bool OpenHomepage(const QString& address);
