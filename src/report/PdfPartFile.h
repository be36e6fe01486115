#pragma once
// The part file a PDF job writes until it is complete.
#include "platform/SystemError.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// True when the file ends with the end-of-file mark of a PDF.
bool EndsLikeAPdf(const QString& path);

// The part file of a PDF job. The PDF writer heeds no failed write, so the
// file keeps the first failure with the system's reason, and the job counts
// as complete only when every byte reached the disk and the file closed.
class PdfPartFile : public QIODevice {
public:
    ~PdfPartFile() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Opens the part file this job has just created: 0, or the system's error.
    int attach(const QString& path)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0)
            return errno;
        QIODevice::open(QIODevice::WriteOnly);
        return 0;
    }
    // Writes what is held, brings it to the disk and closes the file. The
    // reason of the first failure; empty when all went well.
    QString finish()
    {
        flushHeld();
        if (fd_ >= 0) {
            // EINVAL: a file that cannot be synchronised, nothing was lost.
            if (::fsync(fd_) != 0 && errno != EINVAL)
                note(errno);
            if (::close(fd_) != 0)
                note(errno);
            fd_ = -1;
        }
        QIODevice::close();
        return reason_;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        held_.append(data, len);
        if (held_.size() >= 64 * 1024)
            flushHeld();
        // The writer goes on whatever is answered; a failure is kept for the end.
        return len;
    }

private:
    void note(int error)
    {
        if (reason_.isEmpty())
            reason_ = DiskAwareErrorText(error);
    }
    void flushHeld()
    {
        const char* p = held_.constData();
        qint64 left = held_.size();
        while (left > 0 && fd_ >= 0 && reason_.isEmpty()) {
            const ssize_t n = ::write(fd_, p, size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                note(errno);
                break;
            }
            p += n;
            left -= n;
        }
        held_.clear();
    }
    int fd_ = -1;
    QByteArray held_;
    QString reason_;
};
