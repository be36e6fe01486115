// A file keeps its identity where the system refuses statx (older kernels,
// containers whose filter answers EPERM or ENOSYS): a result loaded there must
// still be told apart from a file put in its place, or its notes go nowhere.
#include "platform/FileIdentity.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstddef>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In this process from now on, statx fails with errorNumber.
bool RefuseStatx(int errorNumber)
{
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (errorNumber & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool Write(const QString& path, const char* text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) > 0;
}

// Runs the checks in a child whose statx is refused; its exit code is the
// number of the first check that failed (0: all held, 99: no filter).
int WithoutStatx(int errorNumber, const QString& dir)
{
    const pid_t child = fork();
    if (child == 0) {
        if (!RefuseStatx(errorNumber))
            _exit(99);
        const QString a = dir + QStringLiteral("/a.emc");
        const QString b = dir + QStringLiteral("/b.emc");
        if (!Write(a, "a") || !Write(b, "b"))
            _exit(98);
        int error = 0;
        const FileIdentity id = IdentityOf(a, &error);
        if (id.isNull())
            _exit(1);
        if (StandingOf(id) != FileStanding::Same)
            _exit(2);
        if (::rename(QFile::encodeName(b).constData(), QFile::encodeName(a).constData()) != 0)
            _exit(97);
        if (StandingOf(id) != FileStanding::Replaced)
            _exit(3);
        QFile::remove(a);
        if (StandingOf(id, &error) != FileStanding::Gone || error != ENOENT)
            _exit(4);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(FileIdentity, AFileIsToldApartWhereTheSystemRefusesStatx)
{
    for (int errorNumber : {ENOSYS, EPERM}) {
        SCOPED_TRACE(errorNumber);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const int failed = WithoutStatx(errorNumber, dir.path());
        ASSERT_NE(failed, 99) << "the kernel took no filter";
        EXPECT_EQ(failed, 0) << "check " << failed << " failed";
    }
}

}  // namespace

// What a file system does not give is not compared (a birth time or a handle
// missing on one side), and an overlay's copy-up (a new birth time and handle
// for the same device and inode) is the same file; elsewhere either one
// differing is another file, as is another device or inode.
TEST(FileIdentity, OnlyWhatBothSidesGiveIsComparedAndACopyUpIsTheSameFile)
{
    FileIdentity loaded;
    loaded.path = QStringLiteral("/results/a.emc");
    loaded.device = 42;
    loaded.inode = 6;
    loaded.birthNs = 1000;
    loaded.handle = QByteArrayLiteral("1:aa");
    struct Case {
        const char* name;
        void (*change)(FileIdentity&);
        bool bothOverlay;
        bool same;
    } cases[] = {
        {"unchanged", [](FileIdentity&) {}, false, true},
        {"no birth time now", [](FileIdentity& f) { f.birthNs = -1; }, false, true},
        {"no handle now", [](FileIdentity& f) { f.handle.clear(); }, false, true},
        {"another birth time", [](FileIdentity& f) { f.birthNs = 2000; }, false, false},
        {"another handle", [](FileIdentity& f) { f.handle = QByteArrayLiteral("1:bb"); }, false, false},
        {"copied up on an overlay",
         [](FileIdentity& f) {
             f.birthNs = 2000;
             f.handle = QByteArrayLiteral("1:bb");
         },
         true, true},
        {"another inode on an overlay", [](FileIdentity& f) { f.inode = 7; }, true, false},
        {"another device on an overlay", [](FileIdentity& f) { f.device = 43; }, true, false},
        {"what it holds differs", [](FileIdentity& f) { f.content = QByteArrayLiteral("other"); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileIdentity was = loaded;
        was.overlay = c.bothOverlay;
        was.content = QByteArrayLiteral("loaded");
        FileIdentity now = was;
        c.change(now);
        EXPECT_EQ(now == was, c.same);
        EXPECT_EQ(was == now, c.same);
    }
}
