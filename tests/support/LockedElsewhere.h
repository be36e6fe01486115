#pragma once
// Another program holding a write lock on a whole file (or on length bytes
// from start), or a database in an exclusive transaction, in a process of its
// own, until the object goes.
#include "HelperProcess.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

class LockedElsewhere {
public:
    explicit LockedElsewhere(const QString& path, off_t start = 0, off_t length = 0)
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2], hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::open(name.constData(), O_RDWR);
            struct flock l {};
            l.l_type = F_WRLCK;
            l.l_whence = SEEK_SET;
            l.l_start = start;
            l.l_len = length;
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &l) == 0 ? 1 : 0;
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(1);
            char c;
            while (::read(hold[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char ok = 0;
        locked_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
        holdFd_ = hold[1];
    }
    ~LockedElsewhere()
    {
        if (holdFd_ >= 0)
            ::close(holdFd_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    LockedElsewhere(const LockedElsewhere&) = delete;
    LockedElsewhere& operator=(const LockedElsewhere&) = delete;
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int holdFd_ = -1;
    bool locked_ = false;
};

// Another program holding a database in an exclusive transaction ("BEGIN
// EXCLUSIVE"), in a process of its own (ExclusiveHolder.cpp), until the
// object goes. As a writer it is in the middle of a write instead: its
// changes written into the file, its journal hot; in the log, its change
// committed to the write-ahead log alone. Killed, it leaves that behind, as
// a program killed (or a machine stopped) mid-write does.
class HeldExclusively {
public:
    enum class Way { Holding, Writing, InLog };
    explicit HeldExclusively(const QString& path, Way way = Way::Holding)
    {
        QStringList args{path};
        if (way == Way::Writing)
            args << QStringLiteral("writing");
        else if (way == Way::InLog)
            args << QStringLiteral("log");
        process_.start(QStringLiteral(EXCLUSIVE_HOLDER), args);
        // "held" once the transaction has begun; an end first is a refusal.
        // Silence past the bound is a refusal too.
        held_ = FirstLineOf(process_, StartLimitMs) == QByteArray("held");
    }
    ~HeldExclusively() { release(); }
    HeldExclusively(const HeldExclusively&) = delete;
    HeldExclusively& operator=(const HeldExclusively&) = delete;
    bool held() const { return held_; }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    QString failure() { return QString::fromLocal8Bit(process_.readAllStandardError()); }
    // The other program ends its transaction (a writer rolls back) and goes;
    // true when it ended so.
    bool release()
    {
        held_ = false;
        return EndHelper(process_, StartLimitMs);
    }
    // The other program killed in the middle of its work; true once it is gone.
    bool kill()
    {
        held_ = false;
        process_.kill();
        return process_.waitForFinished(StartLimitMs);
    }

private:
    static constexpr int StartLimitMs = 30000;
    QProcess process_;
    bool held_ = false;
};
