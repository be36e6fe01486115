#pragma once
// Facts of the analyzer's remote command protocol, in one place: command
// codes, models, line rates, the text forms of numbers on the wire and the
// readers of reply values. Everything here is pure and locale-independent.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace proto {

// Line rates in the order the connection tries them.
constexpr std::array<int, 5> BaudRates = {4800, 9600, 19200, 38400, 115200};
// Port settings text for a rate: "4800,N,8,1".
QString PortSettings(int baud);

struct AnalyzerModel {
    const char* reply;       // the whole "#KV" reply line
    float maxFrequency;      // MHz
    bool trackingGenerator;
};
constexpr std::array<AnalyzerModel, 3> Models = {{
    {"7321-4", 1050.0f, false},
    {"7323-4", 1050.0f, true},
    {"7340-3", 3050.0f, false},
}};
// The model whose reply equals the line exactly (case and blanks count).
const AnalyzerModel* FindModel(const QString& line);
// The tracking-generator commands are skipped only for this model.
inline const QString NoTrackingGeneratorModel = QStringLiteral("7321-4");

constexpr char CR = 13;
// Longest reply line taken; a longer one counts as a read failure.
constexpr int MaxReplyLine = 256;

// Sweep block layout.
constexpr int BlockBytes = 2044;       // samples and trailer, before the checksum
constexpr int BlockSamples = 2001;
constexpr int ChecksumBytes = 4;       // three of checksum, one unused
constexpr int TrailerCentreStart = 18; // 1-based characters 18..25 of the trailer
constexpr int TrailerCentreLength = 8;

// Command texts (without the CR, which the transaction layer appends).
namespace cmd {
inline const QString CenterFreq = QStringLiteral("#cf");
inline const QString Span = QStringLiteral("#sp");
inline const QString RefLevel = QStringLiteral("#rl");
inline const QString Attenuator = QStringLiteral("#at");
inline const QString Bandwidth = QStringLiteral("#bw");
inline const QString VideoFilter = QStringLiteral("#vf");
inline const QString ReadMode = QStringLiteral("#vm");
inline const QString TrackingOn = QStringLiteral("#tg");
inline const QString TrackingLevel = QStringLiteral("#tl");
inline const QString SaveAToB = QStringLiteral("#sa");
inline const QString SaveMemory = QStringLiteral("#sv");
inline const QString RecallMemory = QStringLiteral("#rc");
inline const QString Calculation = QStringLiteral("#dm");
inline const QString DbPerDiv = QStringLiteral("#db");
inline const QString StepMode = QStringLiteral("#es");
inline const QString StepSweep = QStringLiteral("#ss1");
inline const QString Remote = QStringLiteral("#kl1");
inline const QString Local = QStringLiteral("#kl0");
inline const QString Model = QStringLiteral("#KV");
inline const QString Firmware = QStringLiteral("#VN");
inline const QString BaudRate = QStringLiteral("#br");
inline const QString Uncal = QStringLiteral("#uc");
inline const QString SweepBlock = QStringLiteral("#bm1");
inline const QString Acknowledge = QStringLiteral("RD");
}  // namespace cmd

// Number texts of command arguments, always with "." as decimal point.
// Plain: no leading blank, up to seven significant digits (10.0 -> "10").
QString FormatPlain(double value);
// At least `intDigits` integer digits and exactly `decimals` decimals, halves
// rounded away from zero, minus sign for negative values, also when their
// digits round to zero ("00.0", "0000.000", -0.04 -> "-00.0").
QString FormatPattern(double value, int intDigits, int decimals);

// The leading number of a text: blanks skipped, sign, digits, one ".", an
// exponent; reading stops at the first character that does not fit; no
// number gives 0.
double LeadingNumber(QStringView text);
// The value of a query reply: the leading number from its third character on.
double ReplyValue(const QString& reply);
// The value of the reply to `query` ("#rl"): nothing when the reply does not
// open with the query's code ("rl"), holds no number after it or anything
// after its number, so a garbled reply is never taken as 0 or as a part of it.
std::optional<double> ReplyNumber(const QString& reply, const QString& query);
// The number of a fixed-width field of a block's trailer: blanks, the
// number, blanks; nothing for anything else in the field.
std::optional<double> TrailerNumber(QStringView field);

// What a query's reply may hold: the values its field takes and the
// analyzer's settings allow. A reply outside them is a read error.
enum class ReplyBound {
    Fixed,              // lo..hi or one of `allowed`
    ModelMaxFrequency,  // 0 .. the model's highest frequency
    TrackingSwitch,     // 0, or 1 on a model with a tracking generator
};
struct ReplyFact {
    const char* query;       // "#rl"
    bool integer;            // the field is whole: the value is rounded half to even first
    float lo, hi;            // inclusive, compared in single precision
    std::array<int, 12> allowed;
    int allowedCount;        // 0: any value in lo..hi
    ReplyBound bound;
};
// clang-format off
constexpr std::array<ReplyFact, 12> ReplyFacts = {{
    {"#cf", false, 0.0f,   0.0f,   {},                                        0,  ReplyBound::ModelMaxFrequency},
    {"#sp", true,  0.0f,   1000.0f, {1000, 500, 200, 100, 50, 20, 10, 5, 2, 1, 0, 30}, 12, ReplyBound::Fixed},
    {"#rl", false, -99.8f, -27.0f, {},                                        0,  ReplyBound::Fixed},
    {"#at", false, 0.0f,   40.0f,  {0, 10, 20, 30, 40},                       5,  ReplyBound::Fixed},
    {"#bw", true,  9.0f,   1000.0f, {1000, 120, 9},                           3,  ReplyBound::Fixed},
    {"#vf", true,  0.0f,   1.0f,   {0, 1},                                    2,  ReplyBound::Fixed},
    {"#vm", true,  0.0f,   4.0f,   {0, 1, 2, 3, 4},                           5,  ReplyBound::Fixed},
    {"#tg", true,  0.0f,   1.0f,   {0, 1},                                    2,  ReplyBound::TrackingSwitch},
    {"#tl", false, -50.0f, 1.0f,   {},                                        0,  ReplyBound::Fixed},
    {"#dm", true,  0.0f,   1.0f,   {0, 1},                                    2,  ReplyBound::Fixed},
    {"#db", true,  5.0f,   10.0f,  {10, 5},                                   2,  ReplyBound::Fixed},
    {"#uc", true,  0.0f,   1.0f,   {0, 1},                                    2,  ReplyBound::Fixed},
}};
// clang-format on
const ReplyFact* FindReplyFact(const QString& query);

// The identified analyzer as the reply check sees it.
struct ModelLimits {
    float maxFrequency = 0;   // 0: not known, the highest of all models holds
    bool trackingGenerator = true;
};
// The value a query's reply gives its field (rounded for whole fields), or
// nothing when the reply is garbled or holds a value its field or the model
// cannot take.
std::optional<double> CheckedReplyValue(const QString& reply, const QString& query,
                                        const ModelLimits& model);
// The same check for a value the analyzer sent for the field of `query` in
// another form (the centre in a step block's trailer).
std::optional<double> FittingValue(double value, const QString& query, const ModelLimits& model);

// Number text with the leading blank of a non-negative number (" 3").
QString NumberWithSign(long long value);

// Sweep block checksum: three bytes, most significant first.
inline int32_t Checksum24(uint8_t b1, uint8_t b2, uint8_t b3)
{
    return int32_t(b1) * 65536 + int32_t(b2) * 256 + int32_t(b3);
}
QString ChecksumErrorText(int32_t received, int32_t computed);
// The failure texts of a transaction, with the command as sent but without
// its CR: " Data read error ( #rl )", " Data send error ( #kl1 )".
QString ReadErrorText(const QString& command);
QString SendErrorText(const QString& command);

// Bytes of a command text on the wire (one byte per character).
QByteArray WireBytes(const QString& text);

}  // namespace proto
