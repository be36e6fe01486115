#pragma once
// Taking stored values into shared-state members. A value that is missing,
// empty (Null) or does not fit the member's type leaves the member as it
// was; every reader of stored rows uses these so they behave alike.
#include "core/FixedText.h"
#include "core/StoredNumber.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace fieldvalue {

// Whole-number members: the value rounded (halves to even), and only when
// it lies within the member's range.
template <class Int>
bool Take(const QVariant& v, Int& member, std::enable_if_t<std::is_integral_v<Int>>* = nullptr)
{
    const auto d = StoredNumber(v);
    if (!d)
        return false;
    const double r = std::nearbyint(*d);
    if (r < double(std::numeric_limits<Int>::min()) || r > double(std::numeric_limits<Int>::max()))
        return false;
    member = Int(r);
    return true;
}

inline bool Take(const QVariant& v, float& member)
{
    const auto d = StoredSingle(v);
    if (!d)
        return false;
    member = *d;
    return true;
}

// A flag stored as -1/0 (or any non-zero for true) into a -1/0 member.
inline bool TakeFlag(const QVariant& v, int16_t& member)
{
    const auto d = StoredNumber(v);
    if (!d)
        return false;
    member = *d != 0 ? -1 : 0;
    return true;
}

template <int N>
bool Take(const QVariant& v, FixedText<N>& member)
{
    if (!v.isValid() || v.isNull())
        return false;
    member = v.toString();
    return true;
}

inline bool Take(const QVariant& v, QDateTime& member)
{
    if (!v.isValid() || v.isNull())
        return false;
    QDateTime t = v.toDateTime();
    if (!t.isValid())
        t = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
    if (!t.isValid())
        return false;
    member = t;
    return true;
}

// Looks a field up in a row read as lower-case name -> value.
inline QVariant Field(const QVariantMap& row, const char* name)
{
    return row.value(QString::fromLatin1(name).toLower());
}

}  // namespace fieldvalue
