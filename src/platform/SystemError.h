#pragma once
// The system's words for an error number (errno), as failures name their
// reason to the user.
#include <QString>
#include <cerrno>
#include <cstring>

inline QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The same, with a full disk or an exhausted quota said plainly.
inline QString DiskAwareErrorText(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("the disk is full");
    return SystemErrorText(error);
}
