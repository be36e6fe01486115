#include "PrintSystem.h"
#include "HeldInput.h"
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
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace printsystem {
namespace {
using Clock = std::chrono::steady_clock;

// Where the print system is, read on the window's thread: the thread that
// asks keeps no view of its own of the environment.
struct Place {
    QByteArray server;
    int port = 631;
    http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;
    // As the user names it: a socket by its path, a host with its port.
    QString name() const
    {
        const QString host = QString::fromLocal8Bit(server);
        return server.startsWith('/') ? host : host + QLatin1Char(':') + QString::number(port);
    }
};

Place CurrentPlace()
{
    return {QByteArray(cupsServer()), ippPort(), cupsEncryption()};
}

int MsLeft(Clock::time_point deadline)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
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

class Receiver : public QObject {
public:
    using QObject::QObject;
    ~Receiver() override
    {
        std::lock_guard<std::mutex> lock(PostLock());
        receiver = nullptr;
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

// ---- every connection ends at its deadline -----------------------------------------

// The print library checks a deadline only once no byte has come for a
// while: an answer that trickles in, or one without end, would hold the
// connection for as long as it lasts. At its deadline a connection is cut
// here instead: its socket is shut down and its number made to stand for a
// file that ends at once, so that whatever the library does next with it
// fails without waiting; the number stays the connection's until it is closed.
class Deadlines {
public:
    static Deadlines& instance()
    {
        // Never destroyed: the program may end while a connection waits.
        static Deadlines* d = new Deadlines;
        return *d;
    }
    // `http` stays open until it is disarmed.
    int arm(http_t* http, Clock::time_point deadline)
    {
        std::lock_guard<std::mutex> lock(lock_);
        const int id = ++last_;
        armed_.emplace(id, Entry{http, deadline, false});
        wake_.notify_one();
        return id;
    }
    // No longer watched; true when it was cut.
    bool disarm(int id)
    {
        std::lock_guard<std::mutex> lock(lock_);
        const auto it = armed_.find(id);
        if (it == armed_.end())
            return false;
        const bool cut = it->second.cut;
        armed_.erase(it);
        return cut;
    }
    bool cut(int id)
    {
        std::lock_guard<std::mutex> lock(lock_);
        const auto it = armed_.find(id);
        return it != armed_.end() && it->second.cut;
    }

private:
    struct Entry {
        http_t* http;
        Clock::time_point deadline;
        bool cut;
    };
    Deadlines()
    {
        std::thread([this] { run(); }).detach();
    }
    void run()
    {
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            Clock::time_point next = Clock::time_point::max();
            for (auto& [id, e] : armed_) {
                if (e.cut)
                    continue;
                if (e.deadline <= Clock::now()) {
                    // The number the connection has now: the print library
                    // may have connected anew (under the same number or
                    // another), and a number it gave up may be a file of the
                    // program by now, which is never cut.
                    const int fd = httpGetFd(e.http);
                    if (fd >= 0) {
                        Cut(fd);
                        e.cut = true;
                    } else {
                        // Between two connections: the next one is cut.
                        next = std::min(next, Clock::now() + std::chrono::milliseconds(10));
                    }
                } else {
                    next = std::min(next, e.deadline);
                }
            }
            if (next == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, next);
        }
    }
    static void Cut(int fd)
    {
        ::shutdown(fd, SHUT_RDWR);
        const int ended = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (ended >= 0) {
            ::dup3(ended, fd, O_CLOEXEC);
            ::close(ended);
        }
    }
    std::mutex lock_;
    std::condition_variable wake_;
    std::map<int, Entry> armed_;
    int last_ = 0;
};

// ---- the thread that asks --------------------------------------------------------

struct Worker {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
};

const char* NoPassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr;
}

void Run(Worker& w)
{
    // Nobody watches a terminal for a password prompt.
    cupsSetPasswordCB2(NoPassword, nullptr);
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(w.lock);
            w.wake.wait(lock, [&] { return !w.tasks.empty(); });
            task = std::move(w.tasks.front());
            w.tasks.pop_front();
        }
        task();
    }
}

void Enqueue(std::function<void()> task)
{
    // Never joined nor destroyed: the program may end while a question waits.
    static Worker* worker = [] {
        auto* w = new Worker;
        std::thread([w] { Run(*w); }).detach();
        return w;
    }();
    EnsureReceiver();
    ++outstanding;
    {
        std::lock_guard<std::mutex> lock(worker->lock);
        worker->tasks.push_back(std::move(task));
    }
    worker->wake.notify_one();
}

// ---- one connection for one question ---------------------------------------------

int KeepWaiting(http_t*, void* deadline)
{
    return Clock::now() < *static_cast<const Clock::time_point*>(deadline) ? 1 : 0;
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

// The last request got no response at all (not a refusal of the print system).
bool Lost()
{
    return cupsLastError() == IPP_STATUS_ERROR_INTERNAL || cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

struct Session {
    Session(const Place& p, Clock::time_point d, Answer* a) : place(p), deadline(d), answer(a) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Place place;
    Clock::time_point deadline;
    Answer* answer;
    http_t* http = nullptr;
    int guard = 0;  // the connection's deadline, watched
    ~Session() { close(); }
    void close()
    {
        if (guard)
            Deadlines::instance().disarm(guard);
        guard = 0;
        if (http)
            httpClose(http);
        http = nullptr;
    }
    // The connection, handed on with its deadline watch; the session keeps none.
    http_t* release(int* watch)
    {
        *watch = guard;
        guard = 0;
        http_t* h = http;
        http = nullptr;
        return h;
    }
    bool timeUp() const { return MsLeft(deadline) <= 0 || (guard && Deadlines::instance().cut(guard)); }

    bool open()
    {
        answer->server = place.name();
        const int left = MsLeft(deadline);
        if (left <= 0) {
            // Never asked: the question before it held the print system's
            // line until this one's time was up.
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
        httpSetTimeout(http, 0.25, KeepWaiting, &deadline);
        guard = Deadlines::instance().arm(http, deadline);
        return true;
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
        const int error = ConnectError(place, deadline);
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
    ipp_t* send(ipp_t* request, const char* resource, const char* file = nullptr)
    {
        ipp_t* response = file ? cupsDoFileRequest(http, request, resource, file)
                               : cupsDoRequest(http, request, resource);
        if (!response && !Lost())
            refusal = QString::fromUtf8(cupsLastErrorString()).trimmed();
        else if (!response)
            lost();
        return response;
    }
    QString refusal;
};

QByteArray QueueName(const QString& queue)
{
    return queue.section(QLatin1Char('/'), 0, 0).toUtf8();
}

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

// The paper a queue takes when a job asks for none, with its margins.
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
    if (!paper.known() && !paper.media.isEmpty()) {
        const QByteArray name = paper.media.toUtf8();
        pwg_media_t* pwg = pwgMediaForPWG(name.constData());
        if (!pwg)
            pwg = pwgMediaForLegacy(name.constData());
        if (pwg)
            paper.size = QSizeF(pwg->width / 100.0, pwg->length / 100.0);
    }
    return paper;
}

// The default printer: the user's own (LPDEST, PRINTER) or the system's.
bool AskDefault(Session& s)
{
    const char* name = cupsGetDefault2(s.http);
    if (!name && (Lost() || MsLeft(s.deadline) <= 0)) {
        s.lost();
        return false;
    }
    s.answer->defaultAsked = true;
    s.answer->defaultQueue = name ? QString::fromUtf8(name) : QString();
    return true;
}

// Whether the queue exists, and its paper.
bool AskQueue(Session& s, const QByteArray& name)
{
    static const char* const wanted[] = {"printer-name", "media-default", "media-col-default"};
    ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, PrinterUri(s.place, name));
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = s.send(request, "/");
    s.answer->queue = QString::fromUtf8(name);
    if (!response) {
        // Refused to say: the job it is asked to take will tell.
        s.answer->queueExists = !s.refusal.isEmpty();
        return !s.refusal.isEmpty();
    }
    s.answer->queueExists = ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (s.answer->queueExists)
        s.answer->paper = PaperOf(response);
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
    if (!s.open() || !AskDefault(s))
        return a;
    QByteArray name = QueueName(queue);
    if (name.isEmpty())
        name = a.defaultQueue.toUtf8();
    if (!name.isEmpty() && !AskQueue(s, name))
        return a;
    a.anyQueue = a.queueExists || !a.defaultQueue.isEmpty();
    if (!a.anyQueue && !AskAnyQueue(s))
        return a;
    a.reach = Reach::Answers;
    return a;
}

using Later = std::function<void(const Handed&)>;
Handed Follow(Session& s, const QByteArray& resource, Handed h, const Later& later);
void Learn(const Answer& a, bool counted);

Handed HandNow(const Place& place, Clock::time_point deadline, const Sheet& sheet, const Later& done)
{
    Handed h;
    Session s{place, deadline, &h.about};
    if (!s.open())
        return h;
    QByteArray name = QueueName(sheet.queue);
    if (name.isEmpty()) {
        if (!AskDefault(s))
            return h;
        name = h.about.defaultQueue.toUtf8();
        if (name.isEmpty()) {
            h.about.reach = Reach::Answers;
            return h;
        }
    }
    if (!AskQueue(s, name))
        return h;
    if (!h.about.queueExists) {
        h.about.reach = Reach::Answers;
        return h;
    }
    h.about.anyQueue = true;

    const QByteArray uri = PrinterUri(place, name);
    ipp_t* request = NewRequest(IPP_OP_PRINT_JOB, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, sheet.title.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/pdf");
    std::vector<cups_option_t> options;
    for (const auto& [option, value] : sheet.options)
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
    if (status != HTTP_STATUS_CONTINUE || !file.atEnd()) {
        if (status != HTTP_STATUS_ERROR && status != HTTP_STATUS_CONTINUE && !s.timeUp()) {
            h.about.reach = Reach::Answers;
            h.refusal = QString::fromUtf8(httpStatus(status));
        } else {
            s.lost();  // not handed over whole: the print system has no job
        }
        return h;
    }
    h.about.reach = Reach::Answers;
    return Follow(s, resource, h, done);
}

// ---- a sheet handed over, until its answer comes ---------------------------------

std::atomic<int> followed{0};

// What the print system answered to a sheet handed over whole.
void Read(ipp_t* response, Handed* h)
{
    const ipp_status_t status = ippGetStatusCode(response);
    ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE && id) {
        h->jobId = ippGetInteger(id, 0);
    } else if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        h->about.queueExists = false;  // removed after it was asked about
    } else {
        const QString text = QString::fromUtf8(cupsLastErrorString()).trimmed();
        h->refusal = !text.isEmpty() ? text : QString::fromUtf8(ippErrorString(status));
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
// confirmed, and the answer is followed up to FollowMs.
Handed Follow(Session& s, const QByteArray& resource, Handed h, const Later& later)
{
    const Clock::time_point deadline = s.deadline;
    if (followed >= MostFollowed) {
        // Followed enough already: this one is waited for up to its deadline only.
        ipp_t* response = cupsGetResponse(s.http, resource.constData());
        if (response) {
            Read(response, &h);
            ippDelete(response);
        } else if (!Lost()) {
            h.refusal = QString::fromUtf8(cupsLastErrorString()).trimmed();
        } else if (s.timeUp()) {
            h.sent = true;
        } else {
            s.lost();
        }
        return h;
    }
    int watch = 0;
    http_t* http = s.release(&watch);
    Deadlines::instance().disarm(watch);
    auto f = std::make_shared<Following>();
    const Place place = s.place;
    ++followed;
    std::thread([http, f, h, resource, later, place] {
        Handed got = h;
        auto until = std::make_unique<Clock::time_point>(Clock::now() + std::chrono::milliseconds(FollowMs));
        httpSetTimeout(http, 0.25, KeepWaiting, until.get());
        const int guard = Deadlines::instance().arm(http, *until);
        ipp_t* response = cupsGetResponse(http, resource.constData());
        if (response) {
            Read(response, &got);
            ippDelete(response);
        } else if (!Lost()) {
            got.refusal = QString::fromUtf8(cupsLastErrorString()).trimmed();
        } else {
            Session lost(place, *until, &got.about);
            lost.http = http;
            lost.guard = guard;
            lost.lost();
            lost.http = nullptr;
            lost.guard = 0;
            if (got.about.reach == Reach::Silent) {
                got.about.reach = Reach::Answers;
                got.sent = true;  // still not confirmed at the end of the bound
            }
        }
        Deadlines::instance().disarm(guard);
        httpClose(http);
        std::unique_lock<std::mutex> lock(f->lock);
        if (!f->late) {
            f->handed = got;
            f->done = true;
            f->answered.notify_all();
        } else if (later) {
            got.sent = got.sent && got.jobId == 0 && got.refusal.isEmpty();
            Deliver(
                [got, later] {
                    Learn(got.about, false);
                    later(got);
                },
                false);
        }
        --followed;
    }).detach();
    std::unique_lock<std::mutex> lock(f->lock);
    if (f->answered.wait_until(lock, deadline, [&] { return f->done; }))
        return f->handed;
    f->late = true;
    h.sent = true;
    h.followed = true;
    return h;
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

void Ask(const QString& queue, std::function<void(const Answer&)> done)
{
    const Place place = CurrentPlace();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(AnswerTimeMs);
    Enqueue([place, deadline, queue, done = std::move(done)] {
        const Answer a = AskNow(place, deadline, queue);
        Deliver([a, done] {
            Learn(a, true);
            if (done)
                done(a);
        });
    });
}

Answer AskAndWait(const QString& queue)
{
    auto got = std::make_shared<std::optional<Answer>>();
    Ask(queue, [got](const Answer& a) { *got = a; });
    if (WaitWithEvents([&] { return got->has_value(); }, AnswerTimeMs + DeliveryMs))
        return **got;
    Answer silent;
    silent.reach = Reach::Silent;
    silent.server = Server();
    silent.queue = queue;
    return silent;
}

void AskPrinters(std::function<void(const Printers&)> done)
{
    const Place place = CurrentPlace();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(AnswerTimeMs);
    Enqueue([place, deadline, done = std::move(done)] {
        const Printers p = AskPrintersNow(place, deadline);
        Deliver([p, done] {
            if (p.about.server == Server() && p.about.reach != Reach::NotAsked) {
                Known();
                knowledge.reach = p.about.reach;
                knowledge.error = p.about.error;
                if (p.about.reach == Reach::Answers) {
                    // The whole list: a queue it no longer names is gone.
                    knowledge.queues = p.queues;
                    knowledge.queuesKnown = true;
                    knowledge.anyQueue = !p.queues.empty();
                    for (auto it = knowledge.papers.begin(); it != knowledge.papers.end();)
                        it = p.papers.count(it->first) ? std::next(it) : knowledge.papers.erase(it);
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
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(AnswerTimeMs);
    Enqueue([place, deadline, sheet = std::move(sheet), done = std::move(done), later = std::move(later)] {
        // The groups whose sheet was not taken; only this thread reads it.
        static std::set<int> failed;
        Handed h;
        if (sheet.group != 0 && failed.count(sheet.group) != 0)
            h.notTried = true;
        else
            h = HandNow(place, deadline, sheet, later);
        if (h.jobId == 0 && !h.sent && sheet.group != 0)
            failed.insert(sheet.group);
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

}  // namespace printsystem
