#pragma once
#include "platform/UrlOpener.h"
// Support requests: the user's question with the contact details, printed as
// a page to be faxed or composed as an e-mail for the user's mail program.
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

struct UserContact;
class ReportTarget;

// Where support requests go.
struct SupportAddressee {
    QString faxName;       // first addressee line of the fax page
    QString faxCountry;    // second addressee line
    QString faxNumber;     // after "Fax: "
    QString mailName;      // display name of the mail recipient
    QString mailAddress;   // the mail recipient; also in the body after "EMail: "
    QString mailBodyName;  // company line near the top of the mail body
};
// The addressee in use (the program's defaults until changed).
SupportAddressee& Support();
// The reference the support staff file a request under: program and version.
QString SupportReference();

// A question shorter than this (blanks included) sends nothing.
constexpr int SupportQuestionMinimum = 5;

// One printed line of the fax page in the font in effect for it; column 0 is
// an empty line, column n starts the text n - 1 character widths from the left.
struct SupportPageLine {
    QString fontName;
    double size = 10;
    bool bold = false;
    int column = 0;
    QString text;
};
std::vector<SupportPageLine> SupportPageLines(const UserContact& contact, const SupportAddressee& to,
                                              const QString& reference, const QString& question);
// Prints the lines on one portrait page; false when no page could be opened.
bool RenderSupportPage(ReportTarget& target, const std::vector<SupportPageLine>& lines);

// The mail body, every line ending in CR LF.
QString SupportMailBody(const UserContact& contact, const SupportAddressee& to, const QString& reference,
                        const QString& question);
// The "mailto:" URL for the recipient, subject "Support RK720N" and the body.
// Every text is percent-encoded, so nothing in the body can add recipients
// or fields.
QUrl SupportMailUrl(const SupportAddressee& to, const QString& body);

enum class SupportResult {
    TooShort,      // nothing happened
    InvalidEmail,  // "e-mail not valid" was shown
    Failed,        // not printed or no mail program started; told unless the user cancelled
    Done,          // printed, or handed to the mail program
};
// "Print/Fax": the support page on the report printer.
SupportResult SendSupportFax(const QString& question);
// "Send as e-mail": the mail, composed for the user's mail program.
SupportResult SendSupportMail(const QString& question);
