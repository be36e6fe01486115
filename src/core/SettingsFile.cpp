/*
 * Reads and writes the fixed-layout settings record: Writer appends each field little-endian into
 * a byte array, and Reader takes them back in the same order. Text fields have a fixed byte width
 * and hold Windows-1252, or UTF-8 when that cannot hold the text or would read back wrongly.
 * DecodeSettingsRecord writes straight into the shared state G, so fields decoded before a short
 * end keep their new values, and CheckRanges then resets out-of-range fields. LoadDefaultSettings
 * falls back to fixed defaults; SaveDefaultSettings asks first, takes window placements from hooks
 * and replaces the file through a temporary one.
 */
#include "SettingsFile.h"

#include "Hooks.h"
#include "State.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemError.h"
#include "platform/Twips.h"

#include <QByteArrayView>
#include <QFile>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The characters 0x80..0x9F of Windows-1252; 0 marks the five unused codes.
const char16_t cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// ASCII and 0xA0..0xFF pass through unchanged because Windows-1252 agrees with Latin-1 there. A
// character found in the table maps to 0x80 plus its index, by linear search. Anything else
// becomes '?'.
char ToCp1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (cp1252High[i] == c && c != 0)
            return char(0x80 + i);
    return '?';
}

// Appends to out_ in call order with no padding between fields; integers are little-endian and
// text takes exactly the given width in bytes.
class Writer {
public:
    void bytes(const QByteArray& b) { out_.append(b); }
    void u8(uint8_t v) { out_.append(char(v)); }
    void i16(int16_t v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out_.append(b, 2);
    }
    void i32(int32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out_.append(b, 4);
    }
    void text(const QString& s, int width) { out_.append(EncodeSettingsText(s, width)); }
    QByteArray out_;
};

// Keeps a reference to the bytes, so they must outlive the reader. ok_ is sticky: after the first
// read past the end, every later read fails too and leaves its target unchanged.
class Reader {
public:
    explicit Reader(const QByteArray& b) : in_(b) {}
    bool ok() const { return ok_; }
    bool take(int n, const char** p)
    {
        // A read that would pass the end takes nothing, so a record cut inside a field leaves that
        // field whole and unchanged.
        if (!ok_ || pos_ + n > in_.size()) {
            ok_ = false;
            return false;
        }
        *p = in_.constData() + pos_;
        pos_ += n;
        return true;
    }
    void u8(uint8_t& v)
    {
        const char* p;
        if (take(1, &p))
            v = uint8_t(*p);
    }
    void i16(int16_t& v)
    {
        const char* p;
        if (take(2, &p))
            v = qFromLittleEndian<int16_t>(p);
    }
    void i32(int32_t& v)
    {
        const char* p;
        if (take(4, &p))
            v = qFromLittleEndian<int32_t>(p);
    }
    void u32(uint32_t& v)
    {
        const char* p;
        if (take(4, &p))
            v = qFromLittleEndian<uint32_t>(p);
    }
    void text(QString& t, int n)
    {
        const char* p;
        if (take(n, &p))
            t = DecodeSettingsText(QByteArray(p, n));
    }
    template <int N>
    void text(FixedText<N>& t)
    {
        const char* p;
        if (take(N, &p))
            t = DecodeSettingsText(QByteArray(p, N));
    }

private:
    const QByteArray& in_;
    int pos_ = 0;
    bool ok_ = true;
};

// Lists the twelve contact fields in record order; encoding and decoding both walk this list, so
// they cannot disagree on the order.
template <int N>
void ContactFields(UserContact& c, FixedText<N>* (&out)[12])
{
    out[0] = &c.company;
    out[1] = &c.firstName;
    out[2] = &c.lastName;
    out[3] = &c.street;
    out[4] = &c.streetNr;
    out[5] = &c.postalCode;
    out[6] = &c.city;
    out[7] = &c.country;
    out[8] = &c.vatId;
    out[9] = &c.phone;
    out[10] = &c.fax;
    out[11] = &c.email;
}

// Twips rounded to the nearest whole number, halves to even; a value that
// does not fit 16 bits leaves the field as it was.
void TakeTwips(int16_t& field, double twips)
{
    const double r = std::nearbyint(twips);
    // Rejects NaN and infinities as well as values beyond -32768..32767, such as a width of 40000
    // twips.
    if (std::isfinite(r) && r >= std::numeric_limits<int16_t>::min() &&
        r <= std::numeric_limits<int16_t>::max())
        field = int16_t(r);
}

// A state outside the 16-bit range leaves the stored one unchanged.
void TakeState(int16_t& field, int state)
{
    if (state >= std::numeric_limits<int16_t>::min() && state <= std::numeric_limits<int16_t>::max())
        field = int16_t(state);
}

// Only a byte of 0x80 or more can read differently in Windows-1252 and UTF-8; pure ASCII reads
// alike either way.
bool HasHighBytes(const QByteArray& b)
{
    for (const char c : b)
        if (uint8_t(c) >= 0x80)
            return true;
    return false;
}

bool IsValidUtf8(const QByteArray& b)
{
    return QByteArrayView(b).isValidUtf8();
}

constexpr std::array<int32_t, 5> BaudRates = {4800, 9600, 19200, 38400, 115200};

// The strip under a window's top edge, where it is grabbed, lies on no
// screen: such a window could never be reached.
bool OffEveryScreen(int16_t left, int16_t top, int widthPx)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (screens.isEmpty() || !primary)
        return false;  // nothing to judge by
    // A band 24 pixels high along the window's top edge, as wide as the window but at least 1
    // pixel, at the stored place converted from twips.
    const QRect strip(TwipsToPixels(left), TwipsToPixels(top), std::max(widthPx, 1), 24);
    // Stored positions count from the primary screen's available area, so each screen's area is
    // shifted by that corner before comparing.
    const QPoint origin = primary->availableGeometry().topLeft();
    for (const QScreen* s : screens) {
        const QRect seen = s->availableGeometry().translated(-origin).intersected(strip);
        // At least 16 by 8 pixels must show on a single screen; pieces on different screens do not
        // add up.
        if (seen.width() >= 16 && seen.height() >= 8)
            return false;
    }
    return true;
}

// Values outside their range take the field's default, so a damaged or
// foreign-made file can never put the program into a state it cannot show.
void CheckRanges()
{
    WindowLayout& l = G.layout;
    // Ports 1 to 4 are kept; any other value, 0 included, becomes port 2.
    if (G.link.comPort < 1 || G.link.comPort > 4)
        G.link.comPort = 2;
    if (std::find(BaudRates.begin(), BaudRates.end(), G.link.baudRate) == BaudRates.end())
        G.link.baudRate = 19200;
    // mode is read as an unsigned byte, so only the upper bound needs a check.
    if (G.modeState.mode > 2)
        G.modeState.mode = 0;
    if (l.grafikWindowState < 0 || l.grafikWindowState > 2)
        l.grafikWindowState = 0;
    if (l.levelmeterWindowState < 0 || l.levelmeterWindowState > 2)
        l.levelmeterWindowState = 0;
    if (l.grafikWidth <= 0)
        l.grafikWidth = 7200;
    if (l.grafikHeight <= 0)
        l.grafikHeight = 7200;
    // The graph window is judged by its stored width, and the level meter below by a fixed 100
    // pixels.
    if (OffEveryScreen(l.grafikLeft, l.grafikTop, TwipsToPixels(l.grafikWidth))) {
        l.grafikLeft = 0;
        l.grafikTop = 0;
    }
    if (OffEveryScreen(l.levelmeterLeft, l.levelmeterTop, 100)) {
        l.levelmeterLeft = 7300;
        l.levelmeterTop = 0;
    }
}

}  // namespace

QByteArray EncodeSettingsText(const QString& s, int width)
{
    // Cutting to width UTF-16 units first keeps the single-byte form within width bytes, since
    // ToWindows1252 writes at most one byte per unit.
    const QString t = s.left(width);
    QByteArray b = ToWindows1252(t);
    // Windows-1252 as before, unless a character does not fit it or the
    // bytes would read back as UTF-8; then UTF-8, cut at a whole character.
    if (FromWindows1252(b) != t || (HasHighBytes(b) && IsValidUtf8(b))) {
        // Example: "Ã©" in Windows-1252 is C3 A9, which is valid UTF-8 for "é". So it is written
        // as UTF-8 instead and reads back unchanged.
        b = t.toUtf8();
        if (b.size() > width) {
            int cut = width;
            // A byte of the form 10xxxxxx continues a character, so the cut moves back to that
            // character's lead byte and drops it whole. With width 200 and a two-byte character at
            // bytes 199 and 200, the cut lands at 199.
            while (cut > 0 && (uint8_t(b[cut]) & 0xC0) == 0x80)
                --cut;
            b.truncate(cut);
        }
    }
    // Pads with blanks, or truncates, to exactly width bytes.
    return b.leftJustified(width, ' ', true);
}

bool SettingsTextFits(const QString& s, int width)
{
    // Trailing blanks are dropped on both sides. Then only a real loss makes the result false: the
    // width cutting the text, or a character that does not survive.
    auto rightTrimmed = [](QString t) {
        while (!t.isEmpty() && t.back() == QLatin1Char(' '))
            t.chop(1);
        return t;
    };
    return rightTrimmed(DecodeSettingsText(EncodeSettingsText(s, width))) == rightTrimmed(s);
}

QString DecodeSettingsText(const QByteArray& bytes)
{
    // Older files hold Windows-1252, which is practically never valid UTF-8
    // once it uses a character beyond ASCII.
    if (HasHighBytes(bytes) && IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return FromWindows1252(bytes);
}

QByteArray ToWindows1252(const QString& s)
{
    QByteArray out;
    out.reserve(s.size());
    // A surrogate pair becomes a single '?', written at the high half while the low half is
    // skipped; a lone low half is dropped.
    for (const QChar c : s) {
        if (c.isSurrogate()) {
            if (c.isHighSurrogate())
                out.append('?');
            continue;
        }
        out.append(ToCp1252(c.unicode()));
    }
    return out;
}

QString FromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = uint8_t(ch);
        // Bytes 0x80..0x9F that have a table entry take it; every other byte, the unused codes
        // included, becomes the code point of the same value.
        if (b >= 0x80 && b < 0xA0 && cp1252High[b - 0x80] != 0)
            out.append(QChar(cp1252High[b - 0x80]));
        else
            out.append(QChar(char16_t(b)));
    }
    return out;
}

// Order and widths must match DecodeSettingsRecord exactly. Tag, reserved byte, eight layout
// shorts, mode, port and baud take 29 bytes. Then come the 200-byte path, the colours, the option,
// and twelve 80-byte contact fields.
QByteArray EncodeSettingsRecord()
{
    Writer w;
    // Building a QByteArray from the tag stops at its terminating zero, so five bytes are written,
    // the count the reader skips.
    w.bytes(QByteArray(SettingsTag));
    w.u8(G.settingsReserved);
    const WindowLayout& l = G.layout;
    w.i16(l.grafikWindowState);
    w.i16(l.grafikLeft);
    w.i16(l.grafikTop);
    w.i16(l.grafikWidth);
    w.i16(l.grafikHeight);
    w.i16(l.levelmeterLeft);
    w.i16(l.levelmeterTop);
    w.i16(l.levelmeterWindowState);
    w.u8(G.modeState.mode);
    w.i16(G.link.comPort);
    w.i32(G.link.baudRate);
    w.text(G.paths.mainDbPath, MainDbPathBytes);
    for (uint32_t c : G.colors.colors)
        w.i32(int32_t(c));
    w.i16(G.displayOptions.knownBandsVisible);
    FixedText<80>* contact[12];
    ContactFields(G.contact, contact);
    for (auto* f : contact)
        w.text(*f, 80);
    return w.out_;
}

SettingsReadResult DecodeSettingsRecord(const QByteArray& bytes)
{
    // The shared state is touched only when the tag matches.
    if (!bytes.startsWith(QByteArray(SettingsTag)))
        return SettingsReadResult::Foreign;
    Reader r(bytes);
    const char* tag;
    r.take(5, &tag);
    r.u8(G.settingsReserved);
    WindowLayout& l = G.layout;
    r.i16(l.grafikWindowState);
    r.i16(l.grafikLeft);
    r.i16(l.grafikTop);
    r.i16(l.grafikWidth);
    r.i16(l.grafikHeight);
    r.i16(l.levelmeterLeft);
    r.i16(l.levelmeterTop);
    r.i16(l.levelmeterWindowState);
    r.u8(G.modeState.mode);
    r.i16(G.link.comPort);
    r.i32(G.link.baudRate);
    r.text(G.paths.mainDbPath, MainDbPathBytes);
    for (uint32_t& c : G.colors.colors)
        r.u32(c);
    r.i16(G.displayOptions.knownBandsVisible);
    FixedText<80>* contact[12];
    ContactFields(G.contact, contact);
    for (auto* f : contact)
        r.text(*f);
    // Runs even after a short read, so the fields that were read are still forced into range.
    CheckRanges();
    return r.ok() ? SettingsReadResult::Ok : SettingsReadResult::Short;
}

void LoadDefaultSettings()
{
    QFile file(ProgramFile(SettingsFileName));
    bool ok = false;
    if (file.open(QIODevice::ReadOnly)) {
        // Reads at most the record's size, so the tail of a longer file is ignored and a shorter
        // file yields Short.
        const QByteArray bytes = file.read(SettingsRecordSize);
        ok = file.error() == QFileDevice::NoError &&
             DecodeSettingsRecord(bytes) == SettingsReadResult::Ok;
        file.close();
    }
    // ApplyFixedSettingsDefaults sets only the graph window's state, the positions and sizes,
    // baud, port and database path. Colours or contact details read before a short end stay as
    // read.
    if (!ok) {
        dialogs().message(QStringLiteral("Load default settings"),
                          QStringLiteral("Generate new default settings"));
        ApplyFixedSettingsDefaults();
    }
}

void SaveDefaultSettings()
{
    // Any answer but Yes leaves the file as it is.
    if (dialogs().message(QStringLiteral("Exit Program"), QStringLiteral("Save default settings?"),
                          MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return;

    WindowPlacement p;
    // A hook that is unset, or that returns false, keeps the stored placement.
    if (Hooks().grafikPlacement && Hooks().grafikPlacement(&p)) {
        TakeState(G.layout.grafikWindowState, p.state);
        // Position and size are taken only in state 0; in any other state the last stored ones
        // stay.
        if (p.state == 0) {
            TakeTwips(G.layout.grafikLeft, p.left);
            TakeTwips(G.layout.grafikTop, p.top);
            TakeTwips(G.layout.grafikWidth, p.width);
            TakeTwips(G.layout.grafikHeight, p.height);
        }
    }
    // A level meter that is not open keeps its stored placement.
    WindowPlacement m;
    if (Hooks().levelmeterPlacement && Hooks().levelmeterPlacement(&m)) {
        TakeState(G.layout.levelmeterWindowState, m.state);
        if (m.state == 0) {
            TakeTwips(G.layout.levelmeterLeft, m.left);
            TakeTwips(G.layout.levelmeterTop, m.top);
        }
    }

    // Written under a temporary name and renamed, so a failed write never
    // leaves a half-written file in place of the old one.
    QSaveFile file(ProgramFile(SettingsFileName));
    const QByteArray record = EncodeSettingsRecord();
    bool saved = false;
    {
        EnglishSystemWords english;
        // A short write counts as a failure, and only commit puts the new file in place of the old
        // one.
        saved = file.open(QIODevice::WriteOnly) && file.write(record) == record.size() && file.commit();
    }
    if (!saved) {
        QString reason = file.errorString();
        // Discards the temporary file, so the old settings file stays as it was.
        file.cancelWriting();
        if (reason.isEmpty())
            reason = QStringLiteral("unknown error");
        dialogs().message(QStringLiteral("Exit Program"),
                          QStringLiteral("The default settings could not be saved:") + QChar(13) + QChar(13) +
                              ProgramFile(SettingsFileName) + QChar(13) + QChar(13) + reason);
    }
}
