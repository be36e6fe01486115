#pragma once
// A named pipe where the user's file would be, as an odd entry of a folder.
// Whoever opens it to read waits for a writer: should the program do so, the
// pipe is opened for writing from limitMs on, again and again, so that the test goes
// on and tells the wait it measured rather than hanging.
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class PipeAtName {
public:
    PipeAtName(const QString& path, int limitMs) : path_(QFile::encodeName(path))
    {
        made_ = ::mkfifo(path_.constData(), 0644) == 0;
        if (made_)
            releaser_ = std::thread([this, limitMs] {
                const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
                while (!done_ && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // Succeeds only while a reader waits in its open; it then reads the end.
                while (!done_) {
                    const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                        ::close(fd);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
    }
    ~PipeAtName()
    {
        done_ = true;
        if (releaser_.joinable())
            releaser_.join();
    }
    PipeAtName(const PipeAtName&) = delete;
    PipeAtName& operator=(const PipeAtName&) = delete;

    bool made() const { return made_; }

private:
    QByteArray path_;
    bool made_ = false;
    std::atomic<bool> done_{false};
    std::thread releaser_;
};
