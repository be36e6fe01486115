#include "TestHome.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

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
    EXPECT_EQ(path.trimmed().size(), 18);
    EXPECT_EQ(path.at(199), ' ');
    EXPECT_EQ(uint32_t(i32At(b, 229 + 4 * ColorTable::Grid)), 0x00123456u);
    EXPECT_EQ(uint32_t(i32At(b, 229 + 4 * (13 + ColorTable::CursorB))), 0x00ABCDEFu);
    EXPECT_EQ(uint32_t(i32At(b, 229)), 0xC0C0C0u);  // default ambient colour
    EXPECT_EQ(i16At(b, 333), -1);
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
    for (size_t i = 0; i < 26; ++i)
        G.colors.colors[i] = uint32_t(i * 0x010203);
    G.displayOptions.knownBandsVisible = -1;
    G.contact.city = QStringLiteral("K\u00f6ln \u20ac");
    const QByteArray saved = EncodeSettingsRecord();

    InitSharedState();
    ASSERT_EQ(DecodeSettingsRecord(saved), SettingsReadResult::Ok);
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
    EXPECT_EQ(b.at(229), char(0xC0));  // the colours still start where they belong
}

TEST_F(SettingsFileTest, MissingForeignShortOrRandomFileGivesOneMessageAndFixedDefaults)
{
    const QByteArray good = [] {
        InitSharedState();
        G.link.comPort = 4;
        G.modeState.mode = 1;
        return EncodeSettingsRecord();
    }();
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
        G.layout.levelmeterWindowState = 2;
        home.dialogs().clear();
        LoadDefaultSettings();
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
    qputenv("RK720N_HOME", home.file(QStringLiteral("plain/sub")).toLocal8Bit());
    home.dialogs().messageAnswers = {MsgResult::Yes};
    SaveDefaultSettings();
    qputenv("RK720N_HOME", home.path().toLocal8Bit());
    const QStringList shown = home.dialogs().messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Exit Program|The default settings could not be saved")));
}

}  // namespace
