#pragma once
// The system's words for an error number (errno), as failures name their
// reason to the user. They are English, as every box of the program is,
// whatever language the desktop gives the C library's messages (LANG,
// LC_MESSAGES, LANGUAGE).
#include <QString>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace systemwords {
// The C library's own, untranslated messages: "C" ignores LANGUAGE too.
inline locale_t Untranslated()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}
}  // namespace systemwords

inline QString SystemErrorText(int error)
{
    const locale_t c = systemwords::Untranslated();
    return QString::fromLocal8Bit(c ? strerror_l(error, c) : std::strerror(error));
}

// The same, with a full disk or an exhausted quota said plainly.
inline QString DiskAwareErrorText(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("the disk is full");
    return SystemErrorText(error);
}

// For the calls whose failure Qt words itself from the C library (a file's,
// a port's errorString()): while one lives, this thread's messages are the
// untranslated ones; numbers, dates and everything else keep the desktop's.
class EnglishSystemWords {
public:
    EnglishSystemWords()
    {
        const locale_t current = duplocale(uselocale(locale_t(0)));
        own_ = current ? newlocale(LC_MESSAGES_MASK, "C", current) : locale_t(0);
        if (!own_ && current)
            freelocale(current);
        if (own_)
            previous_ = uselocale(own_);
    }
    ~EnglishSystemWords()
    {
        if (!own_)
            return;
        uselocale(previous_);
        freelocale(own_);
    }
    EnglishSystemWords(const EnglishSystemWords&) = delete;
    EnglishSystemWords& operator=(const EnglishSystemWords&) = delete;

private:
    locale_t own_ = locale_t(0);
    locale_t previous_ = locale_t(0);
};
