#include "PrintHandOver.h"
#include "PrintDelivery.h"
#include "PrintRequests.h"
#include "PrintThreads.h"

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace printsystem::detail {
namespace {

// What the print system answered to a sheet handed over whole: its number
// for the job, that the queue is gone, or its refusal in its own words.
void Read(ipp_t* response, Handed* h)
{
    const ipp_status_t status = ippGetStatusCode(response);
    ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE && id && ippGetInteger(id, 0) > 0) {
        h->jobId = ippGetInteger(id, 0);
    } else if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        // Taken, it says, but with no job: not an answer a print system gives.
        h->lost = true;
        h->about.reach = Reach::Unreadable;
        h->about.fault = QStringLiteral("gave an answer that cannot be read");
    } else if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        h->about.queueExists = false;  // removed after it was asked about
    } else {
        QString text;
        if (ipp_attribute_t* message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT))
            text = Said(QString::fromUtf8(ippGetString(message, 0, nullptr)));
        h->refusal = !text.isEmpty() ? text : QString::fromUtf8(ippErrorString(status));
    }
}

// The options a sheet goes with: the user's own for the destination (an
// instance's among them), under what the sheet asks for itself: its paper,
// its sides and its orientation are the program's. A sheet on the queue's
// paper asks for the paper the queue has now, which its question has just
// learnt, whatever paper was known when it was drawn; when the queue names
// none, it asks for none, and the queue prints it on its own.
Options JobOptions(const LocalOptions& local, const QString& dest, const Options& sheet, const Paper* queuePaper)
{
    static const char* const programs[] = {"media", "media-col", "PageSize", "PageRegion", "sides",
                                           "orientation-requested", "landscape"};
    Options options;
    for (const auto& [name, value] : OptionsOf(local, dest))
        if (std::none_of(std::begin(programs), std::end(programs),
                         [&](const char* p) { return name.compare(p, Qt::CaseInsensitive) == 0; }))
            options.emplace_back(name, value);
    for (const auto& [name, value] : sheet) {
        if (queuePaper && name == "media") {
            if (!queuePaper->media.isEmpty())
                options.emplace_back(name, queuePaper->media.toUtf8());
        } else {
            options.emplace_back(name, value);
        }
    }
    return options;
}

}  // namespace

void Settle(Session& s, ipp_t* response, Handed& h)
{
    if (response) {
        Read(response, &h);
        ippDelete(response);
        return;
    }
    if (s.timeUp()) {
        h.sent = true;
        return;
    }
    if (Refused(s.http)) {
        h.refusal = RefusalText();
        return;
    }
    // The connection ended before an answer: the print system may have the
    // job, or not; what became of the print system is looked for.
    s.lost();
    if (h.about.reach == Reach::Silent) {
        h.about.reach = Reach::Answers;
        h.sent = true;
    } else {
        h.lost = true;
    }
}

Handed HandNow(const Place& place, Clock::time_point deadline, const Sheet& sheet, const Later& later,
               const std::function<void()>& whole, const std::function<bool()>& dropped, bool* heldUp)
{
    Handed h;
    Session s{place, deadline, &h.about};
    if (!s.open())
        return h;
    const LocalOptions local = ReadLocalOptions(place.options);
    QString dest = sheet.queue;
    if (dest.isEmpty()) {
        if (!AskDefault(s, local))
            return h;
        dest = h.about.defaultQueue;
        if (dest.isEmpty()) {
            h.about.reach = Reach::Answers;
            return h;
        }
    }
    if (!AskQueue(s, dest, local))
        return h;
    if (!h.about.queueExists) {
        h.about.reach = Reach::Answers;
        return h;
    }
    h.about.anyQueue = true;
    if (dropped && dropped()) {
        h.about.reach = Reach::NotAsked;
        return h;
    }
    // Held (the close asks about it): not sent now, and asked anew once let go.
    if (!BeginSending()) {
        h.about.reach = Reach::NotAsked;
        if (heldUp)
            *heldUp = true;
        return h;
    }
    struct Sending {
        bool on = true;
        void end()
        {
            if (std::exchange(on, false))
                EndSending();
        }
        ~Sending() { end(); }
    } sending;

    const QByteArray name = QueueOf(dest).toUtf8();
    ipp_t* request = NewRequest(IPP_OP_PRINT_JOB, PrinterUri(place, name));
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, sheet.title.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/pdf");
    const Options chosen = JobOptions(local, dest, sheet.options, sheet.queuePaper ? &h.about.paper : nullptr);
    std::vector<cups_option_t> options;
    for (const auto& [option, value] : chosen)
        options.push_back(cups_option_t{const_cast<char*>(option.constData()), const_cast<char*>(value.constData())});
    cupsEncodeOptions2(request, int(options.size()), options.data(), IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, int(options.size()), options.data(), IPP_TAG_JOB);
    const QByteArray resource = "/printers/" + QUrl::toPercentEncoding(QString::fromUtf8(name));
    QFile file(sheet.file);
    if (!file.open(QIODevice::ReadOnly)) {
        ippDelete(request);
        h.about.reach = Reach::Answers;
        h.refusal = QStringLiteral("its sheet cannot be read: ") + file.errorString();
        return h;
    }
    if (!s.ready()) {
        ippDelete(request);
        return h;
    }
    // Sent in parts, so that a sheet handed over whole is known as such.
    const size_t length = ippLength(request) + size_t(file.size());
    http_status_t status = cupsSendRequest(s.http, request, resource.constData(), length);
    while (status == HTTP_STATUS_CONTINUE) {
        const QByteArray part = file.read(32768);
        if (part.isEmpty())
            break;
        status = cupsWriteRequestData(s.http, part.constData(), size_t(part.size()));
    }
    ippDelete(request);
    s.rewatch();
    if (status != HTTP_STATUS_CONTINUE || !file.atEnd()) {
        // Not handed over whole: the print system has no job.
        if (s.timeUp()) {
            h.about.reach = Reach::Silent;
        } else if (status != HTTP_STATUS_ERROR && status != HTTP_STATUS_CONTINUE) {
            h.about.reach = Reach::Answers;
            h.refusal = Said(QString::fromUtf8(httpStatus(status)));
        } else {
            s.lost();
        }
        return h;
    }
    h.about.reach = Reach::Answers;
    if (whole)
        Deliver(whole, false);
    sending.end();
    return Follow(s, resource, h, later);
}

}  // namespace printsystem::detail
