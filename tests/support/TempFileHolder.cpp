// Another instance writing a temporary file, as its own process: claims a
// temporary file for a target in a folder, prints its path and holds it
// until its input ends. Exits 0, or 1 when the file could not be made.
#include "platform/TemporaryFiles.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QString reason;
    tempfiles::Claim claim = tempfiles::Create(QFile::decodeName(argv[1]), QFile::decodeName(argv[2]), &reason);
    if (claim.isNull()) {
        std::fprintf(stderr, "%s\n", reason.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", QFile::encodeName(claim.path()).constData());
    std::fflush(stdout);
    char buffer[64];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
