/*
 * Checks and writes the number texts of the analyzer's protocol. findCommand looks a two-letter
 * code up in kCommands, and that entry's ArgForm then drives matchesForm. In strict mode
 * matchesForm checks the exact shape through isDigits, isFixed and isPlain; otherwise any number
 * that readNumber reads completely is accepted. readNumber and the two formatters use
 * std::from_chars and std::to_chars, so the process locale never changes a decimal separator.
 * formatFixed and formatPlain produce the same shapes that the strict checks accept.
 */
#include "protocol.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace rk720sim::proto {

namespace {

// clang-format off
const std::array<CommandSpec, 23> kCommands = {{
    // code  query  argument          bare=setting  allowed values                      TG only
    {"cf",  true,  ArgForm::Fixed3,  false, {},                                          false},
    {"sp",  true,  ArgForm::Int,     false, {},                                          false},
    {"rl",  true,  ArgForm::Signed1, false, {},                                          false},
    {"at",  true,  ArgForm::Plain,   false, {},                                          false},
    {"bw",  true,  ArgForm::Int,     false, {1000, 120, 9},                              false},
    {"vf",  true,  ArgForm::Int,     false, {0, 1},                                      false},
    {"vm",  true,  ArgForm::Int,     false, {0, 1, 2, 3, 4},                             false},
    {"tg",  true,  ArgForm::Int,     false, {0, 1},                                      true},
    {"tl",  true,  ArgForm::Signed1, false, {},                                          true},
    {"dm",  true,  ArgForm::Int,     false, {0, 1},                                      false},
    {"db",  true,  ArgForm::Int,     false, {10, 5},                                     false},
    {"uc",  true,  ArgForm::None,    false, {},                                          false},
    {"KV",  true,  ArgForm::None,    false, {},                                          false},
    {"VN",  true,  ArgForm::None,    false, {},                                          false},
    {"sa",  false, ArgForm::None,    true,  {},                                          false},
    {"sv",  false, ArgForm::Int,     false, {},                                          false},
    {"rc",  false, ArgForm::Int,     false, {},                                          false},
    {"es",  false, ArgForm::Int,     false, {0, 1},                                      false},
    {"ss",  false, ArgForm::Int,     false, {1},                                         false},
    {"bm",  false, ArgForm::Int,     false, {1},                                         false},
    {"tr",  false, ArgForm::Level1,  false, {},                                          false},
    {"kl",  false, ArgForm::Int,     false, {0, 1},                                      false},
    {"br",  false, ArgForm::Int,     false, {4800, 9600, 19200, 38400, 115200},          false},
}};
// clang-format on

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Integer text without a sign; leading zeros only up to `minDigits` digits.
bool isDigits(const std::string& s, std::size_t from, std::size_t to, std::size_t minDigits) {
    // Rejects an empty range, or one with fewer than minDigits digits. The to <= from test also
    // catches minDigits 0 with an empty range.
    if (to - from < minDigits || to <= from) return false;
    for (std::size_t i = from; i < to; ++i)
        if (!isDigit(s[i])) return false;
    // A leading zero is allowed only when the text has exactly minDigits digits. With minDigits 4,
    // "0500" passes and "00500" fails; with minDigits 1, "0" passes and "05" fails.
    if (to - from > minDigits && s[from] == '0') return false;
    return true;
}

enum class Sign { None, OptionalMinus, Required };

// Accepts an optional or required sign, then an integer part checked by isDigits with minInt, a
// dot, and exactly `decimals` digits. For example "+05.0" passes for Signed1, while "-5.0" fails
// because it has one integer digit where two are needed.
bool isFixed(const std::string& s, Sign sign, std::size_t minInt, std::size_t decimals) {
    std::size_t i = 0;
    if (sign == Sign::Required) {
        if (s.empty() || (s[0] != '+' && s[0] != '-')) return false;
        i = 1;
    } else if (sign == Sign::OptionalMinus && !s.empty() && s[0] == '-') {
        i = 1;
    }
    // The dot is searched for after the sign, and a text with no dot fails. So Fixed3 needs
    // "0500.000", not "0500".
    const auto dot = s.find('.', i);
    if (dot == std::string::npos) return false;
    if (!isDigits(s, i, dot, minInt)) return false;
    if (s.size() - dot - 1 != decimals) return false;
    for (std::size_t k = dot + 1; k < s.size(); ++k)
        if (!isDigit(s[k])) return false;
    return true;
}

// Accepts an integer or a decimal with no trailing zero: "10" and "2.5" pass, while "2.50", "2."
// and "02.5" fail.
bool isPlain(const std::string& s) {
    const auto dot = s.find('.');
    if (dot == std::string::npos) return isDigits(s, 0, s.size(), 1);
    if (!isDigits(s, 0, dot, 1)) return false;
    if (dot + 1 >= s.size() || s.back() == '0') return false;
    for (std::size_t k = dot + 1; k < s.size(); ++k)
        if (!isDigit(s[k])) return false;
    return true;
}

}  // namespace

// Linear, case-sensitive search over the table. An unknown code, including "kv" for "KV", gives
// nullptr.
const CommandSpec* findCommand(const std::string& code) {
    for (const auto& c : kCommands)
        if (code == c.code) return &c;
    return nullptr;
}

// A leading '+' is skipped before the parse, because std::from_chars does not take it while it
// does take '-'. The fixed format refuses exponents, and the whole text must be used, so "5x", ""
// and "+" all give nullopt.
std::optional<double> readNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::fixed);
    if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
    return v;
}

// ArgForm::None accepts only empty text. With strict off, "5" passes for Fixed3, while strict
// needs "0005.000".
bool matchesForm(const std::string& text, ArgForm form, bool strict) {
    if (form == ArgForm::None) return text.empty();
    if (!strict) return readNumber(text).has_value();
    switch (form) {
    case ArgForm::Int: return isDigits(text, 0, text.size(), 1);
    case ArgForm::Plain: return isPlain(text);
    case ArgForm::Fixed3: return isFixed(text, Sign::None, 4, 3);
    case ArgForm::Signed1: return isFixed(text, Sign::Required, 2, 1);
    case ArgForm::Level1: return isFixed(text, Sign::OptionalMinus, 2, 1);
    case ArgForm::None: break;
    }
    return false;
}

// Formats the magnitude with exactly `decimals` places, pads the integer part with zeros up to
// minIntDigits, then adds the sign. For example, formatFixed(-3, 2, 1, true) gives "3.0", then
// "03.0", then "-03.0". formatFixed(-0.04, 2, 1, false) gives "00.0" with no minus sign. If
// to_chars fails, the digit text starts empty.
std::string formatFixed(double value, int minIntDigits, int decimals, bool plusSign) {
    char buf[64];
    const double mag = std::fabs(value);
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed, decimals);
    std::string digits(buf, ec == std::errc() ? ptr : buf);
    const auto dot = digits.find('.');
    const std::size_t intLen = dot == std::string::npos ? digits.size() : dot;
    if (intLen < static_cast<std::size_t>(minIntDigits))
        digits.insert(0, static_cast<std::size_t>(minIntDigits) - intLen, '0');
    // A value that rounds to zero carries no minus sign.
    bool allZero = true;
    for (char c : digits)
        if (c != '0' && c != '.') allZero = false;
    if (value < 0 && !allZero) return "-" + digits;
    return plusSign ? "+" + digits : digits;
}

// A whole value below 1e9 in magnitude is printed as an integer, so 10.0 becomes "10". Any other
// value gets six decimals with trailing zeros and a bare dot cut off, so 2.5 goes "2.500000" to
// "2.5", the form isPlain accepts.
std::string formatPlain(double value) {
    if (value == std::floor(value) && std::fabs(value) < 1e9)
        return std::to_string(static_cast<long long>(value));
    std::string s = formatFixed(value, 1, 6, false);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Built once on first call; the same vector is returned every time.
const std::vector<int>& supportedBaudRates() {
    static const std::vector<int> rates = {4800, 9600, 19200, 38400, 115200};
    return rates;
}

}  // namespace rk720sim::proto
