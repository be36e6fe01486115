/*
 * Builds and reads the IPP requests behind each question on the print thread. AskNow opens a
 * Session, then asks for the default destination, then for the destination's queue and paper, and
 * only when no queue was found, whether any printer exists. AskPrintersNow lists every printer
 * with its paper. Each step writes into the Session's Answer and returns false once the Session
 * has lost the connection or its time, which sets the reach. It returns true when the print system
 * answered or refused. Only when every step returns true is the reach Answers.
 */
#include "PrintRequests.h"

#include <cmath>

namespace printsystem::detail {
namespace {

// A missing collection or attribute gives 0, a size Checked rejects as outside the range.
int IntegerOf(ipp_t* collection, const char* name)
{
    ipp_attribute_t* a = collection ? ippFindAttribute(collection, name, IPP_TAG_INTEGER) : nullptr;
    return a ? ippGetInteger(a, 0) : 0;
}

// The paper a queue takes when a job asks for none, with its margins, as
// far as it is a paper a report can be drawn on.
Paper PaperOf(ipp_t* response)
{
    Paper paper;
    if (ipp_attribute_t* media = ippFindAttribute(response, "media-default", IPP_TAG_ZERO))
        if (const char* name = ippGetString(media, 0, nullptr))
            paper.media = QString::fromUtf8(name);
    if (ipp_attribute_t* col = ippFindAttribute(response, "media-col-default", IPP_TAG_BEGIN_COLLECTION)) {
        ipp_t* c = ippGetCollection(col, 0);
        if (ipp_attribute_t* size = ippFindAttribute(c, "media-size", IPP_TAG_BEGIN_COLLECTION)) {
            ipp_t* s = ippGetCollection(size, 0);
            // IPP measures in hundredths of a millimetre: 21000 by 29700 becomes 210 by 297 mm.
            paper.size = QSizeF(IntegerOf(s, "x-dimension") / 100.0, IntegerOf(s, "y-dimension") / 100.0);
        }
        paper.margins = QMarginsF(IntegerOf(c, "media-left-margin") / 100.0, IntegerOf(c, "media-top-margin") / 100.0,
                                  IntegerOf(c, "media-right-margin") / 100.0,
                                  IntegerOf(c, "media-bottom-margin") / 100.0);
    }
    // A job that asks for no paper is printed on the one named: a queue whose
    // default was changed by its name may still measure the one before.
    const QSizeF named = SizeOfMedia(paper.media);
    // The named size wins only when both sizes are valid and differ by over 1 mm. For example,
    // "iso_a4_210x297mm" measured as 215.9 by 279.4 becomes 210 by 297.
    if (named.isValid() && paper.size.isValid() &&
        (std::abs(named.width() - paper.size.width()) > 1 || std::abs(named.height() - paper.size.height()) > 1))
        paper.size = named;
    return Checked(paper);
}

// The paper of a destination: its queue's, or the one its own options name.
Paper PaperOf(const Paper& queue, const Options& options)
{
    const QString named = PaperNamed(options);
    const QSizeF size = SizeOfMedia(named);
    // Options naming no media, or one without a known size, leave the queue's paper as it is.
    if (!size.isValid())
        return queue;
    const Paper own = Checked(Paper{named, size, queue.margins});
    // The queue's margins are kept; if Checked drops the name or size, the queue's paper stands.
    return own.known() && !own.media.isEmpty() ? own : queue;
}

bool AskAnyQueue(Session& s)
{
    ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PRINTERS);
    // One printer is enough to tell whether any is installed.
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", 1);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t* response = s.send(request, "/");
    if (!response)
        return !s.refusal.isEmpty();
    s.answer->anyQueue = ippFindAttribute(response, "printer-name", IPP_TAG_NAME) != nullptr;
    ippDelete(response);
    return true;
}

// Every printer, with its paper: one group of attributes each.
bool AskAllQueues(Session& s, Printers* p)
{
    static const char* const wanted[] = {"printer-name", "media-default", "media-col-default"};
    ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = s.send(request, "/");
    if (!response)
        return !s.refusal.isEmpty();
    ipp_t* printer = nullptr;
    // Turns one printer's collected attributes into a queue; a nameless, empty or repeated name is
    // skipped, and the collection is deleted either way.
    const auto take = [&] {
        if (!printer)
            return;
        if (ipp_attribute_t* name = ippFindAttribute(printer, "printer-name", IPP_TAG_NAME)) {
            const QString queue = QString::fromUtf8(ippGetString(name, 0, nullptr));
            if (!queue.isEmpty() && std::find(p->queues.begin(), p->queues.end(), queue) == p->queues.end()) {
                p->queues.push_back(queue);
                p->papers.emplace(queue, PaperOf(printer));
            }
        }
        ippDelete(printer);
        printer = nullptr;
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        // A printer's attributes form one group, and the group ends at a separator (an unnamed
        // attribute) or at another group tag.
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !ippGetName(a)) {
            take();
            continue;
        }
        if (!printer)
            printer = ippNew();
        ippCopyAttribute(printer, a, 0);
    }
    // The last printer has no separator after it.
    take();
    ippDelete(response);
    return true;
}

}  // namespace

QByteArray PrinterUri(const Place& place, const QByteArray& name)
{
    char uri[HTTP_MAX_URI];
    // A server given as a socket path is named localhost in the URI.
    const QByteArray host = place.server.startsWith('/') ? QByteArray("localhost") : place.server;
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, host.constData(), place.port,
                     "/printers/%s", name.constData());
    return QByteArray(uri);
}

ipp_t* NewRequest(ipp_op_t op, const QByteArray& uri)
{
    ipp_t* request = ippNewRequest(op);
    if (!uri.isEmpty())
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

bool AskDefault(Session& s, const LocalOptions& local)
{
    // A default the user named answers without a request to the print system.
    if (!local.defaultDest.isEmpty()) {
        s.answer->defaultAsked = true;
        s.answer->defaultQueue = local.defaultDest;
        return true;
    }
    ipp_t* request = NewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t* response = s.send(request, "/");
    // A lost connection fails the question; a refusal only means no default.
    if (!response && s.refusal.isEmpty())
        return false;
    s.answer->defaultAsked = true;
    s.answer->defaultQueue.clear();
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE)
        if (ipp_attribute_t* name = ippFindAttribute(response, "printer-name", IPP_TAG_NAME))
            s.answer->defaultQueue = Said(QString::fromUtf8(ippGetString(name, 0, nullptr))).left(127);
    ippDelete(response);
    // Cleared so that later steps do not read this refusal as their own.
    s.refusal.clear();
    return true;
}

bool AskQueue(Session& s, const QString& dest, const LocalOptions& local)
{
    static const char* const wanted[] = {"printer-name", "media-default", "media-col-default"};
    // The request names the queue alone, while the answer keeps the destination as given, with its
    // instance.
    ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, PrinterUri(s.place, QueueOf(dest).toUtf8()));
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = s.send(request, "/");
    s.answer->queue = dest;
    if (!response) {
        // Refused to say: the job it is asked to take will tell.
        s.answer->queueExists = !s.refusal.isEmpty();
        return !s.refusal.isEmpty();
    }
    // An error status, such as an unknown printer, means the queue does not exist.
    s.answer->queueExists = ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (s.answer->queueExists)
        s.answer->paper = PaperOf(PaperOf(response), OptionsOf(local, dest));
    ippDelete(response);
    return true;
}

Printers AskPrintersNow(const Place& place, Clock::time_point deadline)
{
    Printers p;
    Session s{place, deadline, &p.about};
    if (!s.open() || !AskAllQueues(s, &p))
        return p;
    p.about.anyQueue = !p.queues.empty();
    p.about.reach = Reach::Answers;
    return p;
}

Answer AskNow(const Place& place, Clock::time_point deadline, const QString& queue)
{
    Answer a;
    Session s{place, deadline, &a};
    if (!s.open())
        return a;
    const LocalOptions local = ReadLocalOptions(place.options);
    if (!AskDefault(s, local))
        return a;
    // With no queue asked for and no default, no queue is asked about.
    const QString dest = queue.isEmpty() ? a.defaultQueue : queue;
    if (!dest.isEmpty() && !AskQueue(s, dest, local))
        return a;
    // An existing queue proves a printer is installed, so the listing question is skipped.
    a.anyQueue = a.queueExists;
    if (!a.anyQueue && !AskAnyQueue(s))
        return a;
    a.reach = Reach::Answers;
    return a;
}

}  // namespace printsystem::detail
