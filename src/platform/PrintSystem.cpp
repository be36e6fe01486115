#include "PrintSystem.h"
#include "HeldInput.h"
#include "PrintDeadlines.h"
#include "WaitCursor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <cups/cups.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace printsystem {
namespace {
using detail::Clock;
using detail::Deadlines;
using detail::MsLeft;
using detail::Now;
using Ms = std::chrono::milliseconds;

// Where the print system is, and where the user's own printer settings
// are, read on the window's thread: the threads that ask keep no view of
// their own of the environment.
struct Place {
    QByteArray server;
    int port = 631;
    http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;
    OptionPlaces options;
    // As the user names it: a socket by its path, a host with its port.
    QString name() const
    {
        const QString host = QString::fromLocal8Bit(server);
        return server.startsWith('/') ? host : host + QLatin1Char(':') + QString::number(port);
    }
};

Place CurrentPlace()
{
    return {QByteArray(cupsServer()), ippPort(), cupsEncryption(), CurrentOptionPlaces()};
}

// ---- answers back to the window's thread ---------------------------------------

std::mutex& PostLock()
{
    static auto* lock = new std::mutex;  // outlives every static the program ends with
    return *lock;
}
QObject* receiver = nullptr;  // under PostLock
int outstanding = 0;          // window's thread: questions whose answer has not run
std::vector<QEventLoop*> waiting;  // window's thread
bool ending = false;          // window's thread: the program is quitting
std::atomic<int> followed{0};  // sheets followed whose late answer has not been delivered

class Receiver : public QObject {
public:
    using QObject::QObject;
    ~Receiver() override
    {
        {
            std::lock_guard<std::mutex> lock(PostLock());
            receiver = nullptr;
        }
        // The application ends: so does every thread of the print system.
        End();
    }
};

void EnsureReceiver()
{
    std::lock_guard<std::mutex> lock(PostLock());
    if (receiver || !QCoreApplication::instance())
        return;
    receiver = new Receiver(QCoreApplication::instance());
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, receiver, [] {
        ending = true;
        for (QEventLoop* loop : waiting)
            loop->quit();
    });
}

// Runs `f` on the window's thread, unless the program is ending. `counted`:
// the answer to a question or hand-over counted in `outstanding`.
void Deliver(std::function<void()> f, bool counted = true)
{
    std::lock_guard<std::mutex> lock(PostLock());
    if (!receiver)
        return;
    QMetaObject::invokeMethod(
        receiver,
        [f = std::move(f), counted] {
            f();
            if (counted)
                --outstanding;
            for (QEventLoop* loop : waiting)
                loop->quit();
        },
        Qt::QueuedConnection);
}

// ---- the threads that ask and follow ----------------------------------------------

// Every thread started here is held here (never destroyed: the program may
// end without ending them) until End joins it.
struct Threads {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;  // for the thread that asks, in order
    std::thread asking;
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> following;
    bool ending = false;
};
Threads& Started()
{
    static auto* t = new Threads;
    return *t;
}

const char* NoPassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr;
}

void Run(Threads& t)
{
    ::pthread_setname_np(::pthread_self(), "print-ask");
    // Nobody watches a terminal for a password prompt.
    cupsSetPasswordCB2(NoPassword, nullptr);
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(t.lock);
            t.wake.wait(lock, [&] { return t.ending || !t.tasks.empty(); });
            if (t.ending)
                return;
            task = std::move(t.tasks.front());
            t.tasks.pop_front();
        }
        task();
    }
}

void Enqueue(std::function<void()> task)
{
    EnsureReceiver();
    Threads& t = Started();
    {
        std::lock_guard<std::mutex> lock(t.lock);
        if (t.ending)
            return;  // nothing is asked once the print system has ended
        if (!t.asking.joinable())
            t.asking = std::thread([&t] { Run(t); });
        t.tasks.push_back(std::move(task));
    }
    ++outstanding;
    t.wake.notify_one();
}

// Starts a thread that follows a sheet; false once the print system has ended.
bool StartFollowing(std::function<void()> follow)
{
    Threads& t = Started();
    std::lock_guard<std::mutex> lock(t.lock);
    if (t.ending)
        return false;
    // Those that ended are joined as new ones start.
    for (auto it = t.following.begin(); it != t.following.end();) {
        if (*it->second) {
            it->first.join();
            it = t.following.erase(it);
        } else {
            ++it;
        }
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    t.following.emplace_back(std::thread([follow = std::move(follow), finished] {
                                 ::pthread_setname_np(::pthread_self(), "print-follow");
                                 follow();
                                 *finished = true;
                             }),
                             finished);
    return true;
}

bool Stopping()
{
    Threads& t = Started();
    std::lock_guard<std::mutex> lock(t.lock);
    return t.ending;
}

// ---- one connection for one question ---------------------------------------------

int KeepWaiting(http_t*, void* deadline)
{
    return Now() < *static_cast<const Clock::time_point*>(deadline) ? 1 : 0;
}

int ConnectLocal(const QByteArray& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(addr.sun_path))
        return ENAMETOOLONG;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return errno;
    const int error = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
    ::close(fd);
    return error == EAGAIN ? 0 : error;
}

int ConnectNetwork(const Place& place, Clock::time_point deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(place.server.constData(), QByteArray::number(place.port).constData(), &hints, &list) != 0)
        return -1;
    int error = EHOSTUNREACH;
    for (addrinfo* a = list; a && MsLeft(deadline) > 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            error = ::poll(&p, 1, std::max(0, MsLeft(deadline))) == 1 ? 0 : ETIMEDOUT;
            socklen_t len = sizeof error;
            if (error == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                error = errno;
        }
        ::close(fd);
        if (error == 0)
            break;
    }
    ::freeaddrinfo(list);
    return error;
}

// Why no connection to the print system can be made, from a plain attempt:
// the print library reports every failure as "Host is down". -1: its name
// is not known; 0: it connects now.
int ConnectError(const Place& place, Clock::time_point deadline)
{
    return place.server.startsWith('/') ? ConnectLocal(place.server) : ConnectNetwork(place, deadline);
}

// What the print system said when it refused a request without an answer
// of IPP (an HTTP status), in words of its own; a value from outside, so
// only its printable part, cut to a length a message holds.
QString Said(const QString& text)
{
    QString out;
    for (const QChar c : text.trimmed())
        if (c.isPrint())
            out += c;
    return out.left(200);
}

// The last request was refused by the print system itself (it answered with
// an error), not left without an answer.
bool Refused()
{
    const ipp_status_t e = cupsLastError();
    return e >= IPP_STATUS_ERROR_BAD_REQUEST && e != IPP_STATUS_ERROR_INTERNAL &&
           e != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}
QString RefusalText()
{
    const QString text = Said(QString::fromUtf8(cupsLastErrorString()));
    return !text.isEmpty() ? text : QString::fromUtf8(ippErrorString(cupsLastError()));
}

// Which socket a descriptor stands for; 0: none.
ino_t SocketOf(int fd)
{
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

struct Session {
    Session(const Place& p, Clock::time_point d, Answer* a) : place(p), deadline(d), answer(a) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Place place;
    Clock::time_point deadline;
    Answer* answer;
    http_t* http = nullptr;
    int watch = 0;        // the connection's deadline, watched
    ino_t watched = 0;    // the socket watched (a number the library gave up may come back for a new one)
    ~Session() { close(); }
    void close()
    {
        if (watch)
            Deadlines::instance().disarm(watch);
        watch = 0;
        if (http)
            httpClose(http);
        http = nullptr;
    }
    // The connection, unwatched, for another thread to take on; the session keeps none.
    http_t* release()
    {
        if (watch)
            Deadlines::instance().disarm(watch);
        watch = 0;
        http_t* h = http;
        http = nullptr;
        return h;
    }
    // A connection taken on from another thread, watched from now to the deadline.
    void adopt(http_t* h)
    {
        http = h;
        httpSetTimeout(http, 0.25, KeepWaiting, &deadline);
        const int fd = httpGetFd(http);
        watched = SocketOf(fd);
        watch = Deadlines::instance().arm(fd, deadline);
    }
    bool timeUp() const { return MsLeft(deadline) <= 0 || (watch && Deadlines::instance().cut(watch)); }

    bool open()
    {
        answer->server = place.name();
        const int left = MsLeft(deadline);
        if (left <= 0) {
            answer->reach = Reach::NotAsked;
            return false;
        }
        // Only the address here; the connection is bounded by the time left.
        http = httpConnect2(place.server.constData(), place.port, nullptr, AF_UNSPEC, place.encryption, 1, 0,
                            nullptr);
        if (!http) {
            answer->reach = Reach::Unreachable;
            answer->error = -1;
            return false;
        }
        int cancel = 0;
        if (httpReconnect2(http, left, &cancel) != 0) {
            connected = false;
            lost();
            return false;
        }
        // Every wait of a request gives up at the deadline, however the answer comes.
        adopt(http);
        return true;
    }
    // Before each request: a connection the print system said it ends is
    // opened anew here, within the time left and watched, so that the print
    // library never connects anew by itself beyond the watch.
    bool ready()
    {
        if (timeUp()) {
            answer->reach = Reach::Silent;
            return false;
        }
        const char* connection = httpGetField(http, HTTP_FIELD_CONNECTION);
        if (httpGetFd(http) >= 0 && !(connection && ::strcasecmp(connection, "close") == 0))
            return true;
        httpClearFields(http);
        int cancel = 0;
        if (httpReconnect2(http, std::max(1, MsLeft(deadline)), &cancel) != 0) {
            lost();
            return false;
        }
        rewatch();
        return true;
    }
    // The library may have connected anew inside a request: what follows is watched.
    void rewatch()
    {
        const int fd = httpGetFd(http);
        if (SocketOf(fd) != watched) {
            Deadlines::instance().rewatch(watch, fd);
            watched = SocketOf(fd);
        }
    }

    // A request without an answer: silent when the time ran out; an answer
    // that came but could not be read when the print system still takes
    // connections; otherwise the connection is gone and the reason is looked for.
    void lost()
    {
        if (timeUp()) {
            answer->reach = Reach::Silent;
            return;
        }
        // Looked for within a question's time at most, also by a sheet followed for minutes.
        const int error = ConnectError(place, std::min(deadline, Now() + Ms(AnswerTimeMs)));
        if (error == 0 && MsLeft(deadline) <= 0) {
            answer->reach = Reach::Silent;
            return;
        }
        if (error == 0 && connected) {
            answer->reach = Reach::Unreadable;
            if (httpGetRemaining(http) > 0)
                answer->fault = QStringLiteral("ended the connection before its answer was complete");
            else if (!answerBegun())
                answer->fault = QStringLiteral("ended the connection without an answer");
            else
                answer->fault = QStringLiteral("gave an answer that cannot be read");
            return;
        }
        answer->reach = Reach::Unreachable;
        answer->error = error != 0 ? error : ECONNRESET;
    }
    // Some of an answer came: the request is no longer waiting for one.
    bool answerBegun() const
    {
        return http && httpGetState(http) != HTTP_STATE_POST_SEND && httpGetState(http) != HTTP_STATE_POST_RECV;
    }
    bool connected = true;

    // The request's response. None: the time ran out or the connection is
    // gone (the reach is then set), or the print system refused the request
    // itself (`refusal` then says why).
    ipp_t* send(ipp_t* request, const char* resource)
    {
        if (!ready()) {
            ippDelete(request);
            return nullptr;
        }
        ipp_t* response = cupsDoRequest(http, request, resource);
        rewatch();
        if (response)
            return response;
        // The deadline's own cut is never a refusal.
        if (!timeUp() && Refused())
            refusal = RefusalText();
        else
            lost();
        return nullptr;
    }
    QString refusal;
};

QByteArray PrinterUri(const Place& place, const QByteArray& name)
{
    char uri[HTTP_MAX_URI];
    const QByteArray host = place.server.startsWith('/') ? QByteArray("localhost") : place.server;
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, host.constData(), place.port,
                     "/printers/%s", name.constData());
    return QByteArray(uri);
}

ipp_t* NewRequest(ipp_op_t op, const QByteArray& uri = QByteArray())
{
    ipp_t* request = ippNewRequest(op);
    if (!uri.isEmpty())
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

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
            paper.size = QSizeF(IntegerOf(s, "x-dimension") / 100.0, IntegerOf(s, "y-dimension") / 100.0);
        }
        paper.margins = QMarginsF(IntegerOf(c, "media-left-margin") / 100.0, IntegerOf(c, "media-top-margin") / 100.0,
                                  IntegerOf(c, "media-right-margin") / 100.0,
                                  IntegerOf(c, "media-bottom-margin") / 100.0);
    }
    return Checked(paper);
}

// The paper of a destination: its queue's, or the one its own options name.
Paper PaperOf(const Paper& queue, const Options& options)
{
    const QString named = PaperNamed(options);
    const QSizeF size = SizeOfMedia(named);
    if (!size.isValid())
        return queue;
    const Paper own = Checked(Paper{named, size, queue.margins});
    return own.known() && !own.media.isEmpty() ? own : queue;
}

// The default printer: the one the user named (LPDEST, PRINTER, lpoptions),
// else the print system's.
bool AskDefault(Session& s, const LocalOptions& local)
{
    if (!local.defaultDest.isEmpty()) {
        s.answer->defaultAsked = true;
        s.answer->defaultQueue = local.defaultDest;
        return true;
    }
    ipp_t* request = NewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t* response = s.send(request, "/");
    if (!response && s.refusal.isEmpty())
        return false;
    s.answer->defaultAsked = true;
    s.answer->defaultQueue.clear();
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE)
        if (ipp_attribute_t* name = ippFindAttribute(response, "printer-name", IPP_TAG_NAME))
            s.answer->defaultQueue = Said(QString::fromUtf8(ippGetString(name, 0, nullptr))).left(127);
    ippDelete(response);
    s.refusal.clear();
    return true;
}

// Whether the destination's queue exists, and the paper a job to it gets.
bool AskQueue(Session& s, const QString& dest, const LocalOptions& local)
{
    static const char* const wanted[] = {"printer-name", "media-default", "media-col-default"};
    ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, PrinterUri(s.place, QueueOf(dest).toUtf8()));
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = s.send(request, "/");
    s.answer->queue = dest;
    if (!response) {
        // Refused to say: the job it is asked to take will tell.
        s.answer->queueExists = !s.refusal.isEmpty();
        return !s.refusal.isEmpty();
    }
    s.answer->queueExists = ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (s.answer->queueExists)
        s.answer->paper = PaperOf(PaperOf(response), OptionsOf(local, dest));
    ippDelete(response);
    return true;
}

bool AskAnyQueue(Session& s)
{
    ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PRINTERS);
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
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !ippGetName(a)) {
            take();
            continue;
        }
        if (!printer)
            printer = ippNew();
        ippCopyAttribute(printer, a, 0);
    }
    take();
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
    const QString dest = queue.isEmpty() ? a.defaultQueue : queue;
    if (!dest.isEmpty() && !AskQueue(s, dest, local))
        return a;
    a.anyQueue = a.queueExists;
    if (!a.anyQueue && !AskAnyQueue(s))
        return a;
    a.reach = Reach::Answers;
    return a;
}

using Later = std::function<void(const Handed&)>;
void Learn(const Answer& a, bool counted);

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

// The outcome of a sheet handed over whole, from the response read for it
// (none: none came). The session's own deadline, or the follow bound, cut
// off no refusal: the sheet is then sent and not confirmed, and may print.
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
    if (Refused()) {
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

struct Following {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;  // the answer came by the deadline
    bool late = false;  // the deadline has passed: the answer goes to `later`
    Handed handed;
};

// The answer to a sheet handed over whole is read on a thread of its own:
// the thread that asks goes on at the deadline with the sheet sent and not
// confirmed, and the answer is followed up to FollowMs. Beyond MostFollowed
// sheets followed, a sheet is waited for up to its deadline only.
Handed Follow(Session& s, const QByteArray& resource, Handed& h, const Later& later)
{
    if (!later || followed >= MostFollowed) {
        Settle(s, cupsGetResponse(s.http, resource.constData()), h);
        return h;
    }
    const Clock::time_point deadline = s.deadline;
    const Place place = s.place;
    http_t* http = s.release();
    auto f = std::make_shared<Following>();
    ++followed;
    const bool started = StartFollowing([http, f, h, resource, later, place] {
        Handed got = h;
        Session follower(place, Now() + Ms(FollowMs), &got.about);
        follower.adopt(http);
        Settle(follower, cupsGetResponse(http, resource.constData()), got);
        follower.close();
        std::lock_guard<std::mutex> lock(f->lock);
        if (!f->late) {
            f->handed = got;
            f->done = true;
            --followed;
            f->answered.notify_all();
            return;
        }
        // Counted as followed until the answer has been told.
        Deliver(
            [got, later] {
                Learn(got.about, false);
                later(got);
                --followed;
            },
            false);
    });
    if (!started) {
        httpClose(http);
        --followed;
        h.sent = true;
        return h;
    }
    std::unique_lock<std::mutex> lock(f->lock);
    while (!f->done && MsLeft(deadline) > 0 && !Stopping())
        f->answered.wait_for(lock, Ms(std::min(50, MsLeft(deadline))));
    if (f->done)
        return f->handed;
    f->late = true;
    h.sent = true;
    h.followed = true;
    return h;
}

// The options a sheet goes with: the user's own for the destination (an
// instance's among them), under what the sheet asks for itself: its paper,
// its sides and its orientation are the program's.
Options JobOptions(const LocalOptions& local, const QString& dest, const Options& sheet)
{
    static const char* const programs[] = {"media", "media-col", "PageSize", "PageRegion", "sides",
                                           "orientation-requested", "landscape"};
    Options options;
    for (const auto& [name, value] : OptionsOf(local, dest))
        if (std::none_of(std::begin(programs), std::end(programs),
                         [&](const char* p) { return name.compare(p, Qt::CaseInsensitive) == 0; }))
            options.emplace_back(name, value);
    options.insert(options.end(), sheet.begin(), sheet.end());
    return options;
}

Handed HandNow(const Place& place, Clock::time_point deadline, const Sheet& sheet, const Later& later)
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

    const QByteArray name = QueueOf(dest).toUtf8();
    ipp_t* request = NewRequest(IPP_OP_PRINT_JOB, PrinterUri(place, name));
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, sheet.title.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/pdf");
    const Options chosen = JobOptions(local, dest, sheet.options);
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
    return Follow(s, resource, h, later);
}

// ---- what was learnt, on the window's thread -------------------------------------

QString knownServer;
Knowledge knowledge;

// `counted`: the answer says whether any printer is installed.
void Learn(const Answer& a, bool counted)
{
    if (a.server.isEmpty() || a.server != Server() || a.reach == Reach::NotAsked)
        return;
    Known();
    knowledge.reach = a.reach;
    knowledge.error = a.error;
    if (a.reach != Reach::Answers)
        return;  // the printers last seen stay known
    if (a.defaultAsked)
        knowledge.defaultQueue = a.defaultQueue;
    if (counted || a.anyQueue)
        knowledge.anyQueue = a.anyQueue;
    if (a.queue.isEmpty())
        return;
    if (a.queueExists)
        knowledge.papers[a.queue] = a.paper;
    else
        knowledge.papers.erase(a.queue);
}

}  // namespace

QString Server()
{
    return CurrentPlace().name();
}

const Knowledge& Known()
{
    const QString server = Server();
    if (server != knownServer) {
        knownServer = server;
        knowledge = Knowledge{};
    }
    return knowledge;
}

namespace {
// How long a question may wait for the print thread: as long as whoever
// asked it waits for its answer. Not taken up by then, it is not asked.
constexpr int MostQuestionQueuedMs = AnswerTimeMs + DeliveryMs;

// `takenUp` tells the one who waits whether it was asked.
void AskQuestion(const QString& queue, std::function<void(const Answer&)> done,
                 std::shared_ptr<std::atomic<bool>> takenUp)
{
    const Place place = CurrentPlace();
    const Clock::time_point asked = Now();
    Enqueue([place, asked, queue, done = std::move(done), takenUp] {
        Answer a;
        if (MsLeft(asked + Ms(MostQuestionQueuedMs)) <= 0) {
            a.reach = Reach::NotAsked;
            a.server = place.name();
            a.queue = queue;
        } else {
            if (takenUp)
                *takenUp = true;
            a = AskNow(place, Now() + Ms(AnswerTimeMs), queue);
        }
        Deliver([a, done] {
            Learn(a, true);
            if (done)
                done(a);
        });
    });
}
}  // namespace

void Ask(const QString& queue, std::function<void(const Answer&)> done)
{
    AskQuestion(queue, std::move(done), nullptr);
}

Answer AskAndWait(const QString& queue)
{
    auto got = std::make_shared<std::optional<Answer>>();
    auto takenUp = std::make_shared<std::atomic<bool>>(false);
    AskQuestion(queue, [got](const Answer& a) { *got = a; }, takenUp);
    if (WaitWithEvents([&] { return got->has_value(); }, AnswerTimeMs + DeliveryMs))
        return **got;
    Answer silent;
    // Still behind what the print system was given before, or asked and not answered.
    silent.reach = *takenUp ? Reach::Silent : Reach::NotAsked;
    silent.server = Server();
    silent.queue = queue;
    return silent;
}

void AskPrinters(std::function<void(const Printers&)> done)
{
    const Place place = CurrentPlace();
    const Clock::time_point asked = Now();
    Enqueue([place, asked, done = std::move(done)] {
        Printers p;
        if (MsLeft(asked + Ms(MostQuestionQueuedMs)) <= 0) {
            p.about.reach = Reach::NotAsked;
            p.about.server = place.name();
        } else {
            p = AskPrintersNow(place, Now() + Ms(AnswerTimeMs));
        }
        Deliver([p, done] {
            if (p.about.server == Server() && p.about.reach != Reach::NotAsked) {
                Known();
                knowledge.reach = p.about.reach;
                knowledge.error = p.about.error;
                if (p.about.reach == Reach::Answers) {
                    // The whole list: a queue it no longer names is gone, and
                    // so is each instance of it.
                    knowledge.queues = p.queues;
                    knowledge.queuesKnown = true;
                    knowledge.anyQueue = !p.queues.empty();
                    for (auto it = knowledge.papers.begin(); it != knowledge.papers.end();)
                        it = p.papers.count(QueueOf(it->first)) ? std::next(it) : knowledge.papers.erase(it);
                    for (const auto& [queue, paper] : p.papers)
                        knowledge.papers[queue] = paper;
                }
            }
            if (done)
                done(p);
        });
    });
}

int NewGroup()
{
    static int last = 0;
    return ++last;
}

void Hand(Sheet sheet, std::function<void(const Handed&)> done, std::function<void(const Handed&)> later)
{
    const Place place = CurrentPlace();
    const Clock::time_point handed = Now();
    Enqueue([place, handed, sheet = std::move(sheet), done = std::move(done), later = std::move(later)] {
        // The groups whose sheet may print, and those whose sheet does not;
        // only this thread reads them. Each keeps the last groups only.
        static std::set<int> begun, failed;
        for (std::set<int>* groups : {&begun, &failed})
            while (groups->size() > 64)
                groups->erase(groups->begin());
        Handed h;
        const bool first = sheet.group == 0 || begun.count(sheet.group) == 0;
        if (sheet.group != 0 && failed.count(sheet.group) != 0) {
            h.notTried = true;
        } else if (first && MsLeft(handed + Ms(MostQueuedMs)) <= 0) {
            // Held so long behind what the print system was given before
            // that it is not handed over at all.
            h.about.reach = Reach::NotAsked;
            h.about.server = place.name();
            h.about.queue = sheet.queue;
        } else {
            // Its own time, from now.
            h = HandNow(place, Now() + Ms(AnswerTimeMs), sheet, later);
        }
        if (sheet.group != 0)
            (h.mayPrint() ? begun : failed).insert(sheet.group);
        QFile::remove(sheet.file);
        Deliver([h, done] {
            Learn(h.about, false);
            if (done)
                done(h);
        });
    });
}

bool WaitWithEvents(const std::function<bool()>& ready, int ms)
{
    QElapsedTimer clock;
    clock.start();
    ShowWaitCursor();
    std::optional<HoldUserInput> hold(std::in_place);
    bool ok = ready();
    while (!ok) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            break;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(int(left));
        waiting.push_back(&loop);
        // Timers and painting go on; what the user does waits until the answer.
        const int code = loop.exec(QEventLoop::ExcludeUserInputEvents);
        waiting.erase(std::find(waiting.begin(), waiting.end(), &loop));
        ok = ready();
        if (code != 0)
            ending = true;  // every event loop of the window's thread has been told to end
        if (ending)
            break;
    }
    HideWaitCursor();
    hold.reset();
    // What the user did meanwhile acts now, before anything the wait ends
    // in (a message box would take it and keep it from every other window).
    if (!UserInputHeld() && !ending && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return ok;
}

bool Ending()
{
    return ending;
}

bool Idle()
{
    return outstanding == 0;
}

int Followed()
{
    return followed;
}

void End()
{
    Threads& t = Started();
    {
        std::lock_guard<std::mutex> lock(t.lock);
        if (t.ending)
            return;
        t.ending = true;
        // What waits to be asked is dropped with its sheet.
        t.tasks.clear();
    }
    t.wake.notify_all();
    // What is asked or followed now ends at once.
    Deadlines::instance().end();
    if (t.asking.joinable())
        t.asking.join();
    for (auto& [thread, finished] : t.following)
        thread.join();
    t.following.clear();
}

void PassTime(int ms)
{
    detail::MoveClock(ms);
}

}  // namespace printsystem
