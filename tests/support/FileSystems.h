#pragma once
// The file systems a new file is placed on. The machine's own has the rename
// that refuses to replace; network mounts lack it, and several lack hard
// links as well. Those two are imitated by the library NoHardLinks.cpp
// loaded before the C library.
#include <QString>
#include <ostream>

enum class FileSystem {
    Native,
    HardLinksOnly,  // no rename that refuses to replace, but hard links
    NoHardLinks,    // neither
};

QString FileSystemName(FileSystem fs);
inline void PrintTo(FileSystem fs, std::ostream* os)
{
    *os << FileSystemName(fs).toStdString();
}

// True when the running test runs on fs (always for Native). Otherwise the
// test runs again in a process of this binary on fs, whether ctest started
// it or not, that run's failures fail it here, and the caller returns:
//     if (!RunsOn(FileSystem::NoHardLinks))
//         return;
// In that run the file system is checked to be what it imitates.
bool RunsOn(FileSystem fs);
