/*
 * Builds support requests from the user's contact in G.contact, the addressee and the question.
 * The fax path turns them into page lines with SupportPageLines and prints those through a print
 * job with RenderSupportPage. The mail path builds the body with SupportMailBody, wraps it in a
 * mailto URL and hands that to the URL opener. Both paths refuse a question shorter than
 * SupportQuestionMinimum before doing anything else.
 */
#include "Support.h"

#include "PrintSettings.h"
#include "core/State.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "report/Report.h"
#include "report/ReportSurface.h"

#include <QDateTime>
#include <QSettings>

namespace {

// Caption of every message box shown by the mail path.
const QString Title = QStringLiteral("Registration");

QString T(const FixedText<80>& field)
{
    // Removes the padding of the fixed-width contact fields.
    return field.trimmed();
}

// The sender's lines, shared by the page and the mail.
QStringList ContactLines(const UserContact& c)
{
    // Nine lines in a fixed order; the fax page and the mail body print them identically.
    return {
        QStringLiteral("Company: ") + T(c.company),
        QStringLiteral("Name   : ") + T(c.firstName) + QLatin1Char(' ') + T(c.lastName),
        QStringLiteral("Street : ") + T(c.street) + QLatin1Char(' ') + T(c.streetNr),
        QStringLiteral("City   : ") + T(c.postalCode) + QLatin1Char(' ') + T(c.city),
        QStringLiteral("Country: ") + T(c.country),
        QStringLiteral("VAT    : ") + T(c.vatId),
        QStringLiteral("Phone  : ") + T(c.phone),
        QStringLiteral("Fax    : ") + T(c.fax),
        QStringLiteral("e-mail : ") + T(c.email),
    };
}

}  // namespace

SupportAddressee& Support()
{
    // The maker's addresses are settings of the installation ("support.ini"
    // beside the program, section [addressee]); the defaults only mark them unset.
    static SupportAddressee to = [] {
        QSettings ini(ProgramFile(QStringLiteral("support.ini")), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("addressee"));
        auto value = [&](const char* key, const char* fallback) {
            return ini.value(QLatin1String(key), QString::fromLatin1(fallback)).toString();
        };
        return SupportAddressee{
            value("faxName", "RK720N Support"),
            value("faxCountry", "Germany"),
            value("faxNumber", "+49 000 000000"),
            value("mailName", "RK720N Support"),
            value("mailAddress", "support@rk720n.invalid"),
            value("mailBodyName", "RK720N Support"),
        };
    }();
    return to;
}

QString SupportReference()
{
    return QStringLiteral("RK720N V3.0");
}

std::vector<SupportPageLine> SupportPageLines(const UserContact& contact, const SupportAddressee& to,
                                              const QString& reference, const QString& question)
{
    std::vector<SupportPageLine> lines;
    // A default-constructed line supplies size 10, not bold, for the three leading empty lines.
    SupportPageLine font;  // the printer's font of a new job
    font.fontName = QStringLiteral("arial");
    auto add = [&](int column, const QString& text) {
        SupportPageLine l = font;
        l.column = column;
        l.text = text;
        lines.push_back(l);
    };
    auto empty = [&](int n) {
        for (int i = 0; i < n; ++i)
            add(0, QString());
    };

    empty(3);
    // Sets name, size and bold together; the column and text given here are overwritten by each
    // add.
    font = {QStringLiteral("courier new"), 32, true, 0, {}};
    add(10, QStringLiteral("Supportform"));
    empty(2);
    font.size = 20;
    add(5, QStringLiteral("Fax this page to:"));
    add(5, to.faxName.trimmed());
    add(5, to.faxCountry.trimmed());
    add(5, QStringLiteral("Fax: ") + to.faxNumber.trimmed());
    empty(1);
    add(5, QStringLiteral("Ref#: ") + reference.trimmed());
    empty(2);
    font.fontName = QStringLiteral("courier");
    font.size = 12;
    add(5, QStringLiteral("From:"));
    // Bold is turned off after "From:", so the empty line and the contact lines print plain.
    font.bold = false;
    empty(1);
    for (const QString& l : ContactLines(contact))
        add(5, l);
    empty(2);
    font.bold = true;
    add(5, QStringLiteral("My question:"));
    empty(1);
    font.bold = false;
    // Carriage returns are not printed; a line feed starts the next line.
    QString q = WithoutTrailingBlanks(question);
    // For example "a\r\nb" becomes "a\nb" and prints as two lines "a" and "b"; trailing blanks are
    // cut first, so the padding of the notes adds no blank tail.
    q.remove(QChar(13));
    for (const QString& l : q.split(QChar(10)))
        add(5, l);
    empty(3);
    font.bold = true;
    // 34 underscores give the space for the signature.
    add(5, QStringLiteral("Date and Signature:") + QString(34, QLatin1Char('_')));
    return lines;
}

bool RenderSupportPage(ReportTarget& target, const std::vector<SupportPageLine>& lines)
{
    ReportSurface s(target);
    // The true argument asks for a portrait page; without a page nothing is printed and false is
    // returned.
    if (!s.beginPage(true))
        return false;
    // The printer's defaults of a new job: origin at the top left, black text.
    const QRectF page = target.pageRect();
    // The scale spans the page rectangle, so positions are in the target's own page units.
    s.setScale(0, 0, page.width(), page.height());
    s.foreColor = Qt::black;
    for (const SupportPageLine& l : lines) {
        s.fontName = l.fontName;
        s.fontSize = l.size;
        s.fontBold = l.bold;
        if (l.column > 0) {
            // For example, column 3 starts the text two average character widths from the left;
            // column 0 lines only advance to the next line.
            s.currentX = (l.column - 1) * s.averageCharWidth();
            s.print(l.text);
        }
        s.endLine();
    }
    // The document is ended before the surface is finished.
    s.endDoc();
    s.finish();
    return true;
}

QString SupportMailBody(const UserContact& contact, const SupportAddressee& to, const QString& reference,
                        const QString& question)
{
    // The question is appended as one entry without splitting, so its own CR LF breaks pass into
    // the body unchanged.
    QStringList lines{
        QStringLiteral("Supportform:"),
        QString(),
        to.mailBodyName.trimmed(),
        QStringLiteral("EMail: ") + to.mailAddress.trimmed(),
        QString(),
        QString(),
        QStringLiteral("Ref: ") + reference.trimmed(),
        QString(),
        QString(),
        QString(),
        QString(),
    };
    lines += ContactLines(contact);
    lines += {QString(), QString(), QStringLiteral("My question:"), QString(), question};
    const QString crlf = QStringLiteral("\r\n");
    // The final CR LF gives the last line a line ending too.
    return lines.join(crlf) + crlf;
}

QUrl SupportMailUrl(const SupportAddressee& to, const QString& body)
{
    // Only the address's own characters stay as they are; anything that
    // could start a query or a further recipient is encoded.
    const QByteArray address = QUrl::toPercentEncoding(to.mailAddress.trimmed(), "@");
    const QByteArray subject = QUrl::toPercentEncoding(QStringLiteral("Support RK720N"));
    const QByteArray text = QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded("mailto:" + address + "?subject=" + subject + "&body=" + text, QUrl::StrictMode);
}

SupportResult SendSupportFax(const QString& question)
{
    // The length counts blanks and line breaks, so "abcd" is too short while "ab cd" is not; no
    // message is shown for this.
    if (question.size() < SupportQuestionMinimum)
        return SupportResult::TooShort;
    const auto lines = SupportPageLines(G.contact, Support(), SupportReference(), question);
    // The time in the job name uses hyphens instead of colons.
    PrintJob job(PrintJobKind::Interactive, QStringLiteral("support page"),
                 QStringLiteral("Supportform ") +
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")),
                 PdfNaming::OwnName);
    // A page that was not printed keeps the window and its question open.
    if (!job.print([&](ReportTarget& target) { RenderSupportPage(target, lines); }))
        return SupportResult::Failed;
    // The measurement notes stay as they were: the page never uses them, and
    // emptying them would throw away what the user wrote for the report.
    return SupportResult::Done;
}

SupportResult SendSupportMail(const QString& question)
{
    if (question.size() < SupportQuestionMinimum)
        return SupportResult::TooShort;
    // The only check is that the trimmed address contains an "@".
    if (!G.contact.email.trimmed().contains(QLatin1Char('@'))) {
        dialogs().message(Title, QStringLiteral("e-mail not valid"), MsgButtons::Ok, MsgIcon::None);
        return SupportResult::InvalidEmail;
    }
    const QUrl url =
        SupportMailUrl(Support(), SupportMailBody(G.contact, Support(), SupportReference(), question));
    // An unset opener and an opener that returns false are both reported as no mail program
    // started.
    if (!UrlOpener() || !UrlOpener()(url)) {
        dialogs().message(Title, QStringLiteral("No e-mail program could be started."), MsgButtons::Ok,
                          MsgIcon::Warning);
        return SupportResult::Failed;
    }
    return SupportResult::Done;
}
