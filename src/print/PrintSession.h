#pragma once
// Apart because every request goes through one connection held to its question's deadline.
#include "PrintDeadlines.h"
#include "PrintSystem.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <strings.h>

#include <cups/cups.h>
#include <sys/types.h>

namespace printsystem::detail {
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

Place CurrentPlace();

// The print library's wait of a request: on until the deadline.
int KeepWaiting(http_t*, void* deadline);

// Why no connection to the print system can be made, from a plain attempt:
// the print library reports every failure as "Host is down". -1: its name
// is not known; 0: it connects now.
int ConnectError(const Place& place, Clock::time_point deadline);

// What the print system said when it refused a request without an answer
// of IPP (an HTTP status), in words of its own; a value from outside, so
// only its printable part, cut to a length a message holds.
QString Said(const QString& text);

// The last request on `http` was refused by the print system itself (it
// answered with an error), not left without an answer. The print library
// keeps its last error for the thread, and leaves an earlier request's there
// when a connection ends without an answer: so only a request that got an
// answer is asked about it.
bool Refused(http_t* http);
QString RefusalText();

// Which socket a descriptor stands for; 0: none.
ino_t SocketOf(int fd);

// What a print system that ended a connection without a byte of its answer did.
inline const QString NoAnswerFault = QStringLiteral("ended the connection without an answer");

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
    // The connection, unwatched, for another thread to take on; the session
    // keeps none. None when its deadline has cut it already: its socket is
    // shut down, and another thread would read that as the print system
    // ending the connection.
    http_t* release()
    {
        const bool cut = watch && Deadlines::instance().disarm(watch);
        watch = 0;
        http_t* h = http;
        http = nullptr;
        if (cut && h) {
            httpClose(h);
            return nullptr;
        }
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
        const int error = ConnectError(place, std::min(deadline, Now() + Ms(CurrentLengths().answerMs)));
        if (error == 0 && MsLeft(deadline) <= 0) {
            answer->reach = Reach::Silent;
            return;
        }
        if (error == 0 && connected) {
            answer->reach = Reach::Unreadable;
            if (httpGetRemaining(http) > 0)
                answer->fault = QStringLiteral("ended the connection before its answer was complete");
            else if (!answerBegun())
                answer->fault = NoAnswerFault;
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
        if (!timeUp() && Refused(http))
            refusal = RefusalText();
        else
            lost();
        return nullptr;
    }
    QString refusal;
};

}  // namespace printsystem::detail
