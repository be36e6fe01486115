/*
 * A replaceable URL opener, shared process-wide, by default QDesktopServices::openUrl.
 */
#include "UrlOpener.h"

#include <QDesktopServices>

std::function<bool(const QUrl&)>& UrlOpener()
{
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}
