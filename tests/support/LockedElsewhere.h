#pragma once
// Another program holding a write lock on a whole file (or on length bytes
// from start), in a process of its own, until the object goes.
#include <QFile>
#include <QString>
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
