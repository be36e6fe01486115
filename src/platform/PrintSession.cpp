/*
 * Helpers for one print session. They give where the print system is and a timeout callback that
 * stops the print library at a deadline. They find the real reason a connection fails by trying
 * one directly, either to a local socket or to each network address before the deadline. They also
 * tell a refusal from a missing answer, clean the server's own text, and identify a socket by its
 * inode.
 */
#include "PrintSession.h"

#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace printsystem::detail {
namespace {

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
    // EAGAIN on a nonblocking local socket means a listener whose queue is full, so the server is
    // there.
    return error == EAGAIN ? 0 : error;
}

// Tries the addresses in order until one connects or time runs out; the result is the last error
// seen. It is EHOSTUNREACH when no attempt was made.
int ConnectTo(addrinfo* list, Clock::time_point deadline)
{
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
            // When the socket becomes writable, SO_ERROR holds the connect's real result; a
            // timeout or a poll failure counts as ETIMEDOUT.
            error = ::poll(&p, 1, std::max(0, MsLeft(deadline))) == 1 ? 0 : ETIMEDOUT;
            socklen_t len = sizeof error;
            if (error == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                error = errno;
        }
        ::close(fd);
        if (error == 0)
            break;
    }
    return error;
}

int ConnectNetwork(const Place& place, Clock::time_point deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    const QByteArray port = QByteArray::number(place.port);
    // "localhost" is this machine's loopback, as the print library takes it
    // when it connects: never a question to a name server, which a machine
    // without a hosts file asks, and which, when it does not answer, would
    // hold the print thread far past the question's deadline. IPv4 last, so
    // that its reason is the one told.
    if (place.server.compare("localhost", Qt::CaseInsensitive) == 0) {
        hints.ai_flags = AI_NUMERICHOST;
        int error = EHOSTUNREACH;
        for (const char* loopback : {"::1", "127.0.0.1"}) {
            addrinfo* list = nullptr;
            if (::getaddrinfo(loopback, port.constData(), &hints, &list) != 0)
                continue;
            error = ConnectTo(list, deadline);
            ::freeaddrinfo(list);
            if (error == 0)
                break;
        }
        return error;
    }
    addrinfo* list = nullptr;
    // Returns -1 when the name cannot be resolved.
    if (::getaddrinfo(place.server.constData(), port.constData(), &hints, &list) != 0)
        return -1;
    const int error = ConnectTo(list, deadline);
    ::freeaddrinfo(list);
    return error;
}

}  // namespace

Place CurrentPlace()
{
    return {QByteArray(cupsServer()), ippPort(), cupsEncryption(), CurrentOptionPlaces()};
}

int KeepWaiting(http_t*, void* deadline)
{
    // Used as the library's timeout callback: 1 keeps it waiting, 0 gives up once the deadline has
    // passed.
    return Now() < *static_cast<const Clock::time_point*>(deadline) ? 1 : 0;
}

int ConnectError(const Place& place, Clock::time_point deadline)
{
    // A server that begins with '/' is a socket path.
    return place.server.startsWith('/') ? ConnectLocal(place.server) : ConnectNetwork(place, deadline);
}

QString Said(const QString& text)
{
    QString out;
    for (const QChar c : text.trimmed())
        if (c.isPrint())
            out += c;
    return out.left(200);
}

bool Refused(http_t* http)
{
    // HTTP_STATUS_ERROR means the connection failed, so that is not a refusal.
    if (!http || httpGetStatus(http) == HTTP_STATUS_ERROR)
        return false;
    const ipp_status_t e = cupsLastError();
    // Internal error and service unavailable count as no answer, not as a refusal.
    return e >= IPP_STATUS_ERROR_BAD_REQUEST && e != IPP_STATUS_ERROR_INTERNAL &&
           e != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

QString RefusalText()
{
    const QString text = Said(QString::fromUtf8(cupsLastErrorString()));
    // An empty message falls back to the standard text for the status code.
    return !text.isEmpty() ? text : QString::fromUtf8(ippErrorString(cupsLastError()));
}

ino_t SocketOf(int fd)
{
    struct stat st {};
    // The inode tells a new socket from an old one that reuses the same descriptor number; 0 for a
    // bad descriptor.
    return fd >= 0 && ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

}  // namespace printsystem::detail
