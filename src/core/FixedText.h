#pragma once
#include "Names.h"

#include <QString>

// A text of exactly N characters (code points): a shorter value is padded with
// blanks and a longer one is cut, the way fixed-width fields behave in the
// settings file and in stored records. Trailing blanks are part of the value.
template <int N>
class FixedText {
public:
    FixedText() : text_(N, QLatin1Char(' ')) {}
    FixedText(const QString& s) { assign(s); }  // NOLINT: assignment from text is the point
    FixedText& operator=(const QString& s) { assign(s); return *this; }

    const QString& value() const { return text_; }
    QString trimmed() const { return text_.trimmed(); }
    operator QString() const { return text_; }  // NOLINT
    static constexpr int size() { return N; }
    bool operator==(const FixedText& o) const { return text_ == o.text_; }

private:
    void assign(const QString& s)
    {
        text_ = LeftCharacters(s, N);
        text_ += QString(N - CharacterCount(text_), QLatin1Char(' '));
    }
    QString text_;
};
