// The analyzer's own command table and the text forms of its numbers. Kept
// apart from the client on purpose: a typo here must not hide a typo there.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rk720sim::proto {

// How the argument of a setting command must look on the wire.
enum class ArgForm {
    None,     // the command takes no argument ("#sa")
    Int,      // plain integer: "1000", "0"
    Plain,    // plain number: "10", "2.5" (no trailing zeros)
    Fixed3,   // at least four integer digits, three decimals: "0500.000"
    Signed1,  // sign always, at least two integer digits, one decimal: "+05.0", "-30.0"
    Level1,   // optional minus, at least two integer digits, one decimal: "-30.0"
};

struct CommandSpec {
    const char* code;           // the two letters after "#"
    bool query;                 // the bare command is a query
    ArgForm arg;                // form of a setting's argument (None: no setting form with argument)
    bool settingWithoutArg;     // the bare command is a setting ("#sa")
    std::vector<int> allowed;   // allowed integer values; empty = any
    bool needsTrackingGenerator;
};

const CommandSpec* findCommand(const std::string& code);

// True when `text` has the exact form. With strict off, any number that
// reads completely is accepted.
bool matchesForm(const std::string& text, ArgForm form, bool strict);
// Reads a number known to match; "." is the decimal separator whatever the
// process locale says.
std::optional<double> readNumber(const std::string& text);

// Locale-independent number texts of the replies.
std::string formatFixed(double value, int minIntDigits, int decimals, bool plusSign);
std::string formatPlain(double value);

// Line rates the analyzer can be switched to with "#br".
const std::vector<int>& supportedBaudRates();

}  // namespace rk720sim::proto
