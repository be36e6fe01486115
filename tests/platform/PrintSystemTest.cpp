// The print system asked on a thread of its own, against sockets that stand
// in for one: a socket that takes connections and never answers (a stalled
// scheduler), a path where nothing is, and one where nothing listens.
#include "platform/PrintSystem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <cstdlib>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using printsystem::Reach;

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

    // A sheet handed over just before a question: it is given up at its own
    // time (the same as the question's here), and the question, never asked,
    // is told as such, not as unanswered.
    const QString sheet = dir.filePath(QStringLiteral("sheet.pdf"));
    QFile f(sheet);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n%%EOF\n");
    f.close();
    std::optional<printsystem::Handed> handed;
    QElapsedTimer clock;
    clock.start();
    printsystem::Hand(printsystem::Sheet{QStringLiteral("Temp"), sheet, QStringLiteral("Report"), {}, 0},
                      [&](const printsystem::Handed& h) { handed = h; });

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(100);
    const printsystem::Answer a = printsystem::AskAndWait(QStringLiteral("Temp"));
    const qint64 waited = clock.elapsed();
    EXPECT_EQ(a.reach, Reach::NotAsked);
    EXPECT_EQ(a.server, path);
    EXPECT_GE(waited, printsystem::AnswerTimeMs - 100);
    EXPECT_LE(waited, printsystem::AnswerTimeMs + printsystem::DeliveryMs);
    EXPECT_GE(ticks, printsystem::AnswerTimeMs / 100 / 2) << "timers run while the answer is waited for";

    ASSERT_TRUE(QTest::qWaitFor([] { return printsystem::Idle(); }, printsystem::AnswerTimeMs));
    EXPECT_LE(clock.elapsed(), printsystem::AnswerTimeMs + printsystem::DeliveryMs);
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->about.reach, Reach::Silent);
    EXPECT_EQ(handed->jobId, 0);
    EXPECT_FALSE(QFile::exists(sheet)) << "a sheet given up leaves no file";
    EXPECT_EQ(printsystem::Known().reach, Reach::Silent);
}

TEST(PrintSystemThread, APrintSystemNotThereIsToldWithTheSystemsReason)
{
    QTemporaryDir dir;
    const struct Case {
        const char* what;
        bool socketFile;  // a socket file with nobody behind it
        int error;
    } cases[] = {
        {"nothing at the path", false, ENOENT},
        {"nobody listening", true, ECONNREFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString::fromLatin1(c.what).replace(u' ', u'-'));
        std::unique_ptr<Socket> file;
        if (c.socketFile) {
            file = std::make_unique<Socket>(path, false);
            ASSERT_TRUE(file->ok());
        }
        PrintSystemAt at(path);
        QElapsedTimer clock;
        clock.start();
        const printsystem::Answer a = printsystem::AskAndWait(QString());
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(a.reach, Reach::Unreachable);
        EXPECT_EQ(a.error, c.error) << std::strerror(a.error);
        EXPECT_EQ(a.server, path);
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

}  // namespace
