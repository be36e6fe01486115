#include "PrintSystem.h"
#include "SystemError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <cups/cups.h>

namespace printsystem {
namespace {
QString LastError()
{
    const QString text = QString::fromUtf8(cupsLastErrorString()).trimmed();
    return !text.isEmpty() ? text : QString::fromUtf8(ippErrorString(cupsLastError()));
}

// The queue's name without the instance, as the print system takes jobs.
QByteArray QueueName(const QString& queue)
{
    return queue.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
}
}  // namespace

QString Unreachable()
{
    // A short wait: a print system that does not answer within it is down.
    errno = 0;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http) {
        const int error = errno;
        return QStringLiteral("the print system (%1) does not answer: %2.")
            .arg(QString::fromLocal8Bit(cupsServer()),
                 error != 0 ? SystemErrorText(error) : LastError());
    }
    httpClose(http);
    return {};
}

bool QueueExists(const QString& queue)
{
    const QByteArray name = QueueName(queue);
    const QByteArray instance = queue.section(QLatin1Char('/'), 1).toLocal8Bit();
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), instance.isEmpty() ? nullptr : instance.constData());
    if (!dest)
        return false;
    cupsFreeDests(1, dest);
    return true;
}

Handed Submit(const QString& queue, const QString& file, const QString& title, const Options& options)
{
    std::vector<cups_option_t> opts;
    opts.reserve(options.size());
    for (const auto& [name, value] : options)
        opts.push_back(cups_option_t{const_cast<char*>(name.constData()), const_cast<char*>(value.constData())});
    const QByteArray name = QueueName(queue);
    const QByteArray path = QFile::encodeName(file);
    const QByteArray t = title.toUtf8();
    Handed h;
    h.jobId = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), path.constData(), t.constData(), int(opts.size()),
                             opts.empty() ? nullptr : opts.data());
    if (h.jobId <= 0) {
        h.jobId = 0;
        h.reason = LastError();
    }
    return h;
}

}  // namespace printsystem
