// The one key filter of the number boxes: what counts as typed text, and
// what a box then holds.
#include "core/KeyFilter.h"
#include "core/Startup.h"
#include "core/State.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// TypedCharacter gives the character a key press types, or nullopt. Shift, the keypad and Ctrl+Alt
// (AltGr) still type. Tab, Enter, Backspace, Delete and keys without text do not. Ctrl, Alt or
// Meta with a letter or digit is a shortcut, whatever its text.
TEST(KeyFilter, OnlyPrintableCharactersWithoutAShortcutModifierAreTyped)
{
    const struct {
        const char* caption;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        std::optional<QChar> typed;
    } keys[] = {
        {"digit", Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), QLatin1Char('5')},
        {"letter", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), QLatin1Char('a')},
        {"shifted", Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), QLatin1Char('A')},
        {"keypad", Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7"), QLatin1Char('7')},
        {"AltGr as Ctrl+Alt", Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"), QLatin1Char('@')},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), std::nullopt},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, QStringLiteral("\t"), std::nullopt},
        {"Enter", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), std::nullopt},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), std::nullopt},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)), std::nullopt},
        {"Left", Qt::Key_Left, Qt::NoModifier, QString(), std::nullopt},
        {"Ctrl+A as a control character", Qt::Key_A, Qt::ControlModifier, QString(QChar(1)), std::nullopt},
        {"Ctrl+A with its letter", Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"), std::nullopt},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"), std::nullopt},
        {"Alt+digit", Qt::Key_1, Qt::AltModifier, QStringLiteral("1"), std::nullopt},
        {"Meta+letter", Qt::Key_V, Qt::MetaModifier, QStringLiteral("v"), std::nullopt},
    };
    for (const auto& k : keys) {
        // The event's text carries the character; the key and modifiers decide whether it is a
        // shortcut.
        const QKeyEvent e(QEvent::KeyPress, k.key, k.mods, k.text);
        EXPECT_EQ(TypedCharacter(e), k.typed) << k.caption;
    }
}

// The one rule every box reads its text by, with "S" for the program's
// separator and "O" for the other of "." and ",", under both separators.
TEST(KeyFilter, TheNumberInABoxIsOneNumberWithTheProgramsSeparator)
{
    // The state is reset first; the loop below then sets the separator itself.
    InitSharedState();
    // A value of nullopt means BoxNumber refuses the text. Whitespace around the number and a
    // leading "-" are taken. A "+", exponents, hex, "inf", grouping and non-ASCII digits are not.
    // At least one digit is needed on one side of the separator.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12S5", 12.5},   {" -12S5 \n", -12.5}, {"S5", 0.5},        {"-S5", -0.5},   {"5S", 5.0},
        {"-0", 0.0},      {"007", 7.0},          {"", {}},           {"   ", {}},      {"-", {}},
        {"S", {}},        {"-S", {}},            {"12O5", {}},       {"1O000", {}},   {"2O500S5", {}},
        {"1S2S3", {}},    {"+5", {}},            {"--5", {}},        {"5-", {}},      {"1 000", {}},
        {"1e3", {}},      {"0x10", {}},          {"inf", {}},        {"\u0661\u0662", {}},  // Arabic-Indic digits
    };
    // Every case runs once per separator. For example, "12O5" becomes "12,5" under '.' and "12.5"
    // under ',', and both are refused.
    for (char sep : {'.', ','}) {
        G.ui.decimalSeparator = uint8_t(sep);
        for (const auto& c : cases) {
            QString text = QString::fromUtf8(c.text);
            text.replace(QLatin1Char('O'), sep == '.' ? QLatin1Char(',') : QLatin1Char('.'));
            text.replace(QLatin1Char('S'), QLatin1Char(sep));
            EXPECT_EQ(BoxNumber(text), c.value) << text.toStdString();
        }
    }
    // More digits than a double holds is no number either.
    EXPECT_FALSE(BoxNumber(QString(400, QLatin1Char('9'))));
    EXPECT_EQ(BoxNumber(QString(300, QLatin1Char('9'))).has_value(), true);
    // Start-up's rule: "," for a locale that writes one, "." for every other.
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)), QLatin1Char(','));
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::French, QLocale::France)), QLatin1Char(','));
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), QLatin1Char('.'));
    EXPECT_EQ(DecimalSeparatorOf(QLocale::c()), QLatin1Char('.'));
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::Arabic, QLocale::Egypt)), QLatin1Char('.'));
}

// Typed into a real box: characters go through the filter, moving and
// editing keys work as in any box.
TEST(KeyFilter, ABoxTakesNumbersAndKeepsItsEditingKeys)
{
    InitSharedState();
    G.ui.decimalSeparator = ',';
    QLineEdit box(QStringLiteral("150,000"));
    // send captures kind by reference, so the change to Unsigned further down applies to every
    // later send.
    NumberKind kind = NumberKind::Level;
    auto send = [&](int key, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        // A key the filter takes or swallows returns true; any other key reaches the box as usual,
        // which is how the editing keys keep working.
        if (!FilterNumericKeyPress(&box, e, kind))
            QApplication::sendEvent(&box, &e);
    };
    send(Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    // Ctrl+A passes through the filter to the box, and the whole text is selected.
    EXPECT_EQ(box.selectedText(), QStringLiteral("150,000")) << "Ctrl+A selects all";
    // Qt's key codes for letters are their upper-case codes, while the event's text keeps the
    // character as typed.
    for (QChar c : QStringLiteral("2x29.5e"))
        send(c.toUpper().unicode(), Qt::NoModifier, QString(c));
    // "2" replaces the selection and "x" and "e" are dropped. The typed "." enters as the
    // program's ",", giving "229,5".
    EXPECT_EQ(box.text(), QStringLiteral("229,5"));
    send(Qt::Key_Home, Qt::NoModifier, QString());
    // Home then Delete removes the leading "2", and "-" goes in front of "29,5".
    send(Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
    send(Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
    EXPECT_EQ(box.text(), QStringLiteral("-29,5"));
    send(Qt::Key_End, Qt::NoModifier, QString());
    send(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(box.text(), QStringLiteral("-29,"));
    // Ctrl+Z reaches the box and undoes the Backspace.
    send(Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
    EXPECT_EQ(box.text(), QStringLiteral("-29,5")) << "Ctrl+Z undoes";

    // A box without negative values refuses "-", typed or pasted.
    box.clear();
    kind = NumberKind::Unsigned;
    // From this call on, pastes into the box are checked against Unsigned.
    FilterNumericPaste(&box, NumberKind::Unsigned);
    send(Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
    EXPECT_TRUE(box.text().isEmpty());
    QApplication::clipboard()->setText(QStringLiteral("-1.5"));
    send(Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
    // A paste is checked as a whole: "-1.5" is refused outright rather than entering as "1.5".
    EXPECT_TRUE(box.text().isEmpty()) << "a paste is refused as a whole";
    QApplication::clipboard()->setText(QStringLiteral("1.5"));
    send(Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
    // Unlike a typed ".", a pasted "." is not turned into the program's ",", so "1.5" is refused.
    EXPECT_TRUE(box.text().isEmpty()) << "a pasted \".\" is not the program's separator";
    QApplication::clipboard()->setText(QStringLiteral("1,5"));
    send(Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
    EXPECT_EQ(box.text(), QStringLiteral("1,5"));
}

}  // namespace
