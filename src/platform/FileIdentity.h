#pragma once
// Which file a path named when it was read or made. A file put at that path
// since (a colleague's copy, a sync tool, another instance's run) is another
// file, even where the file system hands it the freed inode number again
// within the same clock tick: the file system's own handle for the file
// (the one NFS uses, with the inode's generation) tells it apart, and the
// birth time where the file system gives no handle.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct FileIdentity {
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 birthNs = -1;  // -1: not recorded by the file system
    QByteArray handle;    // empty: the file system gives none
    // An overlay (the root of containers and live systems) copies a file up
    // to its writable layer at the first write-open: the same file then gets
    // the upper layer's birth time and handle, while keeping its device and
    // inode number.
    bool overlay = false;
    // What the file holds that tells it from another one, for a reader that
    // keeps it (a result's stored date, time, test and settings): a file copied
    // over in place keeps every number above. Empty: not compared.
    QByteArray content;
    // The mark of its own a file this program made carries in its header
    // (FileMarkOf), read through the connection that opened it: a file put at
    // the name between a check of the path and its opening is told by it.
    // 0: not known, not compared.
    quint32 mark = 0;
    bool isNull() const { return path.isEmpty(); }
    // The same file under the same path. A field that one side lacks (a file
    // system that gives no birth time or no handle) is not compared.
    bool sameFile(const FileIdentity& o) const
    {
        if (path != o.path || device != o.device || inode != o.inode)
            return false;
        if (mark != 0 && o.mark != 0 && mark != o.mark)
            return false;
        if (overlay && o.overlay)
            return true;
        if (birthNs >= 0 && o.birthNs >= 0 && birthNs != o.birthNs)
            return false;
        return handle.isEmpty() || o.handle.isEmpty() || handle == o.handle;
    }
    bool operator==(const FileIdentity& o) const
    {
        return sameFile(o) && (content.isEmpty() || o.content.isEmpty() || content == o.content);
    }
    bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

// The file at path now (links followed); a null identity when there is none,
// with the system's errno in *error.
FileIdentity IdentityOf(const QString& path, int* error = nullptr);

enum class FileStanding { Same, Gone, Replaced };
// Whether id's path still names id's file. Gone: nothing there now (moved
// or deleted), the system's errno in *error.
FileStanding StandingOf(const FileIdentity& id, int* error = nullptr);
