// Number texts on the wire and reply values: tables of bytes, no port.
#include "core/Numbers.h"
#include "link/Protocol.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace proto;

TEST(WireNumbers, PatternsAndPlainTexts)
{
    struct Case {
        double value;
        int intDigits, decimals;
        const char* text;
    } cases[] = {
        {-30.0, 2, 1, "-30.0"}, {5.0, 2, 1, "05.0"},     {0.0, 2, 1, "00.0"},
        {-5.25, 2, 1, "-05.3"}, {-5.5, 2, 1, "-05.5"},   {1.0, 2, 1, "01.0"},
        {500.0, 4, 3, "0500.000"}, {1050.0, 4, 3, "1050.000"}, {0.15, 4, 3, "0000.150"},
        {433.92, 4, 3, "0433.920"}, {3050.0, 4, 3, "3050.000"},
        // A negative value keeps its minus when its digits round to zero.
        {-0.04, 2, 1, "-00.0"},  {-0.05, 2, 1, "-00.1"},  {-0.0, 2, 1, "00.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPattern(c.value, c.intDigits, c.decimals), QLatin1String(c.text)) << c.value;

    EXPECT_EQ(FormatPlain(1000), "1000");
    EXPECT_EQ(FormatPlain(10.0), "10");
    EXPECT_EQ(FormatPlain(2.5), "2.5");
    EXPECT_EQ(FormatPlain(0), "0");
    // A single keeps its decimal look: 0.15f is not written 0.150000006.
    EXPECT_EQ(FormatPattern(SingleValue(0.15f), 4, 3), "0000.150");
    EXPECT_EQ(FormatPlain(SingleValue(2.5f)), "2.5");
}

TEST(WireNumbers, UnaffectedByTheUserLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatPattern(500.0, 4, 3), "0500.000");
    EXPECT_EQ(FormatPattern(-5.5, 2, 1), "-05.5");
    EXPECT_EQ(FormatPlain(2.5), "2.5");
    EXPECT_DOUBLE_EQ(ReplyValue("cf0433.920"), 433.92);
    QLocale::setDefault(before);
}

TEST(ReplyValues, LeadingNumberFromTheThirdCharacter)
{
    struct Case {
        const char* reply;
        double value;
    } cases[] = {
        {"cf0500.000", 500.0}, {"rl-30.0", -30.0}, {"db10", 10}, {"db5", 5},
        {"vf1", 1},            {"sp0", 0},         {"at 20", 20}, {"xx", 0},
        {"", 0},               {"dbXX", 0},        {"cf12.5MHz", 12.5}, {"rl+05.0", 5},
        {"uc1\n", 1},          {"bw1e3", 1000},    {"cf1.2.3", 1.2},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ReplyValue(QString::fromLatin1(c.reply)), c.value) << c.reply;

}

// Whole fields take the value rounded half to even before the check; the
// centre's bound is the identified model's highest frequency (the highest of
// all models before one is known), the tracking switch its generator.
TEST(ReplyValues, FitsTheFieldAndTheModel)
{
    const ModelLimits unknown;
    const ModelLimits small{1050.0f, false};
    const ModelLimits big{3050.0f, false};
    struct Case {
        const char* query;
        double value;
        const ModelLimits& model;
        std::optional<double> fits;
    } cases[] = {
        {"#vm", 2.5, unknown, 2.0},          {"#vm", 3.5, unknown, 4.0},
        {"#db", 7.5, unknown, std::nullopt}, {"#db", 4.6, unknown, 5.0},
        {"#cf", 3050.0, unknown, 3050.0},    {"#cf", 3050.0, small, std::nullopt},
        {"#cf", 3050.0, big, 3050.0},        {"#tg", 1, small, std::nullopt},
        {"#tg", 1, unknown, 1.0},            {"#rl", -99.8, unknown, double(-99.8f)},
        {"#rl", 1e39, unknown, std::nullopt}, {"#at", 30.0, unknown, 30.0},
        {"#VN", 1e39, unknown, 1e39},  // text replies are not numbers of a field
    };
    for (const Case& c : cases)
        EXPECT_EQ(FittingValue(c.value, QLatin1String(c.query), c.model), c.fits) << c.query << " " << c.value;
}

// A reply is its code and a number, and nothing after the number: a byte
// there came from the line ("cf05\xb70.000" is 500 MHz hit by noise).
TEST(ReplyValues, AReplyNeedsItsCodeAndANumberAndNothingElse)
{
    struct Case {
        const char* query;
        const char* reply;
        std::optional<double> value;
    } cases[] = {
        {"#rl", "rl-30.0", -30.0}, {"#cf", "cf0500.000", 500.0}, {"#at", "at 20", 20.0},
        {"#db", "DB5", 5.0},       {"#rl", "rl1e39", 1e39},      {"#rl", "zz", std::nullopt},
        {"#cf", "cf12.5MHz", std::nullopt}, {"#cf", "cf05\xb7" "0.000", std::nullopt},
        {"#cf", "cf0500.000\xb7", std::nullopt}, {"#rl", "rl-30.0 ", std::nullopt},
        {"#uc", "uc1\n", std::nullopt}, {"#sp", "sp1e", std::nullopt}, {"#cf", "cf1.2.3", std::nullopt},
        {"#at", "xx", std::nullopt}, {"#rl", "rl", std::nullopt}, {"#rl", "rl-", std::nullopt},
        {"#rl", "at10", std::nullopt}, {"#rl", "-30.0", std::nullopt}, {"#rl", "", std::nullopt},
        {"#db", "dbXX", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyNumber(QString::fromLatin1(c.reply), QString::fromLatin1(c.query)), c.value)
            << c.query << " " << c.reply;
}

TEST(Models, ExactReplyLinesOnly)
{
    ASSERT_NE(FindModel("7321-4"), nullptr);
    EXPECT_FLOAT_EQ(FindModel("7340-3")->maxFrequency, 3050.0f);
    EXPECT_TRUE(FindModel("7323-4")->trackingGenerator);
    EXPECT_FALSE(FindModel("7321-4")->trackingGenerator);
    EXPECT_EQ(FindModel("7323-4 "), nullptr);
    EXPECT_EQ(FindModel("7340-3\n"), nullptr);
    EXPECT_EQ(FindModel("7321-4x"), nullptr);
}

TEST(SweepBlockFacts, ChecksumAndItsErrorText)
{
    EXPECT_EQ(Checksum24(3, 226, 17), 254481);
    EXPECT_EQ(ChecksumErrorText(254481, 254480),
              " Sample read checksum error KV: 254481 WIN: 254480");
    EXPECT_EQ(NumberWithSign(3), " 3");
    EXPECT_EQ(PortSettings(4800), "4800,N,8,1");
}
