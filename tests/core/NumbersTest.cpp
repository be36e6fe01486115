/*
 * Tests the number helpers: base-10 logarithms and decibel conversions with a floor at 1e-10,
 * conversion of a float to a double that keeps its decimal look, and reading a stored field value
 * into an optional number or float. Logarithms of whole decades must come out exact, not merely
 * close.
 */
#include "core/Numbers.h"
#include "core/StoredNumber.h"

#include <cmath>
#include <limits>
#include <optional>
#include <gtest/gtest.h>

TEST(Logarithms, FloorAtOneE10)
{
    // The argument is taken by value: the caller's variable keeps its value.
    double zero = 0;
    // Zero, negative values, NaN and anything below 1e-10 all give -10. AmplitudeToDb of -5 gives
    // 20 × -10 = -200.
    EXPECT_DOUBLE_EQ(Log10(zero), -10.0);
    EXPECT_EQ(zero, 0.0);
    double neg = -5;
    EXPECT_DOUBLE_EQ(AmplitudeToDb(neg), -200.0);
    EXPECT_EQ(neg, -5.0);
    EXPECT_DOUBLE_EQ(Log10(std::nan("")), -10.0);
    EXPECT_DOUBLE_EQ(Log10(0.5e-10), -10.0);
    // Whole decades come out exactly, as the chart's grid needs them.
    EXPECT_EQ(Log10(1000), 3.0);
    EXPECT_EQ(Log10(1e6), 6.0);
    double x = 100;
    EXPECT_DOUBLE_EQ(Log10(x), 2.0);
    double db = 20;
    // 20 dB gives an amplitude of 10^(20/20) = 10; Pow10(3) gives 1000.
    EXPECT_DOUBLE_EQ(DbToAmplitude(db), 10.0);
    double p = 3;
    EXPECT_DOUBLE_EQ(Pow10(p), 1000.0);
}

TEST(Singles, KeepTheirDecimalLook)
{
    // Seven significant digits, as the user typed them: 0.15f is 0.15.
    EXPECT_EQ(SingleValue(0.15f), 0.15);
    EXPECT_EQ(SingleValue(433.92f), 433.92);
    EXPECT_EQ(SingleValue(-30.0f), -30.0);
    // double(0.15f) is 0.15000000596…, not 0.15. SingleValue's rounding to seven significant
    // digits is what makes the first check hold.
    EXPECT_NE(double(0.15f), 0.15);
}

TEST(StoredFields, HoldANumberOnlyWhenFinite)
{
    // StoredNumber gives nullopt for empty, Null, non-numeric text, NaN and the infinities, and
    // reads numeric text. StoredSingle also gives nullopt beyond the float range, about 3.4e38, so
    // 1e300 and -1e39 are numbers but not singles.
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        QVariant stored;
        std::optional<double> number;
        std::optional<float> single;
    } cases[] = {
        {QVariant(), std::nullopt, std::nullopt},
        {QVariant(QMetaType::fromType<double>()), std::nullopt, std::nullopt},  // Null
        {QVariant(QString()), std::nullopt, std::nullopt},
        {QVariant(QStringLiteral("abc")), std::nullopt, std::nullopt},
        {QVariant(std::nan("")), std::nullopt, std::nullopt},
        {QVariant(inf), std::nullopt, std::nullopt},
        {QVariant(-inf), std::nullopt, std::nullopt},
        {QVariant(QStringLiteral("nan")), std::nullopt, std::nullopt},
        {QVariant(QStringLiteral("inf")), std::nullopt, std::nullopt},
        {QVariant(1e300), 1e300, std::nullopt},  // a number, but beyond a single
        {QVariant(-1e39), -1e39, std::nullopt},
        {QVariant(0), 0.0, 0.0f},
        {QVariant(-30.5), -30.5, -30.5f},
        {QVariant(QStringLiteral("433.92")), 433.92, 433.92f},
        {QVariant(qlonglong(120)), 120.0, 120.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        EXPECT_EQ(StoredNumber(c.stored), c.number);
        EXPECT_EQ(StoredSingle(c.stored), c.single);
    }
}
