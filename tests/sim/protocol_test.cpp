// The simulator's own number forms, checked as tables of texts.
#include "protocol.h"
#include "rk720sim/simulator.h"

#include <gtest/gtest.h>

using namespace rk720sim;
using proto::ArgForm;

TEST(SimProtocol, ArgumentForms) {
    struct Row {
        const char* text;
        ArgForm form;
        bool ok;
    };
    // Fixed3 needs at least four integer digits, zero-padded only up to four, and three decimals
    // with no sign. Signed1 needs a sign and exactly two integer digits. Level1 takes a minus sign
    // but not a plus. Int rejects leading zeros except "0". Plain drops a ".0" tail. None accepts
    // only empty text.
    const Row rows[] = {
        {"0500.000", ArgForm::Fixed3, true},  {"1050.000", ArgForm::Fixed3, true},
        {"12345.000", ArgForm::Fixed3, true}, {"01234.000", ArgForm::Fixed3, false},
        {"500.000", ArgForm::Fixed3, false},  {"0500.0", ArgForm::Fixed3, false},
        {"0500,000", ArgForm::Fixed3, false}, {"+0500.000", ArgForm::Fixed3, false},
        {"-30.0", ArgForm::Signed1, true},    {"+05.0", ArgForm::Signed1, true},
        {"+100.0", ArgForm::Signed1, true},   {"05.0", ArgForm::Signed1, false},
        {"-5.0", ArgForm::Signed1, false},    {"-005.0", ArgForm::Signed1, false},
        {"-30.0", ArgForm::Level1, true},     {"30.0", ArgForm::Level1, true},
        {"+30.0", ArgForm::Level1, false},    {"1000", ArgForm::Int, true},
        {"0", ArgForm::Int, true},            {"01", ArgForm::Int, false},
        {"1.0", ArgForm::Int, false},         {"", ArgForm::Int, false},
        {"10", ArgForm::Plain, true},         {"2.5", ArgForm::Plain, true},
        {"10.0", ArgForm::Plain, false},      {"2.", ArgForm::Plain, false},
        {"", ArgForm::None, true},            {"1", ArgForm::None, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(proto::matchesForm(r.text, r.form, true), r.ok) << r.text;
    // With the last argument false, "500" passes Fixed3 though the table rejects it under true,
    // while "5x" still fails.
    EXPECT_TRUE(proto::matchesForm("500", ArgForm::Fixed3, false));
    EXPECT_FALSE(proto::matchesForm("5x", ArgForm::Fixed3, false));
}

TEST(SimProtocol, NumberTexts) {
    EXPECT_EQ(proto::formatFixed(500.0, 4, 3, false), "0500.000");
    EXPECT_EQ(proto::formatFixed(0.15, 4, 3, false), "0000.150");
    EXPECT_EQ(proto::formatFixed(-30.0, 2, 1, false), "-30.0");
    EXPECT_EQ(proto::formatFixed(5.0, 2, 1, true), "+05.0");
    // -0.01 rounds to zero and is written unsigned, "00.0".
    EXPECT_EQ(proto::formatFixed(-0.01, 2, 1, false), "00.0");
    EXPECT_EQ(proto::formatPlain(10.0), "10");
    EXPECT_EQ(proto::formatPlain(2.5), "2.5");
    EXPECT_EQ(proto::readNumber("+05.0"), 5.0);
    EXPECT_FALSE(proto::readNumber("05.0x").has_value());
}

TEST(SimProtocol, RawScale) {
    // Reference line at reflevel + attenuator; 25 counts per division.
    EXPECT_EQ(rawFromLevel(-20.0, -30.0, 10.0, 10), 227);
    // The reference line is at -30 + 10 = -20 dB, which gives 227. At -30.8 the level is 1.08
    // divisions below it, and 1.08 × 25 = 27 counts, so 227 - 27 = 200.
    EXPECT_EQ(rawFromLevel(-30.8, -30.0, 10.0, 10), 200);
    // At 5 dB per division, 5.4 dB is again 1.08 divisions, so the result is also 200.
    EXPECT_EQ(rawFromLevel(-25.4, -30.0, 10.0, 5), 200);
    // Results clamp to the 0..255 range.
    EXPECT_EQ(rawFromLevel(-200.0, -30.0, 10.0, 10), 0);
    EXPECT_EQ(rawFromLevel(20.0, -30.0, 10.0, 10), 255);
    // levelFromRaw inverts the scale exactly for the 200-count case above.
    EXPECT_DOUBLE_EQ(levelFromRaw(200, -30.0, 10.0, 10), -30.8);
}

TEST(SimProtocol, TrailerCarriesTheCentreAtCharacters18To25) {
    State s;
    std::string t = makeTrailer(s);
    ASSERT_EQ(t.size(), kTrailerBytes);
    // The trailer pads the centre with a space to eight characters, unlike formatFixed's zero
    // padding.
    EXPECT_EQ(t.substr(17, 8), " 500.000");
    // A zero span and a 100 dB attenuator leave the centre field as a plain eight-character value.
    s.centerMHz = 3050.0;
    s.spanMHz = 0;
    s.attenuatorDb = 100;
    t = makeTrailer(s);
    ASSERT_EQ(t.size(), kTrailerBytes);
    EXPECT_EQ(t.substr(17, 8), "3050.000");
}
