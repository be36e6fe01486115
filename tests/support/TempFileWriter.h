#pragma once
// A writer of a temporary file in a process of its own (see
// TempFileHolder.cpp), optionally in a user and pid namespace of its own, as
// an instance in a container or sandbox sharing the folder and the kernel.
#include "HelperProcess.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

class TempFileWriter {
public:
    TempFileWriter(const QString& folder, const QString& targetName, bool ownNamespace = false)
    {
        const QStringList args{folder, targetName};
        if (ownNamespace)
            process_.start(QStringLiteral("unshare"), QStringList{QStringLiteral("--user"), QStringLiteral("--pid"),
                                                                  QStringLiteral("--fork"),
                                                                  QStringLiteral("--map-root-user"),
                                                                  QStringLiteral(TEMPFILE_HOLDER)} +
                                                          args);
        else
            process_.start(QStringLiteral(TEMPFILE_HOLDER), args);
        // The path comes once the file is made and held; an end first is a
        // refusal, and so is silence past the bound.
        if (const auto line = FirstLineOf(process_, StartLimitMs))
            path_ = QFile::decodeName(*line);
    }
    ~TempFileWriter() { finish(); }
    TempFileWriter(const TempFileWriter&) = delete;
    TempFileWriter& operator=(const TempFileWriter&) = delete;

    // The temporary file it holds; empty when it could not start.
    QString path() const { return path_; }
    QString failure() { return QString::fromLocal8Bit(process_.readAllStandardError()); }
    // Ends the writer, as a killed one or one that is done.
    void finish() { EndHelper(process_, 10000); }

private:
    static constexpr int StartLimitMs = 30000;
    QProcess process_;
    QString path_;
};
