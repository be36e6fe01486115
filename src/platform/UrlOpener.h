#pragma once
// Hands a URL (a manual, the homepage, a mailto: message) to the desktop's
// associated program — never a shell. Tests replace it so nothing starts.
#include <QUrl>
#include <functional>

// True when the URL was handed over.
std::function<bool(const QUrl&)>& UrlOpener();
