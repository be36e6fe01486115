#pragma once
// The part file a PDF job writes until it is complete.
#include <QByteArray>
#include <QIODevice>
#include <QString>

// True when the file ends with the end-of-file mark of a PDF.
bool EndsLikeAPdf(const QString& path);

// The part file of a PDF job. The PDF writer heeds no failed write, so the
// file keeps the first failure with the system's reason, and the job counts
// as complete only when every byte reached the disk and the file closed.
class PdfPartFile : public QIODevice {
public:
    ~PdfPartFile() override;
    // Opens the part file this job has just created: 0, or the system's error.
    int attach(const QString& path);
    // Writes what is held, brings it to the disk and closes the file. The
    // reason of the first failure; empty when all went well.
    QString finish();

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    void note(int error);
    void flushHeld();
    int fd_ = -1;
    QByteArray held_;
    QString reason_;
};
