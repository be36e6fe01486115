#include "Protocol.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace proto {

QString PortSettings(int baud)
{
    return QString::number(baud) + QStringLiteral(",N,8,1");
}

const AnalyzerModel* FindModel(const QString& line)
{
    for (const AnalyzerModel& m : Models) {
        if (line == QLatin1String(m.reply))
            return &m;
    }
    return nullptr;
}

QString FormatPlain(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 7);
}

QString FormatPattern(double value, int intDigits, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    const double scale = std::pow(10.0, decimals);
    // A tiny nudge away from zero so that a decimal half stored a hair below
    // it in binary still rounds away from zero, as the pattern does.
    double scaled = std::round(value * scale * (1.0 + 1e-12));
    // The sign follows the value, not its rounded digits: -0.04 is "-00.0".
    const bool negative = value < 0;
    scaled = std::fabs(scaled);
    QString digits = QString::number(scaled, 'f', 0);
    while (digits.size() < intDigits + decimals)
        digits.prepend(QLatin1Char('0'));
    QString text = digits.left(digits.size() - decimals);
    if (decimals > 0)
        text += QLatin1Char('.') + digits.right(decimals);
    if (negative)
        text.prepend(QLatin1Char('-'));
    return text;
}

namespace {

// The leading number and, in *end, where it ends in the text.
std::optional<double> LeadingNumberOf(QStringView text, int* end = nullptr)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    QByteArray num;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        num += char(text[i++].unicode());
    bool digits = false, point = false;
    while (i < n) {
        const QChar c = text[i];
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            digits = true;
            num += char(c.unicode());
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            num += '.';
        } else {
            break;
        }
        ++i;
    }
    if (!digits)
        return std::nullopt;
    // An exponent counts only when digits follow it.
    if (i < n && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        int j = i + 1;
        QByteArray exp = "e";
        if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+')))
            exp += char(text[j++].unicode());
        const int start = j;
        while (j < n && text[j].unicode() >= '0' && text[j].unicode() <= '9')
            exp += char(text[j++].unicode());
        if (j > start) {
            num += exp;
            i = j;
        }
    }
    bool ok = false;
    const double v = num.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    if (end)
        *end = i;
    return v;
}

}  // namespace

double LeadingNumber(QStringView text)
{
    return LeadingNumberOf(text).value_or(0);
}

double ReplyValue(const QString& reply)
{
    return LeadingNumber(QStringView(reply).mid(qMin<qsizetype>(2, reply.size())));
}

std::optional<double> ReplyNumber(const QString& reply, const QString& query)
{
    const QStringView code = QStringView(query).mid(1, 2);
    if (code.size() != 2 || reply.size() < 2 ||
        QStringView(reply).left(2).compare(code, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // A byte after the number is a byte the line added or changed: "cf05\xb70.000"
    // is the centre 500 hit by noise, not 5 MHz.
    const QStringView rest = QStringView(reply).mid(2);
    int end = 0;
    const std::optional<double> value = LeadingNumberOf(rest, &end);
    if (!value || end != rest.size())
        return std::nullopt;
    return value;
}

std::optional<double> TrailerNumber(QStringView field)
{
    int end = 0;
    const std::optional<double> value = LeadingNumberOf(field, &end);
    if (!value)
        return std::nullopt;
    // The field is padded with blanks; any other byte after the number came from the line.
    for (int i = end; i < field.size(); ++i)
        if (field[i] != QLatin1Char(' '))
            return std::nullopt;
    return value;
}

const ReplyFact* FindReplyFact(const QString& query)
{
    for (const ReplyFact& f : ReplyFacts) {
        if (query == QLatin1String(f.query))
            return &f;
    }
    return nullptr;
}

std::optional<double> CheckedReplyValue(const QString& reply, const QString& query,
                                        const ModelLimits& model)
{
    const std::optional<double> read = ReplyNumber(reply, query);
    if (!read)
        return read;
    return FittingValue(*read, query, model);
}

std::optional<double> FittingValue(double value, const QString& query, const ModelLimits& model)
{
    const ReplyFact* fact = FindReplyFact(query);
    if (!fact)
        return value;
    if (fact->integer)
        value = std::nearbyint(value);  // the default rounding mode: halves to even
    // Single fields hold what the analyzer sent in single precision: compare there.
    const float single = float(value);
    if (!std::isfinite(single))
        return std::nullopt;
    float hi = fact->hi;
    switch (fact->bound) {
    case ReplyBound::Fixed:
        break;
    case ReplyBound::ModelMaxFrequency: {
        float highest = 0;
        for (const AnalyzerModel& m : Models)
            highest = std::max(highest, m.maxFrequency);
        hi = model.maxFrequency > 0 ? model.maxFrequency : highest;
        break;
    }
    case ReplyBound::TrackingSwitch:
        hi = model.trackingGenerator ? fact->hi : 0.0f;
        break;
    }
    if (single < fact->lo || single > hi)
        return std::nullopt;
    if (fact->allowedCount > 0) {
        const auto end = fact->allowed.begin() + fact->allowedCount;
        if (value != std::floor(value) || std::find(fact->allowed.begin(), end, int(value)) == end)
            return std::nullopt;
    }
    return fact->integer ? value : double(single);
}

QString NumberWithSign(long long value)
{
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

QString ChecksumErrorText(int32_t received, int32_t computed)
{
    return QStringLiteral(" Sample read checksum error KV:") + NumberWithSign(received)
        + QStringLiteral(" WIN:") + NumberWithSign(computed);
}

namespace {

// The command as the user knows it: the CR that ends it on the wire would
// break the message's line inside its brackets.
QString ShownCommand(const QString& command)
{
    QString shown = command;
    shown.remove(QLatin1Char(CR));
    return shown;
}

}  // namespace

QString ReadErrorText(const QString& command)
{
    return QStringLiteral(" Data read error ( ") + ShownCommand(command) + QStringLiteral(" )");
}

QString SendErrorText(const QString& command)
{
    return QStringLiteral(" Data send error ( ") + ShownCommand(command) + QStringLiteral(" )");
}

QByteArray WireBytes(const QString& text)
{
    return text.toLatin1();
}

}  // namespace proto
