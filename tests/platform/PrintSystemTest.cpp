// The print system asked on a thread of its own, against sockets that stand
// in for one: a socket that takes connections and never answers (a stalled
// scheduler), a path where nothing is, and one where nothing listens.
#include "platform/PrintSystem.h"
#include "platform/PrintFollowers.h"
#include "FakePrintServer.h"
#include "NameServiceAway.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QtGui/qpa/qwindowsysteminterface.h>
#include <algorithm>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <cstdlib>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <ctime>
#include <atomic>
#include <sys/syscall.h>
#include <csignal>

namespace {

using printsystem::Reach;

// The most the window waits for an answer.
constexpr int MostWaitMs = printsystem::AnswerTimeMs + printsystem::DeliveryMs;

// A Unix socket at `path` that listens (when `listening`) but never reads:
// the kernel takes the connections, nobody answers them.
class Socket {
public:
    Socket(const QString& path, bool listening) : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              (!listening || ::listen(fd_, 16) == 0);
        if (!listening && fd_ >= 0) {
            ::close(fd_);  // its file stays, with nobody behind it
            fd_ = -1;
        }
    }
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
        QFile::remove(path_);
    }
    bool ok() const { return ok_; }
    // A connection waits to be taken.
    bool connected() const
    {
        pollfd p{fd_, POLLIN, 0};
        return fd_ >= 0 && ::poll(&p, 1, 0) == 1;
    }

private:
    QString path_;
    int fd_ = -1;
    bool ok_ = false;
};

// The program looks for the print system at `path` while this lives.
class PrintSystemAt {
public:
    explicit PrintSystemAt(const QString& path)
    {
        qputenv("CUPS_SERVER", QFile::encodeName(path));
        cupsSetServer(nullptr);
    }
    ~PrintSystemAt()
    {
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
};

TEST(PrintSystemThread, ASilentPrintSystemIsToldSoInTimeWhileTimersRun)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stalled.sock"));
    Socket stalled(path, true);
    ASSERT_TRUE(stalled.ok());
    PrintSystemAt at(path);

    // A sheet handed over just before a question: each has its own time from
    // the moment the print thread takes it up. The sheet is given up at its
    // time; the window waits for the question as long as it may, no longer,
    // and is told the print system does not answer.
    const QString sheet = dir.filePath(QStringLiteral("sheet.pdf"));
    QFile f(sheet);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n%%EOF\n");
    f.close();
    std::optional<printsystem::Handed> handed;
    qint64 handedAt = -1;
    QElapsedTimer clock;
    clock.start();
    printsystem::Hand(printsystem::Sheet{QStringLiteral("Temp"), sheet, QStringLiteral("Report"), {}, 0},
                      [&](const printsystem::Handed& h) {
                          handed = h;
                          handedAt = clock.elapsed();
                      });

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(100);
    const printsystem::Answer a = printsystem::AskAndWait(QStringLiteral("Temp"));
    const qint64 waited = clock.elapsed();
    EXPECT_EQ(a.reach, Reach::Silent) << int(a.reach);
    EXPECT_EQ(a.server, path);
    EXPECT_GE(waited, MostWaitMs - 100);
    EXPECT_LE(waited, MostWaitMs + 500);
    EXPECT_GE(ticks, MostWaitMs / 100 / 2) << "timers run while the answer is waited for";
    ASSERT_TRUE(handed.has_value());
    EXPECT_GE(handedAt, printsystem::AnswerTimeMs - 100);
    EXPECT_LE(handedAt, printsystem::AnswerTimeMs + 500);
    EXPECT_EQ(handed->about.reach, Reach::Silent);
    EXPECT_EQ(handed->jobId, 0);
    EXPECT_FALSE(handed->sent) << "nothing of it was sent";
    EXPECT_FALSE(QFile::exists(sheet)) << "a sheet given up leaves no file";

    // The question, asked once the sheet's time was up, ends at its own.
    ASSERT_TRUE(QTest::qWaitFor([] { return printsystem::Idle(); }, printsystem::AnswerTimeMs));
    EXPECT_LE(clock.elapsed(), 2 * printsystem::AnswerTimeMs + 500);
    EXPECT_EQ(printsystem::Known().reach, Reach::Silent);
}

TEST(PrintSystemThread, APrintSystemNotThereIsToldWithTheSystemsReason)
{
    QTemporaryDir dir;
    const struct Case {
        const char* what;
        const char* host;  // a host with its port; none: a socket by its path
        bool socketFile;   // a socket file with nobody behind it
        bool nameServiceAway;
        int error;
    } cases[] = {
        {"nothing at the path", nullptr, false, false, ENOENT},
        {"nobody listening", nullptr, true, false, ECONNREFUSED},
        {"a host by its port", "127.0.0.1:1", false, false, ECONNREFUSED},
        // The print library's default on a machine without a print system's
        // socket, where a fresh system has no hosts file.
        {"localhost, the name service away", "localhost:1", false, true, ECONNREFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path =
            c.host ? QString::fromLatin1(c.host) : dir.filePath(QString::fromLatin1(c.what).replace(u' ', u'-'));
        std::unique_ptr<Socket> file;
        if (c.socketFile) {
            file = std::make_unique<Socket>(path, false);
            ASSERT_TRUE(file->ok());
        }
        std::optional<NameServiceAway> away;
        if (c.nameServiceAway)
            away.emplace();
        PrintSystemAt at(path);
        QElapsedTimer clock;
        clock.start();
        const printsystem::Answer a = printsystem::AskAndWait(QString());
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(a.reach, Reach::Unreachable);
        EXPECT_EQ(a.error, c.error) << std::strerror(a.error);
        EXPECT_EQ(a.server, path);
        if (c.nameServiceAway) {
            EXPECT_EQ(NameServiceAway::NamesAsked(), 0) << "the loopback is asked of no name server";
        }
    }
}

// The program ends at once, while the print system's thread still waits for
// an answer that does not come.
TEST(PrintSystemThreadDeathTest, TheProgramEndsWhileAQuestionWaits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(5);  // a program that cannot end is ended by the alarm: no exit code 0
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("stalled.sock"));
            Socket stalled(path, true);
            PrintSystemAt at(path);
            printsystem::Ask(QStringLiteral("Temp"));
            if (!QTest::qWaitFor([&] { return stalled.connected(); }, 2000))
                std::exit(2);  // never asked
            std::exit(printsystem::Idle() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Quitting while the window waits for the print system ends the wait at once.
TEST(PrintSystemThreadDeathTest, QuittingEndsAWaitAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(10);
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("stalled.sock"));
            Socket stalled(path, true);
            PrintSystemAt at(path);
            QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
            QElapsedTimer clock;
            clock.start();
            const printsystem::Answer a = printsystem::AskAndWait(QStringLiteral("Temp"));
            const bool atOnce = clock.elapsed() < 1500 && a.reach == Reach::Silent;
            std::exit(atOnce && printsystem::Ending() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- against a print server that answers as each case needs -----------------------

using Way = FakePrintServer::Way;
using Op = FakePrintServer::Op;

// A sheet as the program hands one over.
QString SheetFile(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("%PDF-1.4\n%%EOF\n");
    return path;
}

class FakeServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok());
        at = std::make_unique<PrintSystemAt>(path);
    }
    void TearDown() override
    {
        // Nothing of this test reaches the next one.
        EXPECT_TRUE(QTest::qWaitFor([] { return printsystem::Idle() && printsystem::Followed() == 0; },
                                    2 * printsystem::AnswerTimeMs));
        QCoreApplication::sendPostedEvents();
    }
    // Hands a sheet over; the outcome and the late outcome land in the pointers.
    void hand(const QString& name, int group, std::optional<printsystem::Handed>* done,
              std::optional<printsystem::Handed>* later = nullptr)
    {
        printsystem::Hand(
            printsystem::Sheet{QStringLiteral("Temp"), SheetFile(dir, name + QStringLiteral(".pdf")), name, {}, group},
            [done](const printsystem::Handed& h) { *done = h; },
            [later](const printsystem::Handed& h) {
                if (later)
                    *later = h;
            });
    }
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("ipp.sock"));
    FakePrintServer server{path};
    std::unique_ptr<PrintSystemAt> at;
};

// However the answer comes, the question is told by its deadline, and for
// what happened: no answer in time, an answer that cannot be read, or a
// connection ended without one.
TEST_F(FakeServerTest, EveryQuestionIsToldByItsDeadlineForWhatHappened)
{
    const struct Case {
        const char* what;
        Way way;
        Reach reach;
        const char* fault;
        Way before = Way::Answer;  // how the question before it on the connection is answered
    } cases[] = {
        {"answered", Way::Answer, Reach::Answers, ""},
        {"a byte every 0.2 s", Way::Trickle, Reach::Silent, ""},
        {"an answer without end", Way::Flood, Reach::Silent, ""},
        {"never", Way::Silent, Reach::Silent, ""},
        {"garbage", Way::Garbage, Reach::Unreadable, "gave an answer that cannot be read"},
        {"cut short", Way::Cut, Reach::Unreadable, "ended the connection before its answer was complete"},
        {"connection dropped", Way::Close, Reach::Unreadable, "ended the connection without an answer"},
        // The print library connects anew for the question: that connection keeps the deadline.
        {"a byte every 0.2 s after the connection ended", Way::Trickle, Reach::Silent, "", Way::Last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The default printer is answered; the question about it is answered as the case says.
        server.setScript([&](const FakePrintServer::Request& r) {
            return r.op == int(Op::GetPrinter) ? FakePrintServer::Reply{c.way, 200} : FakePrintServer::Reply{c.before};
        });
        QElapsedTimer clock;
        clock.start();
        const printsystem::Answer a = printsystem::AskAndWait(QString());
        EXPECT_EQ(int(a.reach), int(c.reach)) << a.fault.toStdString();
        EXPECT_EQ(a.fault, QString::fromLatin1(c.fault));
        EXPECT_LE(clock.elapsed(), printsystem::AnswerTimeMs + 500);
        ASSERT_TRUE(QTest::qWaitFor([] { return printsystem::Idle(); }, printsystem::AnswerTimeMs));
    }
}

// The printers are a question of their own, with its own deadline: named in
// the print system's order with their paper, and, when it does not answer in
// time, the list it gave before stays known.
TEST_F(FakeServerTest, ThePrintersAreNamedByAQuestionOfTheirOwnInItsTime)
{
    server.printers = {"Temp", "Paper", "Wide"};
    const struct Case {
        const char* what;
        Way way;
        int ms;
        Reach reach;
    } cases[] = {
        {"at once", Way::Answer, 0, Reach::Answers},
        {"late, within the deadline", Way::Late, printsystem::AnswerTimeMs - 1500, Reach::Answers},
        {"a byte every 0.2 s", Way::Trickle, 200, Reach::Silent},
        {"never", Way::Silent, 0, Reach::Silent},
    };
    const std::vector<QString> all = {QStringLiteral("Temp"), QStringLiteral("Paper"), QStringLiteral("Wide")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.setScript([&](const FakePrintServer::Request& r) {
            return r.op == int(Op::GetPrinters) ? FakePrintServer::Reply{c.way, c.ms} : FakePrintServer::Reply{};
        });
        std::optional<printsystem::Printers> got;
        QElapsedTimer clock;
        clock.start();
        printsystem::AskPrinters([&](const printsystem::Printers& p) { got = p; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, printsystem::AnswerTimeMs + 1500));
        EXPECT_LE(clock.elapsed(), printsystem::AnswerTimeMs + 1000);
        EXPECT_EQ(int(got->about.reach), int(c.reach));
        EXPECT_EQ(got->queues, c.reach == Reach::Answers ? all : std::vector<QString>());
        // Learnt on the window's thread: the last list given, with each printer's paper.
        EXPECT_TRUE(printsystem::Known().queuesKnown);
        EXPECT_EQ(printsystem::Known().queues, all);
        for (const QString& q : all) {
            ASSERT_EQ(printsystem::Known().papers.count(q), 1u) << q.toStdString();
            EXPECT_EQ(printsystem::Known().papers.at(q).media, QStringLiteral("iso_a4_210x297mm"));
            EXPECT_NEAR(printsystem::Known().papers.at(q).size.width(), 210, 0.5);
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return printsystem::Idle(); }, printsystem::AnswerTimeMs));
    }
    // A printer it no longer names is gone.
    server.printers = {"Paper"};
    server.setScript({});
    std::optional<printsystem::Printers> got;
    printsystem::AskPrinters([&](const printsystem::Printers& p) { got = p; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, printsystem::AnswerTimeMs + 1500));
    EXPECT_EQ(printsystem::Known().queues, std::vector<QString>{QStringLiteral("Paper")});
    EXPECT_EQ(printsystem::Known().papers.count(QStringLiteral("Temp")), 0u);
}

// A question asked while another is held up by an answer that trickles in
// is asked once that one's time is up, and answered in its own time.
TEST_F(FakeServerTest, AQuestionBehindATrickledAnswerIsAskedInItsOwnTime)
{
    server.setScript([](const FakePrintServer::Request& r) {
        return r.connection == 1 && r.op == int(Op::GetPrinter) ? FakePrintServer::Reply{Way::Trickle, 200}
                                                                : FakePrintServer::Reply{};
    });
    std::optional<printsystem::Answer> first;
    QElapsedTimer clock;
    clock.start();
    printsystem::Ask(QStringLiteral("Temp"), [&](const printsystem::Answer& a) { first = a; });
    // Asked once the first answer has begun to trickle in.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto asked = server.requests();
            return std::any_of(asked.begin(), asked.end(),
                               [](const auto& r) { return r.connection == 1 && r.op == int(Op::GetPrinter); });
        },
        printsystem::AnswerTimeMs));
    const printsystem::Answer second = printsystem::AskAndWait(QStringLiteral("Temp"));
    const qint64 answered = clock.elapsed();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->reach, Reach::Silent);
    EXPECT_EQ(second.reach, Reach::Answers) << "the second question was asked";
    EXPECT_TRUE(second.queueExists);
    // Once the first one's time is up, in no time of its own.
    EXPECT_GE(answered, printsystem::AnswerTimeMs - 100);
    EXPECT_LE(answered, MostWaitMs);
    EXPECT_EQ(server.requests().back().connection, 2);
}

// A sheet the print system has whole but confirms only after the deadline
// is told as sent, not as lost, and what became of it is told later: taken
// once, or refused.
TEST_F(FakeServerTest, ASheetConfirmedLateIsSentNotLostAndItsOutcomeFollows)
{
    for (const int status : {0, 0x0507}) {
        SCOPED_TRACE(status);
        const int before = server.jobs();
        server.setScript([status](const FakePrintServer::Request& r) {
            return r.op == int(Op::PrintJob) ? FakePrintServer::Reply{Way::Late, 7000, status}
                                             : FakePrintServer::Reply{};
        });
        std::optional<printsystem::Handed> done, later;
        QElapsedTimer clock;
        clock.start();
        hand(QStringLiteral("Late"), 0, &done, &later);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, printsystem::AnswerTimeMs + 1000));
        EXPECT_LE(clock.elapsed(), printsystem::AnswerTimeMs + 500);
        EXPECT_TRUE(done->sent);
        EXPECT_TRUE(done->followed) << "a notice is promised for what becomes of it";
        EXPECT_EQ(done->jobId, 0);
        EXPECT_EQ(done->about.reach, Reach::Answers);
        EXPECT_EQ(printsystem::Followed(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return later.has_value(); }, 10000));
        EXPECT_FALSE(later->sent);
        if (status == 0) {
            EXPECT_GT(later->jobId, 0);
        } else {
            EXPECT_EQ(later->jobId, 0);
            EXPECT_EQ(later->refusal, QStringLiteral("The printer refuses jobs."));
        }
        EXPECT_EQ(server.jobs(), before + 1) << "handed over once";
    }
}

// What the print system says is learnt, and only as far as it says it.
TEST_F(FakeServerTest, WhatIsLearntIsWhatThePrintSystemSaid)
{
    // The printers seen stay known through a silence.
    ASSERT_EQ(printsystem::AskAndWait(QStringLiteral("Temp")).reach, Reach::Answers);
    ASSERT_EQ(printsystem::Known().papers.count(QStringLiteral("Temp")), 1u);
    EXPECT_EQ(printsystem::Known().papers.at(QStringLiteral("Temp")).media, QStringLiteral("iso_a4_210x297mm"));
    // Silent from the first question on, and silent only about the printer asked for.
    for (const bool onlyThePrinter : {false, true}) {
        SCOPED_TRACE(onlyThePrinter ? "silent about the printer" : "silent throughout");
        server.setScript([onlyThePrinter](const FakePrintServer::Request& r) {
            return !onlyThePrinter || r.op == int(Op::GetPrinter) ? FakePrintServer::Reply{Way::Silent}
                                                                  : FakePrintServer::Reply{};
        });
        ASSERT_EQ(printsystem::AskAndWait(QStringLiteral("Temp")).reach, Reach::Silent);
        EXPECT_EQ(printsystem::Known().papers.count(QStringLiteral("Temp")), 1u) << "a silence wiped the printers";
        EXPECT_EQ(printsystem::Known().defaultQueue, QStringLiteral("Temp"));
        EXPECT_TRUE(printsystem::Known().anyQueue) << "a silence told no printer";
    }

    // A printer removed between the question and the job is gone.
    server.setScript([this](const FakePrintServer::Request& r) {
        if (r.op == int(Op::PrintJob))
            server.printers.clear();
        return FakePrintServer::Reply{};
    });
    std::optional<printsystem::Handed> done;
    hand(QStringLiteral("Removed"), 0, &done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, printsystem::AnswerTimeMs + 1000));
    EXPECT_EQ(done->jobId, 0);
    EXPECT_FALSE(done->about.queueExists);
    EXPECT_EQ(printsystem::Known().papers.count(QStringLiteral("Temp")), 0u);

    // No printer at all is learnt as such.
    const printsystem::Answer none = printsystem::AskAndWait(QString());
    EXPECT_EQ(none.reach, Reach::Answers);
    EXPECT_FALSE(none.anyQueue);
    EXPECT_FALSE(printsystem::Known().anyQueue);
    EXPECT_TRUE(printsystem::Known().defaultQueue.isEmpty());
}

// The default printer, as every program of the print system reads it:
// LPDEST, then PRINTER (but not "lp", the old default of shells), then the
// "Default" line of the user's lpoptions over the system's, then the print
// system's own; an instance's options over its queue's, the user's over the
// system's. The printer asked about is the queue.
TEST_F(FakeServerTest, TheDefaultPrinterIsTheOneTheUserNamed)
{
    server.printers = {"Served", "Lpdest", "Printer", "User", "System", "Letter"};
    QTemporaryDir places;
    ASSERT_TRUE(QDir(places.path()).mkpath(QStringLiteral("home/.cups")));
    ASSERT_TRUE(QDir(places.path()).mkpath(QStringLiteral("etc")));
    std::map<QByteArray, std::optional<QByteArray>> kept;
    for (const char* name : {"HOME", "LPDEST", "PRINTER", "CUPS_SERVERROOT"})
        kept[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    const auto restore = qScopeGuard([&] {
        for (const auto& [name, value] : kept)
            value ? qputenv(name.constData(), *value) : qunsetenv(name.constData());
    });
    qputenv("HOME", QFile::encodeName(places.filePath(QStringLiteral("home"))));
    qputenv("CUPS_SERVERROOT", QFile::encodeName(places.filePath(QStringLiteral("etc"))));
    const auto write = [&](const QString& file, const char* lines) {
        QFile f(places.filePath(file));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(lines) == qint64(std::strlen(lines));
    };
    const struct Case {
        const char* what;
        const char* lpdest;   // nullptr: not set
        const char* printer;
        const char* user;     // the user's lpoptions
        const char* system;   // the system's
        const char* dest;     // the default printer
        const char* media;    // its paper, as the job asks for it
    } cases[] = {
        {"LPDEST first", "Lpdest", "Printer", "Default User\n", "Default System\n", "Lpdest", "iso_a4_210x297mm"},
        {"then PRINTER", nullptr, "Printer", "Default User\n", "Default System\n", "Printer", "iso_a4_210x297mm"},
        {"PRINTER=lp is no choice", nullptr, "lp", "Default User\n", "Default System\n", "User", "iso_a4_210x297mm"},
        {"PRINTER=lp and nothing else", nullptr, "lp", "", "", "Served", "iso_a4_210x297mm"},
        {"the user's lpoptions over the system's", nullptr, nullptr, "Default User\nDest User media=Letter\n",
         "Default System\nDest User media=A3\n", "User", "Letter"},
        {"the system's lpoptions alone", nullptr, nullptr, "Dest User media=Letter\n", "Default System\n", "System",
         "iso_a4_210x297mm"},
        {"an instance, its options over its queue's", nullptr, nullptr,
         "Dest Letter media=A3\nDest Letter/x media=Letter\nDefault Letter/x\n", "", "Letter/x", "Letter"},
        {"none named", nullptr, nullptr, "", "", "Served", "iso_a4_210x297mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.lpdest ? qputenv("LPDEST", c.lpdest) : qunsetenv("LPDEST");
        c.printer ? qputenv("PRINTER", c.printer) : qunsetenv("PRINTER");
        ASSERT_TRUE(write(QStringLiteral("home/.cups/lpoptions"), c.user));
        ASSERT_TRUE(write(QStringLiteral("etc/lpoptions"), c.system));
        const size_t before = server.requests().size();
        const printsystem::Answer a = printsystem::AskAndWait(QString());
        ASSERT_EQ(a.reach, Reach::Answers);
        EXPECT_EQ(a.defaultQueue, QString::fromLatin1(c.dest));
        EXPECT_EQ(a.queue, QString::fromLatin1(c.dest));
        EXPECT_TRUE(a.queueExists);
        EXPECT_EQ(a.paper.media, QString::fromLatin1(c.media));
        const std::vector<FakePrintServer::Request> asked = server.requests();
        ASSERT_GT(asked.size(), before);
        EXPECT_EQ(asked.back().op, int(Op::GetPrinter));
        EXPECT_EQ(asked.back().printer, printsystem::QueueOf(QString::fromLatin1(c.dest)).toUtf8());
    }
}

// An answer about the server the program looked at before is not learnt
// for the one it looks at now.
TEST_F(FakeServerTest, AnAnswerAboutAFormerServerIsNotLearnt)
{
    server.setScript([](const FakePrintServer::Request& r) {
        return r.op == int(Op::GetPrinter) ? FakePrintServer::Reply{Way::Late, 500} : FakePrintServer::Reply{};
    });
    std::optional<printsystem::Answer> former;
    printsystem::Ask(QStringLiteral("Temp"), [&](const printsystem::Answer& a) { former = a; });
    const QString other = dir.filePath(QStringLiteral("other.sock"));
    PrintSystemAt now(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return former.has_value(); }, printsystem::AnswerTimeMs + 1000));
    EXPECT_EQ(former->reach, Reach::Answers);
    EXPECT_EQ(printsystem::Known().reach, Reach::Unknown);
    EXPECT_TRUE(printsystem::Known().papers.empty());
}

// A click that the window system brings while a question waits for its
// answer is held: it acts once the wait has ended, and not before.
TEST_F(FakeServerTest, AClickDuringTheWaitActsOnlyOnceItEnds)
{
    server.setScript([](const FakePrintServer::Request& r) {
        return r.op == int(Op::GetPrinter) ? FakePrintServer::Reply{Way::Late, 1500} : FakePrintServer::Reply{};
    });
    QPushButton button(QStringLiteral("Press"));
    button.resize(120, 40);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    int clicksDuringWait = -1;
    QObject scope;  // ends the timer below with the test
    QTimer::singleShot(100, &scope, [&] { clicksDuringWait = clicks; });
    const QPointF at(60, 20);
    const QPointF global = button.mapToGlobal(at);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        button.windowHandle(), at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        button.windowHandle(), at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    const printsystem::Answer a = printsystem::AskAndWait(QStringLiteral("Temp"));
    EXPECT_EQ(a.reach, Reach::Answers);
    EXPECT_EQ(clicksDuringWait, 0) << "-1: the wait ended before the timer; otherwise the click acted during it";
    EXPECT_EQ(clicks, 1) << "the click was lost";
}

// The sheets of one print go in order, and none follows a sheet the print
// system did not take.
TEST_F(FakeServerTest, NoSheetFollowsOneThatWasNotTaken)
{
    server.setScript([](const FakePrintServer::Request& r) {
        return r.op == int(Op::PrintJob) ? FakePrintServer::Reply{Way::Answer, 0, 0x0507} : FakePrintServer::Reply{};
    });
    const int group = printsystem::NewGroup();
    std::optional<printsystem::Handed> chart, notes;
    hand(QStringLiteral("Chart"), group, &chart);
    hand(QStringLiteral("Notes"), group, &notes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart && notes; }, 2 * printsystem::AnswerTimeMs));
    EXPECT_EQ(chart->refusal, QStringLiteral("The printer refuses jobs."));
    EXPECT_TRUE(notes->notTried);
    EXPECT_EQ(server.jobs(), 1);
}

// The paper a printer says it has is taken only where a report can be
// drawn on it: each side from one inch to 200 inches. Beyond, the printer's
// paper is not known, and the report is drawn on the paper it asks for.
TEST_F(FakeServerTest, APaperIsTakenOnlyWithinTheSizesAReportCanBeDrawnOn)
{
    const struct Case {
        int width, length;  // hundredths of a millimetre
        QByteArray media;
        QSizeF taken;       // invalid: not taken
    } cases[] = {
        // A name that tells no size: only the size said counts.
        {21000, 29700, "custom_odd", QSizeF(210, 297)},
        {2540, 2540, "custom_odd", QSizeF(25.4, 25.4)},
        {2539, 29700, "custom_odd", QSizeF()},
        {21000, 508000, "custom_odd", QSizeF(210, 5080)},
        {508001, 29700, "custom_odd", QSizeF()},
        {2147483647, 2147483647, "custom_odd", QSizeF()},
        {-21000, 29700, "custom_odd", QSizeF()},
        // A size that cannot be: the name tells it.
        {2147483647, 2147483647, "na_letter_8.5x11in", QSizeF(215.9, 279.4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length) + " " + c.media.toStdString());
        server.media = c.media;
        server.mediaWidth = c.width;
        server.mediaLength = c.length;
        const printsystem::Answer a = printsystem::AskAndWait(QStringLiteral("Temp"));
        ASSERT_EQ(a.reach, Reach::Answers);
        EXPECT_EQ(a.paper.known(), c.taken.isValid());
        EXPECT_EQ(a.paper.media.isEmpty(), !c.taken.isValid()) << "a job asks for the paper drawn on";
        if (c.taken.isValid()) {
            EXPECT_NEAR(a.paper.size.width(), c.taken.width(), 0.01);
            EXPECT_NEAR(a.paper.size.height(), c.taken.height(), 0.01);
        }
        ASSERT_EQ(printsystem::Known().papers.count(QStringLiteral("Temp")), 1u);
        EXPECT_EQ(printsystem::Known().papers.at(QStringLiteral("Temp")).known(), c.taken.isValid());
    }
}

// Sheets the print system has whole and confirms only after the follow bound
// (20 s later, the clock set on past the bound before), more of them than a
// series of stores ever has followed at once: every one is followed, none of
// them is ever named not printed, neither when its time is up nor at the end
// of the follow bound, where each is told as still sent, and each was handed
// over once.
TEST_F(FakeServerTest, EverySheetIsFollowedToTheBoundAndNeverNamed)
{
    server.setScript([](const FakePrintServer::Request& r) {
        return r.op == int(Op::PrintJob) ? FakePrintServer::Reply{Way::Late, 20000} : FakePrintServer::Reply{};
    });
    constexpr int Sheets = 13;
    std::vector<std::optional<printsystem::Handed>> done(Sheets), later(Sheets);
    for (int i = 0; i < Sheets; ++i) {
        hand(QStringLiteral("Sheet%1").arg(i), 0, &done[size_t(i)], &later[size_t(i)]);
        // Its time passes once the print system has it whole and its answer
        // is awaited; a deadline that comes before is another case (below).
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.jobs() == i + 1 && printsystem::Followed() == i + 1; },
                                    printsystem::AnswerTimeMs));
        printsystem::PassTime(printsystem::AnswerTimeMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done[size_t(i)].has_value(); }, printsystem::AnswerTimeMs));
        const printsystem::Handed& h = *done[size_t(i)];
        EXPECT_TRUE(h.sent) << i;
        EXPECT_TRUE(h.followed) << i;
        EXPECT_TRUE(h.refusal.isEmpty()) << i << ": " << h.refusal.toStdString();
        EXPECT_FALSE(h.lost) << i;
    }
    EXPECT_EQ(printsystem::Followed(), Sheets);

    printsystem::PassTime(printsystem::FollowMs);
    ASSERT_TRUE(QTest::qWaitFor([] { return printsystem::Followed() == 0; }, printsystem::AnswerTimeMs));
    for (int i = 0; i < Sheets; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(later[size_t(i)].has_value()) << "what became of it is told";
        const printsystem::Handed& h = *later[size_t(i)];
        EXPECT_TRUE(h.sent) << "still not confirmed: it may be printed";
        EXPECT_EQ(h.jobId, 0);
        EXPECT_TRUE(h.refusal.isEmpty()) << h.refusal.toStdString();
        EXPECT_FALSE(h.lost);
    }
    EXPECT_EQ(server.jobs(), Sheets) << "each handed over once";
}

// A sheet's deadline that comes the moment the print system has it whole,
// before its answer is followed, has cut its connection already: the sheet
// is told as sent and not followed, never as one the print system ended the
// connection on, and nothing is told of it later.
TEST_F(FakeServerTest, ASheetWhoseDeadlineCutItBeforeItIsFollowedIsSentNotLost)
{
    namespace d = printsystem::detail;
    server.setScript([](const FakePrintServer::Request&) { return FakePrintServer::Reply{Way::Silent}; });
    printsystem::Handed h;
    h.about.reach = Reach::Answers;
    d::Session s(d::CurrentPlace(), d::Now() + d::Ms(printsystem::AnswerTimeMs), &h.about);
    ASSERT_TRUE(s.open());
    printsystem::PassTime(printsystem::AnswerTimeMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d::Deadlines::instance().cut(s.watch); }, printsystem::AnswerTimeMs));
    std::optional<printsystem::Handed> later;
    const printsystem::Handed done =
        d::Follow(s, "/printers/Temp", h, [&later](const printsystem::Handed& l) { later = l; });
    EXPECT_TRUE(done.sent);
    EXPECT_FALSE(done.followed) << "nothing is left to follow";
    EXPECT_FALSE(done.lost) << done.about.fault.toStdString();
    EXPECT_EQ(done.about.reach, Reach::Answers);
    EXPECT_EQ(printsystem::Followed(), 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return printsystem::Followed() == 0; }, printsystem::AnswerTimeMs));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(later.has_value());
}

// The print system goes away while it is followed for sheets it has whole:
// each is told as such, a loss it may have printed, with what became of
// the print system; not as a refusal, nor as a printer gone.
TEST_F(FakeServerTest, APrintSystemThatGoesAwayWhileFollowedIsToldAsGone)
{
    const QString other = dir.filePath(QStringLiteral("going.sock"));
    auto going = std::make_unique<FakePrintServer>(other);
    ASSERT_TRUE(going->ok());
    going->setScript([](const FakePrintServer::Request& r) {
        return r.op == int(Op::PrintJob) ? FakePrintServer::Reply{Way::Silent} : FakePrintServer::Reply{};
    });
    PrintSystemAt there(other);
    std::vector<std::optional<printsystem::Handed>> done(2), later(2);
    for (size_t i = 0; i < done.size(); ++i) {
        hand(QStringLiteral("Going%1").arg(i), 0, &done[i], &later[i]);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return going->jobs() == int(i) + 1 && printsystem::Followed() == int(i) + 1; },
            printsystem::AnswerTimeMs));
        printsystem::PassTime(printsystem::AnswerTimeMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done[i].has_value(); }, printsystem::AnswerTimeMs));
        ASSERT_TRUE(done[i]->followed);
    }
    going.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return later[0] && later[1]; }, printsystem::AnswerTimeMs));
    for (const auto& h : later) {
        EXPECT_TRUE(h->lost);
        EXPECT_FALSE(h->sent);
        EXPECT_TRUE(h->refusal.isEmpty()) << h->refusal.toStdString();
        EXPECT_EQ(h->about.reach, Reach::Unreachable);
        EXPECT_EQ(h->about.error, ENOENT) << std::strerror(h->about.error);
        EXPECT_TRUE(h->about.queueExists) << "the printer is not said to be gone";
    }
}

// A print system that goes away ends the connections of every sheet it has
// whole and has not answered for, then (a moment later, or never) takes no
// connection any more: each sheet is told with one and the same reason,
// whenever in that moment the follower looks.
TEST_F(FakeServerTest, OneOutageGivesEverySheetItEndsOneReason)
{
    const struct Case {
        const char* what;
        int goneAfterMs;  // -1: it takes connections still
        std::optional<Reach> reach;  // none: either, as long as it is one
    } cases[] = {
        {"gone at once", 50, Reach::Unreachable},
        {"gone a moment later", 600, std::nullopt},
        {"taking connections still", -1, Reach::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString other = dir.filePath(QStringLiteral("outage.sock"));
        auto going = std::make_unique<FakePrintServer>(other);
        ASSERT_TRUE(going->ok());
        going->setScript([](const FakePrintServer::Request& r) {
            return r.op == int(Op::PrintJob) ? FakePrintServer::Reply{Way::Silent} : FakePrintServer::Reply{};
        });
        PrintSystemAt there(other);
        constexpr size_t Sheets = 4;
        std::vector<std::optional<printsystem::Handed>> done(Sheets), later(Sheets);
        for (size_t i = 0; i < Sheets; ++i) {
            hand(QStringLiteral("Outage%1").arg(i), 0, &done[i], &later[i]);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return going->jobs() == int(i) + 1 && printsystem::Followed() == int(i) + 1; },
                printsystem::AnswerTimeMs));
            printsystem::PassTime(printsystem::AnswerTimeMs);
            ASSERT_TRUE(QTest::qWaitFor([&] { return done[i].has_value(); }, printsystem::AnswerTimeMs));
            ASSERT_TRUE(done[i]->followed);
        }
        QObject scope;
        going->endConnections();
        if (c.goneAfterMs >= 0)
            QTimer::singleShot(c.goneAfterMs, &scope, [&] { going.reset(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::all_of(later.begin(), later.end(), [](const auto& h) {
                                                     return h.has_value();
                                                 }); },
                                    3 * printsystem::AnswerTimeMs));
        const printsystem::Answer& first = later[0]->about;
        if (c.reach) {
            EXPECT_EQ(first.reach, *c.reach);
        }
        EXPECT_EQ(first.reach == Reach::Unreachable ? first.error : 0,
                  first.reach == Reach::Unreachable ? ENOENT : 0);
        EXPECT_EQ(first.fault, first.reach == Reach::Unreadable ? QStringLiteral("ended the connection without an "
                                                                                 "answer")
                                                                : QString());
        for (const auto& h : later) {
            EXPECT_TRUE(h->lost);
            EXPECT_TRUE(h->refusal.isEmpty()) << h->refusal.toStdString();
            EXPECT_EQ(h->about.reach, first.reach);
            EXPECT_EQ(h->about.error, first.error);
            EXPECT_EQ(h->about.fault, first.fault);
        }
        going.reset();
    }
}

// The print library may open a connection anew inside a request: one cut at
// its deadline is cut again on its new socket the moment that is watched;
// one watched before its deadline is not.
TEST(PrintDeadlines, ASocketOpenedAnewAfterTheCutIsCutToo)
{
    namespace d = printsystem::detail;
    int sockets[4][2];
    for (auto& pair : sockets)
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const auto closeAll = qScopeGuard([&] {
        for (auto& pair : sockets)
            for (int fd : pair)
                ::close(fd);
    });
    const auto shutDown = [](int fd) {
        char c;
        return ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    };
    d::Deadlines& watch = d::Deadlines::instance();
    const int past = watch.arm(sockets[0][0], d::Now());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.cut(past); }, 2000));
    EXPECT_TRUE(shutDown(sockets[0][0]));
    watch.rewatch(past, sockets[1][0]);
    EXPECT_TRUE(shutDown(sockets[1][0])) << "the socket opened anew after the cut";
    watch.disarm(past);

    const int ahead = watch.arm(sockets[2][0], d::Now() + d::Ms(60000));
    watch.rewatch(ahead, sockets[3][0]);
    EXPECT_FALSE(watch.cut(ahead));
    EXPECT_FALSE(shutDown(sockets[3][0]));
    watch.disarm(ahead);
}

// A sheet handed over whole whose answer is lost, not refused: the print
// system may have it, and it is told as such with what became of the
// answer; a refusal is told with the print system's own words.
TEST_F(FakeServerTest, ASheetWhoseAnswerIsLostMayHaveBeenPrinted)
{
    const struct Case {
        const char* what;
        Way way;
        int status;
        const char* fault;  // "": a refusal
    } cases[] = {
        // A refusal first: the print library keeps it as its last word,
        // which is no word on the connections ended after it.
        {"refused", Way::Answer, 0x0507, ""},
        {"connection dropped", Way::Close, 0, "ended the connection without an answer"},
        {"cut short", Way::Cut, 0, "ended the connection before its answer was complete"},
        {"garbage", Way::Garbage, 0, "gave an answer that cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.setScript([&](const FakePrintServer::Request& r) {
            return r.op == int(Op::PrintJob) ? FakePrintServer::Reply{c.way, 0, c.status} : FakePrintServer::Reply{};
        });
        std::optional<printsystem::Handed> done;
        hand(QStringLiteral("Lost"), 0, &done);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, MostWaitMs));
        const bool refused = *c.fault == 0;
        EXPECT_EQ(done->lost, !refused);
        EXPECT_FALSE(done->sent);
        EXPECT_EQ(done->jobId, 0);
        EXPECT_EQ(done->refusal, refused ? QStringLiteral("The printer refuses jobs.") : QString());
        EXPECT_EQ(done->about.fault, QString::fromLatin1(c.fault));
        EXPECT_EQ(done->about.reach, refused ? Reach::Answers : Reach::Unreadable);
    }
}

// Each sheet and question has its own time from the moment the print thread
// takes it up. One held behind others longer than it may wait (a sheet that
// begins a print: MostQueuedMs; a question: as long as the window waits) is
// not handed over, and said so; a sheet after one of its print the print
// system may have goes however long it waited.
TEST_F(FakeServerTest, WhatWaitsTooLongForThePrintThreadIsNotHandedOver)
{
    const struct Case {
        const char* what;
        bool question;
        bool sameGroup;  // a sheet of the print whose first sheet was sent before it
        int waited;      // ms spent behind the first sheet
        bool asked;
    } cases[] = {
        {"a sheet, within its time", false, false, printsystem::MostQueuedMs - 1000, true},
        {"a sheet, beyond its time", false, false, printsystem::MostQueuedMs + 1000, false},
        {"a sheet after its print's first, beyond", false, true, printsystem::MostQueuedMs + 1000, true},
        {"a question, within its time", true, false, MostWaitMs - 1000, true},
        {"a question, beyond its time", true, false, MostWaitMs + 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first sheet is taken whole and never answered; the one after it is answered at once.
        const int before = server.jobs();
        server.setScript([before, this](const FakePrintServer::Request& r) {
            return r.op == int(Op::PrintJob) && server.jobs() == before + 1 ? FakePrintServer::Reply{Way::Silent}
                                                                            : FakePrintServer::Reply{};
        });
        const int group = printsystem::NewGroup();
        std::optional<printsystem::Handed> first, second;
        std::optional<printsystem::Answer> answer;
        hand(QStringLiteral("First"), group, &first);
        if (c.question)
            printsystem::Ask(QStringLiteral("Temp"), [&](const printsystem::Answer& a) { answer = a; });
        else
            hand(QStringLiteral("Second"), c.sameGroup ? group : 0, &second);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.jobs() == before + 1; }, printsystem::AnswerTimeMs));
        printsystem::PassTime(c.waited);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer || second; }, printsystem::AnswerTimeMs));
        EXPECT_TRUE(first->sent);
        const Reach reach = c.question ? answer->reach : second->about.reach;
        EXPECT_EQ(reach == Reach::NotAsked, !c.asked) << int(reach);
        if (!c.question) {
            EXPECT_EQ(second->taken(), c.asked);
            EXPECT_EQ(server.jobs(), before + (c.asked ? 2 : 1));
        }
        printsystem::PassTime(printsystem::FollowMs);  // the first sheet is followed no longer
        ASSERT_TRUE(QTest::qWaitFor([] { return printsystem::Idle() && printsystem::Followed() == 0; },
                                    printsystem::AnswerTimeMs));
    }
}

// The resident memory of this process, in kB.
long ResidentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(1).toLong() * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A print system that falls silent again and again, a sheet handed over
// each time: the memory stays where it was after the first stalls.
TEST_F(FakeServerTest, MemoryStaysFlatOverRepeatedStalls)
{
    server.setScript([](const FakePrintServer::Request& r) {
        return r.op == int(Op::GetPrinter) ? FakePrintServer::Reply{Way::Silent} : FakePrintServer::Reply{};
    });
    // RK720N_STALLS measures a longer run (60 stalls: four minutes).
    const int stalls = std::max(6, qEnvironmentVariableIntValue("RK720N_STALLS"));
    long before = 0;
    for (int i = 0; i < stalls + 2; ++i) {
        if (i == 2)
            before = ResidentKb();  // after the first stalls have set up what lasts
        std::optional<printsystem::Handed> done;
        hand(QStringLiteral("Stall%1").arg(i), 0, &done);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, printsystem::AnswerTimeMs + 1000));
        ASSERT_EQ(done->about.reach, Reach::Silent);
    }
    const long after = ResidentKb();
    EXPECT_LT(after - before, 1024) << before << " kB before, " << after << " kB after " << stalls << " stalls";
}

}  // namespace

namespace {
// The threads of this process whose name begins so.
int Threads(const QByteArray& named = QByteArray())
{
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        n += comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith(named);
    }
    return n;
}
// The system's number of the thread of that name; 0: none.
pid_t ThreadNamed(const QByteArray& name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return pid_t(task.toInt());
    }
    return 0;
}
// A thread that gets this signal is busy with it for a while: one ended then
// and joined has ended by the time the join returns; one let go has not.
std::atomic<bool> held{false};
void HoldAWhile(int)
{
    held = true;
    const timespec pause{0, 300 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
}
}  // namespace

// At its end the program ends every thread of the print system and joins
// it at once: the one that asks (while a question waits), the watch of the
// deadlines and the one that follows sheets, joined even while it is still
// busy as the end comes; nothing is asked after it, and a connection watched
// after it is cut at once.
TEST(PrintSystemThreadDeathTest, EveryThreadEndsAndIsJoinedAtTheEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(10);  // a thread that does not end keeps the program from ending: no exit code 0
            const int before = Threads();
            QTemporaryDir dir;
            qint64 ended = -1;
            {
                const QString path = dir.filePath(QStringLiteral("ipp.sock"));
                FakePrintServer server(path);
                server.setScript([](const FakePrintServer::Request& r) {
                    return FakePrintServer::Reply{r.op == int(Op::PrintJob) || r.connection > 1 ? Way::Silent
                                                                                                 : Way::Answer};
                });
                PrintSystemAt at(path);
                bool followed = false;
                printsystem::Hand(printsystem::Sheet{QStringLiteral("Temp"), SheetFile(dir, QStringLiteral("s.pdf")),
                                                     QStringLiteral("s"), {}, 0},
                                  [&](const printsystem::Handed& h) { followed = h.followed; }, [](const auto&) {});
                if (!QTest::qWaitFor([&] { return server.jobs() == 1 && printsystem::Followed() == 1; }, 3000))
                    std::exit(2);
                printsystem::PassTime(printsystem::AnswerTimeMs);
                if (!QTest::qWaitFor([&] { return followed; }, 3000))
                    std::exit(3);
                printsystem::Ask(QStringLiteral("Temp"));  // and a question that waits
                if (!QTest::qWaitFor([&] { return server.requests().size() >= 3; }, 3000))
                    std::exit(4);
                // The one that asks, the watch and the one that follows.
                if (!QTest::qWaitFor([] { return Threads("print-") == 3; }, 3000))
                    std::exit(5);
                // The follower is busy as the end comes.
                struct sigaction hold {};
                hold.sa_handler = HoldAWhile;
                ::sigaction(SIGUSR1, &hold, nullptr);
                const pid_t follower = ThreadNamed("print-follow");
                if (follower == 0 || ::syscall(SYS_tgkill, ::getpid(), follower, SIGUSR1) != 0 ||
                    !QTest::qWaitFor([] { return held.load(); }, 3000))
                    std::exit(6);
                QElapsedTimer clock;
                clock.start();
                printsystem::End();
                ended = clock.elapsed();
                if (Threads("print-") != 0)
                    std::exit(7);  // one still running: not joined
                printsystem::Ask(QStringLiteral("Temp"));
                // A connection watched from now on is cut at once.
                int pair[2];
                if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
                    std::exit(8);
                namespace d = printsystem::detail;
                const int id = d::Deadlines::instance().arm(pair[0], d::Now() + d::Ms(60000));
                char c;
                if (!d::Deadlines::instance().cut(id) || ::recv(pair[0], &c, 1, MSG_DONTWAIT) != 0)
                    std::exit(9);
            }
            std::exit(ended < 1000 && Threads() == before ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
