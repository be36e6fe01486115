// The system's reasons in a box are English, as the rest of the box, also on
// a German desktop: the program's own words for an error number, and those
// Qt takes from the C library for a port.
#include "GermanSystemWords.h"
#include "platform/SerialPort.h"
#include "platform/SystemError.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SystemWords, StayEnglishOnAGermanDesktop)
{
    GermanSystemWords german;
    if (!german.active())
        GTEST_SKIP() << "the C library here does not follow LANGUAGE";
    EXPECT_EQ(SystemErrorText(ENOENT), QStringLiteral("No such file or directory"));
    EXPECT_EQ(DiskAwareErrorText(EROFS), QStringLiteral("Read-only file system"));

    // A port name that is a folder: Qt words its failure from the C library.
    QTemporaryDir folder;
    qputenv("RK720N_PORTS", QFile::encodeName(folder.path()));
    CommPort port;
    port.commPort = 1;
    QString error;
    EXPECT_FALSE(port.open(&error));
    qunsetenv("RK720N_PORTS");
    EXPECT_EQ(error, folder.path() + QStringLiteral(": Is a directory"));
    // The desktop's own language is left as it was.
    EXPECT_STREQ(std::strerror(ENOENT), "Datei oder Verzeichnis nicht gefunden");
}

}  // namespace
