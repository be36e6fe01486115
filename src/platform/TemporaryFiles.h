#pragma once
// Hidden temporary files that a writer fills beside its target and moves
// into place only when whole. While a writer works on its file it holds a
// lock on it, which every instance on this computer sees alike, whatever
// pid namespace (container, sandbox) it runs in: a leftover of a killed
// writer can then be told from a file that another running instance is
// still writing. The names carry the writer's computer, so that no name a
// user gives a file is taken for one and another computer's files are
// never touched.
#include <QString>

namespace tempfiles {

// Who may read and change a temporary file: its owner alone, or whoever the
// user's new files admit (the umask decides), for a file that is put in
// place as the user's own file as it is.
enum class Rights { OwnerOnly, AsNewFile };

// A temporary file held by its writer: the lock lasts while the claim does
// (moved claims keep it), so the file is never taken for a leftover before
// it has been put in place or removed.
class Claim {
public:
    Claim() = default;
    Claim(QString path, int fd) : path_(std::move(path)), fd_(fd) {}
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&& other) noexcept;
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim();

    bool isNull() const { return path_.isEmpty(); }
    const QString& path() const { return path_; }
    // Ends the claim; the file stays where it is.
    void release();

private:
    QString path_;
    int fd_ = -1;
};

// Creates and claims a new, empty temporary file for the file named
// targetName in folder; never one that exists. A null claim on failure,
// with the system's reason (and its error number in *error, when asked for).
Claim Create(const QString& folder, const QString& targetName, QString* reason, Rights rights = Rights::OwnerOnly,
             int* error = nullptr);

// The name of the temporary file of targetName that process pid of this
// computer writes; unique is six letters or digits.
QString NameFor(const QString& targetName, qint64 pid, const QString& unique);

// Removes the temporary files in folder (with their database journals)
// whose writer is gone: files of this computer that no writer holds. A file
// whose lock cannot be asked for stays. How many files were removed.
int RemoveLeftovers(const QString& folder);

}  // namespace tempfiles
