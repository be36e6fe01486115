/*
 * Writes a PDF job's bytes through a raw descriptor opened by attach, holding them in a buffer
 * that flushHeld writes out once it reaches 64 KiB, and again in finish. Only the first error's
 * reason is kept, and finish returns it after syncing and closing.
 */
#include "PdfPartFile.h"
#include "platform/SystemError.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool EndsLikeAPdf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 16 || !f.seek(f.size() - 16))
        return false;
    // The last 16 bytes are trimmed first, so a line break after the mark still passes.
    return f.read(16).trimmed().endsWith("%%EOF");
}

PdfPartFile::~PdfPartFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int PdfPartFile::attach(const QString& path)
{
    // Without O_CREAT the file must already exist; O_NOFOLLOW refuses a symbolic link.
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0)
        return errno;
    QIODevice::open(QIODevice::WriteOnly);
    return 0;
}

QString PdfPartFile::finish()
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

qint64 PdfPartFile::writeData(const char* data, qint64 len)
{
    held_.append(data, len);
    if (held_.size() >= 64 * 1024)
        flushHeld();
    // The writer goes on whatever is answered; a failure is kept for the end.
    return len;
}

void PdfPartFile::note(int error)
{
    // Later errors keep the first reason.
    if (reason_.isEmpty())
        reason_ = DiskAwareErrorText(error);
}

void PdfPartFile::flushHeld()
{
    const char* p = held_.constData();
    qint64 left = held_.size();
    // After a failure, or once closed, the held bytes are dropped unwritten.
    while (left > 0 && fd_ >= 0 && reason_.isEmpty()) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            note(errno);
            break;
        }
        // A short write advances by what was written, and the loop writes the rest.
        p += n;
        left -= n;
    }
    held_.clear();
}
