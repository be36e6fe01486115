#pragma once
// A print server of the test's own on a Unix socket, answering each request
// as the test says: at once, late, a byte at a time, without end, in words no
// print system uses, cut short, never, or by closing the connection. It
// speaks only the little of IPP the program asks: the default printer, a
// printer's attributes, the printers it has, and a job. Everything it
// starts ends with it.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

class FakePrintServer {
public:
    enum class Op { GetDefault = 0x4001, GetPrinters = 0x4002, GetPrinter = 0x000B, PrintJob = 0x0002 };
    struct Request {
        int op = 0;
        int connection = 0;  // the number of its connection, from 1
        QByteArray printer;  // the printer it names, if any
        QByteArray media;    // the paper a job asks for, if any
    };
    enum class Way {
        Answer,   // at once
        Late,     // after `ms`
        Trickle,  // a byte every `ms`
        Flood,    // an answer that never ends, at 5 MB/s
        Garbage,  // an answer no print system gives
        Cut,      // half an answer, then the connection closed
        Silent,   // never
        Close,    // the connection closed without an answer
        Last,     // at once, saying the connection ends with it, then closed
    };
    struct Reply {
        Way way = Way::Answer;
        int ms = 0;
        int status = 0;  // IPP status; 0: successful
    };
    using Script = std::function<Reply(const Request&)>;

    // Printers it knows; the first is its default. An empty list: none.
    std::vector<QByteArray> printers = {"Temp"};
    QByteArray media = "iso_a4_210x297mm";
    // The size its printers say their paper has (media-col-default), in
    // hundredths of a millimetre; 0: they say none. Set before it is asked.
    int mediaWidth = 0;
    int mediaLength = 0;
    // How long a job waits for the server's go-ahead ("100 Continue").
    std::atomic<int> jobContinueMs{0};

    explicit FakePrintServer(const QString& path) : path_(path)
    {
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
        ok_ = listen_ >= 0 && ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::listen(listen_, 16) == 0 && ::pipe2(stop_, O_CLOEXEC) == 0;
        if (ok_)
            acceptor_ = std::thread([this] { acceptAll(); });
    }
    // It goes as a print system ends: it takes no connection any more, its
    // socket is gone, then the connections it has end.
    ~FakePrintServer()
    {
        if (ok_) {
            const char c = 0;
            (void)!::write(stop_[1], &c, 1);
            acceptor_.join();
        }
        for (int fd : {listen_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
        QFile::remove(path_);
        {
            std::lock_guard<std::mutex> lock(lock_);
            stopping_ = true;
            for (const auto& [n, fd] : open_)
                ::shutdown(fd, SHUT_RDWR);
        }
        ended_.notify_all();
        for (Connection& c : connections_)
            c.thread.join();
    }
    bool ok() const { return ok_; }
    // Ends every connection it has, as a print system that goes away does
    // first; it takes new ones until it is destroyed.
    void endConnections()
    {
        std::lock_guard<std::mutex> lock(lock_);
        for (const auto& [n, fd] : open_)
            ::shutdown(fd, SHUT_RDWR);
    }
    void setScript(Script s)
    {
        std::lock_guard<std::mutex> lock(lock_);
        script_ = std::move(s);
    }
    // Every request read whole, in order.
    std::vector<Request> requests() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return requests_;
    }
    // Jobs whose sending has begun (read whole or not).
    int jobsBegun() const { return jobsBegun_; }
    int jobs() const
    {
        int n = 0;
        for (const Request& r : requests())
            n += r.op == int(Op::PrintJob);
        return n;
    }

private:
    void acceptAll()
    {
        for (;;) {
            pollfd p[2] = {{listen_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 || p[1].revents)
                return;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard<std::mutex> lock(lock_);
            // Connections that ended are joined as new ones come.
            for (auto c = connections_.begin(); c != connections_.end();) {
                if (*c->ended) {
                    c->thread.join();
                    c = connections_.erase(c);
                } else {
                    ++c;
                }
            }
            const int n = ++count_;
            open_[n] = fd;
            auto ended = std::make_shared<std::atomic<bool>>(false);
            connections_.push_back({std::thread([this, fd, n, ended] {
                                        serve(fd, n);
                                        std::lock_guard<std::mutex> l(lock_);
                                        open_.erase(n);
                                        ::close(fd);
                                        *ended = true;
                                    }),
                                    ended});
        }
    }
    bool stopping() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return stopping_;
    }
    // Waits ms, or less when the server stops or the other side closes the
    // connection; false then.
    bool holdOpen(int fd, int ms)
    {
        for (int waited = 0; waited < ms; waited += 50) {
            char c;
            if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0 || !pause(50))
                return false;
        }
        return true;
    }
    // Waits ms, or less when the server stops; false when it stops.
    bool pause(int ms)
    {
        std::unique_lock<std::mutex> lock(lock_);
        return !ended_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_; });
    }
    static bool readMore(int fd, QByteArray& in)
    {
        char buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        in.append(buf, int(n));
        return true;
    }
    static bool send(int fd, const QByteArray& bytes)
    {
        return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    void serve(int fd, int n)
    {
        QByteArray in;
        for (;;) {
            int end;
            while ((end = int(in.indexOf("\r\n\r\n"))) < 0)
                if (!readMore(fd, in))
                    return;
            const QByteArray head = in.left(end).toLower();
            in.remove(0, end + 4);
            // A job (posted to its printer) has begun: the program is sending it.
            const bool job = head.startsWith("post /printers/");
            if (job)
                ++jobsBegun_;
            if (head.contains("expect: 100-continue")) {
                // A print system slow to take a job in: the program waits for
                // its go-ahead (a second at most) before the job's bytes go.
                if (job && jobContinueMs > 0 && !pause(jobContinueMs))
                    return;
                if (!send(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
                    return;
            }
            QByteArray body;
            if (head.contains("transfer-encoding: chunked")) {
                for (;;) {
                    int line;
                    while ((line = int(in.indexOf("\r\n"))) < 0)
                        if (!readMore(fd, in))
                            return;
                    const int size = in.left(line).toInt(nullptr, 16);
                    while (in.size() < line + 2 + size + 2)
                        if (!readMore(fd, in))
                            return;
                    body += in.mid(line + 2, size);
                    in.remove(0, line + 2 + size + 2);
                    if (size == 0)
                        break;
                }
            } else {
                const int at = int(head.indexOf("content-length:"));
                const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
                while (in.size() < length)
                    if (!readMore(fd, in))
                        return;
                body = in.left(length);
                in.remove(0, length);
            }
            if (body.size() < 8)
                return;
            Request r;
            r.op = (uchar(body[2]) << 8) | uchar(body[3]);
            r.connection = n;
            const int uri = int(body.indexOf("printer-uri"));
            if (uri >= 0 && body.size() > uri + 13) {
                const int length = (uchar(body[uri + 11]) << 8) | uchar(body[uri + 12]);
                const QByteArray value = body.mid(uri + 13, length);
                const int at = int(value.indexOf("/printers/"));
                if (at >= 0)
                    r.printer = value.mid(at + 10);
            }
            // "media": its value follows its name's length and name.
            const int media = int(body.indexOf(QByteArray("\x00\x05media", 7)));
            if (media >= 0 && body.size() > media + 9) {
                const int length = (uchar(body[media + 7]) << 8) | uchar(body[media + 8]);
                r.media = body.mid(media + 9, length);
            }
            const int id = (uchar(body[4]) << 24) | (uchar(body[5]) << 16) | (uchar(body[6]) << 8) | uchar(body[7]);
            Script script;
            {
                std::lock_guard<std::mutex> lock(lock_);
                requests_.push_back(r);
                script = script_;
            }
            const Reply reply = script ? script(r) : Reply{};
            if (!answer(fd, r, id, reply))
                return;
        }
    }
    static void Put16(QByteArray& b, int v)
    {
        b.append(char(v >> 8)).append(char(v));
    }
    static void Attribute(QByteArray& b, int tag, const QByteArray& name, const QByteArray& value)
    {
        b.append(char(tag));
        Put16(b, int(name.size()));
        b.append(name);
        Put16(b, int(value.size()));
        b.append(value);
    }
    static QByteArray Int32(int v)
    {
        QByteArray b;
        b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
        return b;
    }
    // media-col-default { media-size { x-dimension, y-dimension } }
    void mediaCol(QByteArray& b) const
    {
        if (mediaWidth == 0 && mediaLength == 0)
            return;
        Attribute(b, 0x34, "media-col-default", "");
        Attribute(b, 0x4A, "", "media-size");
        Attribute(b, 0x34, "", "");
        Attribute(b, 0x4A, "", "x-dimension");
        Attribute(b, 0x21, "", Int32(mediaWidth));
        Attribute(b, 0x4A, "", "y-dimension");
        Attribute(b, 0x21, "", Int32(mediaLength));
        Attribute(b, 0x37, "", "");
        Attribute(b, 0x37, "", "");
    }
    QByteArray ipp(const Request& r, int id, int status) const
    {
        QByteArray b;
        b.append(char(2)).append(char(0));
        const bool known = r.printer.isEmpty()
                               ? !printers.empty()
                               : std::find(printers.begin(), printers.end(), r.printer) != printers.end();
        if (status == 0 && (r.op == int(Op::GetDefault) || r.op == int(Op::GetPrinter) || r.op == int(Op::PrintJob)) &&
            !known)
            status = 0x0406;  // client-error-not-found
        Put16(b, status);
        b.append(char(id >> 24)).append(char(id >> 16)).append(char(id >> 8)).append(char(id));
        b.append(char(0x01));
        Attribute(b, 0x47, "attributes-charset", "utf-8");
        Attribute(b, 0x48, "attributes-natural-language", "en");
        if (status != 0)
            Attribute(b, 0x41, "status-message", status == 0x0507 ? "The printer refuses jobs." : "Not found.");
        if (status == 0 && r.op == int(Op::PrintJob)) {
            b.append(char(0x02));
            QByteArray number(4, 0);
            number[3] = char(jobs());
            Attribute(b, 0x21, "job-id", number);
        } else if (status == 0 && r.op == int(Op::GetPrinters)) {
            // Every printer, one group each.
            for (const QByteArray& p : printers) {
                b.append(char(0x04));
                Attribute(b, 0x42, "printer-name", p);
                Attribute(b, 0x44, "media-default", media);
                mediaCol(b);
            }
        } else if (status == 0 && !printers.empty()) {
            b.append(char(0x04));
            Attribute(b, 0x42, "printer-name", r.printer.isEmpty() ? printers.front() : r.printer);
            if (r.op == int(Op::GetPrinter)) {
                Attribute(b, 0x44, "media-default", media);
                mediaCol(b);
            }
        }
        b.append(char(0x03));
        return b;
    }
    bool answer(int fd, const Request& r, int id, const Reply& reply)
    {
        const QByteArray body = ipp(r, id, reply.status);
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: ";
        const QByteArray whole = head + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        switch (reply.way) {
        case Way::Answer:
            return send(fd, whole);
        case Way::Late:
            return pause(reply.ms) && send(fd, whole);
        case Way::Trickle:
            for (char c : whole)
                if (!pause(reply.ms) || !send(fd, QByteArray(1, c)))
                    return false;
            return true;
        case Way::Flood: {
            // A valid beginning, then attributes without end.
            QByteArray start = body.left(body.size() - 1);
            if (!send(fd, head + "60000000\r\n\r\n" + start))
                return false;
            QByteArray more;
            for (int i = 0; i < 32; ++i)
                Attribute(more, 0x30, i == 0 ? "flood" : "", QByteArray(16000, 'x'));
            while (pause(100))  // 32 x 16 kB every 0.1 s
                if (!send(fd, more))
                    return false;
            return false;
        }
        case Way::Garbage:
            return send(fd, head + "24\r\n\r\nthis is not an answer...") && holdOpen(fd, 60000);
        case Way::Cut:
            send(fd, whole.left(whole.size() - body.size() / 2));
            return false;
        case Way::Silent:
            holdOpen(fd, 600000);
            return false;
        case Way::Close:
            return false;
        case Way::Last:
            send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/ipp\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body);
            return false;
        }
        return false;
    }

    QString path_;
    int listen_ = -1;
    int stop_[2] = {-1, -1};
    bool ok_ = false;
    std::thread acceptor_;
    mutable std::mutex lock_;
    std::condition_variable ended_;
    bool stopping_ = false;
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<Connection> connections_;
    int count_ = 0;
    std::map<int, int> open_;
    std::vector<Request> requests_;
    std::atomic<int> jobsBegun_{0};
    Script script_;
};
