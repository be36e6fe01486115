/*
 * Tests the fixed-size settings record. EncodeSettingsRecord lays the fields of G at fixed
 * little-endian offsets. DecodeSettingsRecord and LoadDefaultSettings read them back, replacing
 * each out-of-range value with its default and a whole unusable file with fixed defaults and one
 * message. Text fields are blank-padded and written in Windows-1252 where the text allows, UTF-8
 * otherwise. SaveDefaultSettings asks first and writes only on Yes. The helpers here read and
 * write whole files and read integers at byte offsets.
 */
#include "TestHome.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"

#include <QFile>
#include <functional>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

void SaveDefaultsAnswering(TestHome& home)
{
    // The save asks before it writes; Yes is queued so the file is written.
    home.dialogs().messageAnswers = {MsgResult::Yes};
    SaveDefaultSettings();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Reads a little-endian integer starting at a byte offset of the record.
int16_t i16At(const QByteArray& b, int offset)
{
    return qFromLittleEndian<int16_t>(b.constData() + offset);
}
int32_t i32At(const QByteArray& b, int offset)
{
    return qFromLittleEndian<int32_t>(b.constData() + offset);
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { InitSharedState(); }
    TestHome home{false};
};

TEST_F(SettingsFileTest, RecordHasEveryFieldAtItsOffset)
{
    G.settingsReserved = 7;
    G.layout = WindowLayout{2, 100, 200, 3000, 4000, 5000, 600, 1};
    G.modeState.mode = 2;
    G.link.comPort = 3;
    G.link.baudRate = 115200;
    G.paths.mainDbPath = QStringLiteral("/data/Mess\u00e4ung.mdb");
    G.colors.screen(ColorTable::Grid) = 0x00123456;
    G.colors.printer(ColorTable::CursorB) = 0x00ABCDEF;
    G.displayOptions.knownBandsVisible = -1;
    G.contact.email = QStringLiteral("lab@example.com");

    // Layout: the tag takes bytes 0–4, the reserved byte 5, eight 16-bit layout fields 6–21, the
    // mode byte 22, the port 23, the baud rate 25, and the path 29–228. 26 four-byte colours
    // follow from 229, then knownBandsVisible at 333 (229 + 26 × 4) and 80-byte text fields from
    // 335.
    const QByteArray b = EncodeSettingsRecord();
    ASSERT_EQ(b.size(), SettingsRecordSize);
    EXPECT_EQ(b.left(5), QByteArray("def04"));
    EXPECT_EQ(uint8_t(b[5]), 7);
    EXPECT_EQ(i16At(b, 6), 2);
    EXPECT_EQ(i16At(b, 8), 100);
    EXPECT_EQ(i16At(b, 10), 200);
    EXPECT_EQ(i16At(b, 12), 3000);
    EXPECT_EQ(i16At(b, 14), 4000);
    EXPECT_EQ(i16At(b, 16), 5000);
    EXPECT_EQ(i16At(b, 18), 600);
    EXPECT_EQ(i16At(b, 20), 1);
    EXPECT_EQ(uint8_t(b[22]), 2);
    EXPECT_EQ(i16At(b, 23), 3);
    EXPECT_EQ(i32At(b, 25), 115200);
    // Single-byte text, blank padded: the umlaut is one Windows-1252 byte.
    const QByteArray path = b.mid(29, 200);
    EXPECT_TRUE(path.startsWith(QByteArray("/data/Mess\xe4ung.mdb")));
    // "/data/Mess" is 10 bytes, the umlaut 1 and "ung.mdb" 7, which makes 18.
    EXPECT_EQ(path.trimmed().size(), 18);
    EXPECT_EQ(path.at(199), ' ');
    EXPECT_EQ(uint32_t(i32At(b, 229 + 4 * ColorTable::Grid)), 0x00123456u);
    // The printer colours follow the 13 screen colours, so printer entry i sits at 229 + 4 × (13 +
    // i).
    EXPECT_EQ(uint32_t(i32At(b, 229 + 4 * (13 + ColorTable::CursorB))), 0x00ABCDEFu);
    EXPECT_EQ(uint32_t(i32At(b, 229)), 0xC0C0C0u);  // default ambient colour
    EXPECT_EQ(i16At(b, 333), -1);
    // Contact fields left unset are written with their defaults.
    EXPECT_EQ(b.mid(335, 80).trimmed(), QByteArray("Your company"));
    EXPECT_EQ(b.mid(975, 80).trimmed(), QByteArray("Not applicable"));
    EXPECT_EQ(b.mid(1215, 80).trimmed(), QByteArray("lab@example.com"));
}

TEST_F(SettingsFileTest, RoundTripRestoresEveryField)
{
    G.settingsReserved = 0x5A;
    G.layout = WindowLayout{0, -10, 20, 7300, 7400, 100, 200, 2};
    G.modeState.mode = 1;
    G.link.comPort = 4;
    G.link.baudRate = 38400;
    G.paths.mainDbPath = QStringLiteral("/x/y.mdb");
    // Every one of the 26 colours gets a distinct value, so a colour read into the wrong slot
    // would change the bytes.
    for (size_t i = 0; i < 26; ++i)
        G.colors.colors[i] = uint32_t(i * 0x010203);
    G.displayOptions.knownBandsVisible = -1;
    G.contact.city = QStringLiteral("K\u00f6ln \u20ac");
    const QByteArray saved = EncodeSettingsRecord();

    InitSharedState();
    ASSERT_EQ(DecodeSettingsRecord(saved), SettingsReadResult::Ok);
    // Encoding the decoded state again gives the same bytes, so every field survived the round
    // trip.
    EXPECT_EQ(EncodeSettingsRecord(), saved);
    EXPECT_EQ(G.contact.city.trimmed(), QStringLiteral("K\u00f6ln \u20ac"));
    EXPECT_EQ(G.paths.mainDbPath.trimmed(), QStringLiteral("/x/y.mdb"));
}

TEST_F(SettingsFileTest, LongPathKeepsItsFirst200Characters)
{
    G.paths.mainDbPath = QString(250, QLatin1Char('a'));
    const QByteArray b = EncodeSettingsRecord();
    EXPECT_EQ(b.size(), SettingsRecordSize);
    EXPECT_EQ(b.mid(29, 200), QByteArray(200, 'a'));
    // The path is cut at 200 bytes, so the colours still start at 229; 0xC0 is the low byte of the
    // default colour 0xC0C0C0.
    EXPECT_EQ(b.at(229), char(0xC0));  // the colours still start where they belong
}

TEST_F(SettingsFileTest, APathOutsideWindows1252IsWrittenAsUtf8AndOldFilesReadAsBefore)
{
    // A program folder named in Greek, Cyrillic and CJK letters survives a
    // write and a read through the file.
    const QString path = QStringLiteral("/home/\u03b1\u03b2\u03b3/\u0434\u0430\u043d\u043d\u044b\u0435/\u6e2c\u5b9a/default.mdb");
    G.paths.mainDbPath = path;
    G.contact.city = QStringLiteral("K\u00f6ln");  // fits Windows-1252: stays one byte
    SaveDefaultsAnswering(home);
    const QByteArray b = readFile(home.file(SettingsFileName));
    ASSERT_EQ(b.size(), SettingsRecordSize);
    // The path has letters outside Windows-1252, so it is written as UTF-8, padded to 200 bytes.
    EXPECT_EQ(b.mid(29, 200), path.toUtf8().leftJustified(200, ' '));
    // The city field starts at 815; Köln fits Windows-1252, so ö is the single byte 0xF6.
    EXPECT_EQ(b.mid(815, 80), QByteArray("K\xf6ln").leftJustified(80, ' '));

    InitSharedState();
    home.dialogs().clear();
    LoadDefaultSettings();
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
    EXPECT_EQ(G.paths.mainDbPath.trimmed(), path);
    EXPECT_EQ(G.contact.city.trimmed(), QStringLiteral("K\u00f6ln"));

    // Field by field, byte for byte.
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // Bytes that form valid UTF-8 decode as UTF-8, and any others decode as Windows-1252. Encoding
    // goes the other way for each case.
    const Case cases[] = {
        {QByteArray("/data/Mess\xe4ung.mdb"), QStringLiteral("/data/Mess\u00e4ung.mdb")},  // an existing file
        {QByteArray("\x80 \x9f\xff"), QStringLiteral("\u20ac \u0178\u00ff")},
        {QByteArray("/\xce\xb1.mdb"), QStringLiteral("/\u03b1.mdb")},
        {QByteArray("plain"), QStringLiteral("plain")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeSettingsText(c.bytes.leftJustified(200, ' ')).trimmed(), c.text) << c.bytes.toStdString();
        EXPECT_EQ(EncodeSettingsText(c.text, 200), c.bytes.leftJustified(200, ' ')) << c.bytes.toStdString();
    }
    // Windows-1252 text whose bytes would read as UTF-8 is written as UTF-8.
    const QString mojibake = QStringLiteral("\u00c3\u00a9");
    EXPECT_EQ(DecodeSettingsText(EncodeSettingsText(mojibake, 80)).trimmed(), mojibake);
    // A long UTF-8 path is cut at a whole character, never inside one.
    const QByteArray cut = EncodeSettingsText(QString(150, QChar(0x03b1)), 200);
    EXPECT_EQ(cut, QString(100, QChar(0x03b1)).toUtf8());
    EXPECT_EQ(EncodeSettingsText(QStringLiteral("a") + QString(150, QChar(0x03b1)), 200),
              (QStringLiteral("a") + QString(99, QChar(0x03b1))).toUtf8() + ' ');
}

TEST_F(SettingsFileTest, ValuesOutsideTheirRangeTakeTheirDefaults)
{
    InitSharedState();
    G.layout = WindowLayout{1, 300, 400, 6000, 5000, 1000, 2000, 2};
    G.modeState.mode = 2;
    G.link.comPort = 4;
    G.link.baudRate = 38400;
    const QByteArray good = EncodeSettingsRecord();
    // Each helper copies the good record and overwrites one field, so every case differs from it
    // in that field alone.
    auto with16 = [&](int offset, int16_t v) {
        QByteArray b = good;
        qToLittleEndian(v, b.data() + offset);
        return b;
    };
    auto with32 = [&](int offset, int32_t v) {
        QByteArray b = good;
        qToLittleEndian(v, b.data() + offset);
        return b;
    };
    QByteArray badMode = good;
    badMode[22] = char(68);
    struct Case {
        const char* what;
        QByteArray bytes;
        std::function<bool()> holds;
    };
    // Only the bad field is replaced: the port with 2, the baud rate with 19200 (4800 is kept),
    // the mode and window states with 0, and a zero width with 7200. A window placed off the
    // screen moves to 0,0 and keeps its width, while one partly off the left edge stays.
    const Case cases[] = {
        {"port 17476", with16(23, 17476), [] { return G.link.comPort == 2; }},
        {"port 0", with16(23, 0), [] { return G.link.comPort == 2; }},
        {"baud 1145324612", with32(25, 1145324612), [] { return G.link.baudRate == 19200; }},
        {"baud 4800", with32(25, 4800), [] { return G.link.baudRate == 4800; }},
        {"mode 68", badMode, [] { return G.modeState.mode == 0; }},
        {"window state 3", with16(6, 3), [] { return G.layout.grafikWindowState == 0; }},
        {"level meter state -1", with16(20, -1), [] { return G.layout.levelmeterWindowState == 0; }},
        {"window far right", with16(8, 32000),
         [] { return G.layout.grafikLeft == 0 && G.layout.grafikTop == 0 && G.layout.grafikWidth == 6000; }},
        {"window above the screen", with16(10, -2000), [] { return G.layout.grafikLeft == 0 && G.layout.grafikTop == 0; }},
        {"width 0", with16(12, 0), [] { return G.layout.grafikWidth == 7200; }},
        {"level meter far down", with16(18, 30000),
         [] { return G.layout.levelmeterLeft == 7300 && G.layout.levelmeterTop == 0; }},
        {"window partly off the left edge", with16(8, -3000), [] { return G.layout.grafikLeft == -3000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitSharedState();
        writeFile(home.file(SettingsFileName), c.bytes);
        home.dialogs().clear();
        LoadDefaultSettings();
        EXPECT_TRUE(home.dialogs().messages().isEmpty());
        EXPECT_TRUE(c.holds());
        // The other fields are read as they stand.
        if (QByteArray(c.what).startsWith("port") || QByteArray(c.what).startsWith("baud"))
            EXPECT_EQ(G.modeState.mode, 2);
        else
            EXPECT_EQ(G.link.comPort, 4);
    }
    // What is saved back is the default, not the bad value.
    writeFile(home.file(SettingsFileName), with16(23, 17476));
    InitSharedState();
    LoadDefaultSettings();
    EXPECT_EQ(i16At(EncodeSettingsRecord(), 23), 2);
}

TEST_F(SettingsFileTest, MissingForeignShortOrRandomFileGivesOneMessageAndFixedDefaults)
{
    // The good record is built at once from its own state, with port 4 and mode 1 that the
    // defaults below must replace.
    const QByteArray good = [] {
        InitSharedState();
        G.link.comPort = 4;
        G.modeState.mode = 1;
        return EncodeSettingsRecord();
    }();
    // The record-sized noise comes from a fixed formula, so every run reads the same bytes.
    QByteArray random(SettingsRecordSize, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 37 + 11) & 0xFF);
    struct Case {
        const char* name;
        std::optional<QByteArray> content;
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", QByteArray()},
        {"foreign tag", QByteArray("def03") + good.mid(5)},
        {"tag differs in case", QByteArray("DEF04") + good.mid(5)},
        {"short", good.left(300)},
        {"random bytes", random},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(home.file(SettingsFileName));
        if (c.content)
            writeFile(home.file(SettingsFileName), *c.content);
        InitSharedState();
        // Set to 2 before loading, so the check below can tell whether the load reset this field.
        G.layout.levelmeterWindowState = 2;
        home.dialogs().clear();
        LoadDefaultSettings();
        // Every kind of unusable file gives exactly this one message.
        EXPECT_EQ(home.dialogs().messages(),
                  QStringList{QStringLiteral("Load default settings|Generate new default settings")});
        EXPECT_EQ(G.link.comPort, 2);
        EXPECT_EQ(G.link.baudRate, 19200);
        EXPECT_EQ(G.layout.grafikWidth, 7200);
        EXPECT_EQ(G.layout.grafikHeight, 7200);
        EXPECT_EQ(G.layout.levelmeterLeft, 7300);
        // The one layout field that is not reset; a short file keeps what it held.
        EXPECT_EQ(G.layout.levelmeterWindowState, QByteArray(c.name) == "short" ? 0 : 2);
        EXPECT_EQ(G.paths.mainDbPath, home.file(QStringLiteral("default.mdb")));
        EXPECT_EQ(G.contact.vatId.trimmed(), QStringLiteral("Not applicable"));
        // An unusable file is never replaced or truncated by reading it.
        if (c.content) {
            EXPECT_EQ(readFile(home.file(SettingsFileName)), *c.content);
        }
    }
}

TEST_F(SettingsFileTest, SaveAsksAndWritesOnlyOnYes)
{
    // An existing file holding "old" shows whether a save wrote over it.
    writeFile(home.file(SettingsFileName), QByteArray("old"));
    home.dialogs().messageAnswers = {MsgResult::No};
    SaveDefaultSettings();
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Exit Program|Save default settings?")});
    EXPECT_EQ(readFile(home.file(SettingsFileName)), QByteArray("old"));

    home.dialogs().messageAnswers = {MsgResult::Yes};
    G.link.comPort = 3;
    SaveDefaultSettings();
    const QByteArray b = readFile(home.file(SettingsFileName));
    ASSERT_EQ(b.size(), SettingsRecordSize);
    EXPECT_EQ(i16At(b, 23), 3);
}

TEST_F(SettingsFileTest, FailedWriteIsReported)
{
    // A program folder below a plain file cannot take the settings file, even for root.
    writeFile(home.file(QStringLiteral("plain")), QByteArray("x"));
    // The home variable is pointed below a plain file, where no folder can be made, and is
    // restored right after the save.
    qputenv("RK720N_HOME", home.file(QStringLiteral("plain/sub")).toLocal8Bit());
    home.dialogs().messageAnswers = {MsgResult::Yes};
    SaveDefaultSettings();
    qputenv("RK720N_HOME", home.path().toLocal8Bit());
    const QStringList shown = home.dialogs().messages();
    // The first message is the save question and the second the failure.
    ASSERT_EQ(shown.size(), 2);
    // The file and the reason.
    const QChar CR(13);
    const QString head = QStringLiteral("Exit Program|The default settings could not be saved:") + CR + CR +
                         home.file(QStringLiteral("plain/sub/")) + SettingsFileName + CR + CR;
    EXPECT_TRUE(shown[1].startsWith(head)) << shown[1].toStdString();
    // The failure names the file and then gives a reason of more than three characters after the
    // blank lines.
    EXPECT_GT(shown[1].size(), head.size() + 3) << shown[1].toStdString();
}

}  // namespace
