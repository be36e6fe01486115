#pragma once
// The number a stored field holds: the one rule every reader of stored rows
// follows. A missing or empty (Null) field, text that is no number, NaN and
// infinity hold no number.
#include <QVariant>
#include <cmath>
#include <limits>
#include <optional>

inline std::optional<double> StoredNumber(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// The same for a single-precision member: a number beyond the single's
// range is none either.
inline std::optional<float> StoredSingle(const QVariant& v)
{
    const auto d = StoredNumber(v);
    if (!d || std::fabs(*d) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(*d);
}
