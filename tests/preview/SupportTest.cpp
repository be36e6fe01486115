// Support requests: the fax page and the e-mail.
#include "PreviewFixture.h"
#include "Recorder.h"
#include "preview/Support.h"
#include "report/Report.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QUrlQuery>

namespace {

// Tests the two ways a support question leaves the program: a mailto URL built from the contact
// data and the question, and a fax page built as positioned lines and printed to PDF. The fixture
// gives the contact fields stray blanks and URL-special characters. It also swaps the global URL
// opener for a lambda that records each URL and returns openerWorks, so a test can see what would
// be opened and can imitate a missing mail program. SetUp takes the previous opener before
// replacing it, and TearDown restores it before the base teardown, so the lambda capturing this
// never outlives the fixture.
class SupportRequest : public PreviewFixture {
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        // Stored fields keep their blanks; every line uses them trimmed.
        G.contact.company = QStringLiteral("A&B <Co> #1 %20  ");
        G.contact.firstName = QStringLiteral("John  ");
        G.contact.lastName = QStringLiteral("Doe");
        G.contact.email = QStringLiteral("  john@example.org  ");
        saved = UrlOpener();
        UrlOpener() = [this](const QUrl& url) {
            opened.push_back(url);
            return openerWorks;
        };
    }
    void TearDown() override
    {
        UrlOpener() = saved;
        PreviewFixture::TearDown();
    }

    std::function<bool(const QUrl&)> saved;
    std::vector<QUrl> opened;
    // Set to false to make the recording opener report failure, as when no mail program is
    // installed.
    bool openerWorks = true;
};

TEST_F(SupportRequest, MailUrlCarriesEveryTextEncodedToTheOneRecipient)
{
    // Text that would add a recipient or a field if it reached the URL as it stands.
    G.contact.email = QStringLiteral("joe&cc=evil@x.org?bcc=y@z");
    const QString question = QStringLiteral("Hi?\r\n&to=evil@x.org&subject=z#frag %41+");
    // Done means the opener accepted the URL; the other results never reach the opener in these
    // tests.
    ASSERT_EQ(SendSupportMail(question), SupportResult::Done);
    ASSERT_EQ(opened.size(), 1u);
    const QUrl url = opened[0];
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    // The path holds the support address, so the cc and bcc text in the user's e-mail field cannot
    // add recipients.
    EXPECT_EQ(url.path(), Support().mailAddress);
    // The # in the question must arrive percent-encoded, or everything after it would become a
    // fragment.
    EXPECT_FALSE(url.hasFragment());
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // Exactly two items, subject then body: any raw & or ? from the question or the e-mail field
    // would have added more.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, QStringLiteral("subject"));
    EXPECT_EQ(items[0].second, QStringLiteral("Support RK720N"));
    EXPECT_EQ(items[1].first, QStringLiteral("body"));
    const QString body = items[1].second;
    // The body equals the builder's own output, so the URL adds nothing but encoding.
    EXPECT_EQ(body, SupportMailBody(G.contact, Support(), SupportReference(), question));

    // The indexes are fixed positions in the builder's layout, split on CR LF: for example, 11 is
    // the company line and 19 is the user's e-mail line.
    const QStringList lines = body.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QStringLiteral("Supportform:"));
    EXPECT_EQ(lines[3], QStringLiteral("EMail: ") + Support().mailAddress);
    EXPECT_EQ(lines[6], QStringLiteral("Ref: ") + SupportReference());
    EXPECT_EQ(lines[11], QStringLiteral("Company: A&B <Co> #1 %20"));
    EXPECT_EQ(lines[12], QStringLiteral("Name   : John Doe"));
    EXPECT_EQ(lines[19], QStringLiteral("e-mail : joe&cc=evil@x.org?bcc=y@z"));
    EXPECT_EQ(lines[22], QStringLiteral("My question:"));
    EXPECT_EQ(lines[23], QString());
    // The question as typed, with its own line break, then the last CR LF.
    EXPECT_TRUE(body.endsWith(QStringLiteral("My question:\r\n\r\n") + question + QStringLiteral("\r\n")));
}

TEST_F(SupportRequest, MailIsRefusedWithoutAnAtAndShortQuestionsSendNothing)
{
    // Empty, blanks only, and no @ are each refused before anything is opened. The dialog list is
    // cleared for each case, so each case must show exactly one message.
    for (const char* email : {"", "   ", "john.example.org"}) {
        SCOPED_TRACE(email);
        home.dialogs().clear();
        G.contact.email = QString::fromLatin1(email);
        EXPECT_EQ(SendSupportMail(QStringLiteral("Hello")), SupportResult::InvalidEmail);
        EXPECT_EQ(home.dialogs().messages(), QStringList{QStringLiteral("Registration|e-mail not valid")});
    }
    EXPECT_TRUE(opened.empty());

    home.dialogs().clear();
    G.contact.email = QStringLiteral("a@b");
    // Four characters are too short and five ("Hello") pass. Mail and fax both refuse the short
    // question without showing a message.
    EXPECT_EQ(SendSupportMail(QStringLiteral("Hell")), SupportResult::TooShort);
    EXPECT_EQ(SendSupportFax(QStringLiteral("Hell")), SupportResult::TooShort);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(home.dialogs().messages().isEmpty());

    // No mail program: said so, and the question stays where it is.
    openerWorks = false;
    // The opener returns false, so the result is Failed and exactly one message is shown.
    EXPECT_EQ(SendSupportMail(QStringLiteral("Hello")), SupportResult::Failed);
    EXPECT_EQ(home.dialogs().messages().size(), 1);
}

TEST_F(SupportRequest, FaxPageLinesAndColumns)
{
    // The question is padded to 40 like a fixed-width field; the expected lines "AB" and "CD x"
    // show the CR LF split and the trailing blanks dropped.
    const auto lines = SupportPageLines(G.contact, Support(), SupportReference(),
                                        QStringLiteral("AB\r\nCD x  ").leftJustified(40));
    // Returns the first line whose text matches exactly, as a pointer into lines, which stays
    // valid while lines lives.
    auto find = [&](const QString& text) -> const SupportPageLine* {
        for (const auto& l : lines)
            if (l.text == text)
                return &l;
        return nullptr;
    };
    const SupportPageLine* title = find(QStringLiteral("Supportform"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->column, 10);
    EXPECT_EQ(title->size, 32);
    EXPECT_TRUE(title->bold);
    // The title is the fourth entry, so entries 0 to 2 are the empty lines.
    EXPECT_EQ(&lines[3], title);  // after three empty lines
    for (const QString& text :
         {QStringLiteral("Fax this page to:"), QStringLiteral("Fax: ") + Support().faxNumber,
          QStringLiteral("Ref#: ") + SupportReference(), QStringLiteral("Company: A&B <Co> #1 %20"),
          QStringLiteral("Name   : John Doe"), QStringLiteral("e-mail : john@example.org"),
          QStringLiteral("AB"), QStringLiteral("CD x")}) {
        const SupportPageLine* l = find(text);
        ASSERT_NE(l, nullptr) << qPrintable(text);
        // Every body line starts at column 5, while the title stands at column 10.
        EXPECT_EQ(l->column, 5) << qPrintable(text);
    }
    EXPECT_FALSE(find(QStringLiteral("Name   : John Doe"))->bold);
    EXPECT_TRUE(find(QStringLiteral("My question:"))->bold);
    // The signature line is the last entry: a bold label followed by 34 underscores.
    EXPECT_EQ(lines.back().text, QStringLiteral("Date and Signature:") + QString(34, QLatin1Char('_')));
    EXPECT_TRUE(lines.back().bold);
    // Three empty lines between the question's end and the signature.
    for (size_t i = lines.size() - 4; i < lines.size() - 1; ++i)
        EXPECT_EQ(lines[i].column, 0);

    // On paper: the question lines start at the same column, one under the other.
    RecordingTarget t;
    // RecordingTarget records the drawn texts with their positions instead of printing them.
    ASSERT_TRUE(RenderSupportPage(t, lines));
    ASSERT_EQ(t.pages.size(), 1u);
    EXPECT_TRUE(t.pages[0]->portrait());
    const RecText* ab = t.pages[0]->find(QStringLiteral("AB"));
    const RecText* cd = t.pages[0]->find(QStringLiteral("CD x"));
    const RecText* from = t.pages[0]->find(QStringLiteral("Name   : John Doe"));
    ASSERT_TRUE(ab && cd && from);
    // The same x, to within half a pixel, shows that the question lines share the column of the
    // contact lines.
    EXPECT_NEAR(ab->at.x(), cd->at.x(), 0.5);
    EXPECT_NEAR(ab->at.x(), from->at.x(), 0.5);
    EXPECT_GT(ab->at.x(), 0);
    EXPECT_GT(cd->at.y(), ab->at.y());
}

TEST_F(SupportRequest, FaxPagePrintsToPdfAndKeepsTheNotes)
{
    const QString path = home.file(QStringLiteral("support.pdf"));
    // The global printer choice is reset so no earlier test leaks into this one; toFile sends the
    // page to a PDF through the save dialog.
    ReportPrinterChoice() = PrinterChoice{};
    ReportPrinterChoice().toFile = true;
    // The queued path answers the next save dialog.
    home.dialogs().fileAnswers.push_back(path);
    G.print.note = QStringLiteral("measurement notes");
    EXPECT_EQ(SendSupportFax(QStringLiteral("Why?\r\nBecause.")), SupportResult::Done);
    EXPECT_EQ(PdfPages(path), 1);
    // Printing the fax must leave the stored notes alone; they are compared trimmed because they
    // are stored padded.
    EXPECT_EQ(G.print.note.trimmed(), QStringLiteral("measurement notes"));
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
    ASSERT_FALSE(home.dialogs().shown.empty());
    EXPECT_EQ(home.dialogs().shown.back().kind, QStringLiteral("save"));
    // The save dialog proposed a name containing "Supportform ".
    EXPECT_TRUE(home.dialogs().shown.back().text.contains(QStringLiteral("Supportform ")));
    // Reset again so later tests start from the default choice.
    ReportPrinterChoice() = PrinterChoice{};
}

TEST_F(SupportRequest, TheSupportPageKeepsItsOwnNameApartFromTheReports)
{
    // "Printer setup" chose the report's file.
    ReportPrinterChoice() = PrinterChoice{};
    ReportPrinterChoice().toFile = true;
    const QString cust = home.file(QStringLiteral("cust.pdf"));
    ReportPrinterChoice().pdfFile = cust;

    // The page proposes a name of its own, and its file never becomes the report's.
    home.dialogs().fileAnswers.push_back(std::nullopt);
    EXPECT_EQ(SendSupportFax(QStringLiteral("Why not?")), SupportResult::Failed);
    ASSERT_EQ(home.dialogs().shown.size(), 1u);
    const QString proposed = home.dialogs().shown[0].text;
    // The proposed file lies in the same directory as the report's chosen file.
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(cust).absolutePath());
    EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith(QStringLiteral("Supportform 20"))) << proposed.toStdString();
    home.dialogs().clear();
    home.dialogs().fileAnswers.push_back(proposed);
    ASSERT_EQ(SendSupportFax(QStringLiteral("Why not?")), SupportResult::Done);
    EXPECT_EQ(PdfPages(proposed), 1);
    // Saving the support page leaves the report's own file choice unchanged.
    EXPECT_EQ(ReportPrinterChoice().pdfFile, cust);

    // The analyzer's print key then writes beside the report's file, named after it.
    home.dialogs().clear();
    // The dialogs were just cleared and only one is counted after the interactive print below, so
    // this print writes a cust-*.pdf without showing a dialog.
    ASSERT_TRUE(PrintReport());
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("cust-*.pdf")}).size(), 1);
    // Exactly one Supportform file exists: the report print did not reuse that name.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("Supportform*")}), QStringList{QFileInfo(proposed).fileName()});
    // And "Print" still proposes the report's file.
    EXPECT_FALSE(PrintReport(PrintJobKind::Interactive));  // cancelled
    ASSERT_EQ(home.dialogs().shown.size(), 1u);
    EXPECT_EQ(home.dialogs().shown[0].text, cust);
    ReportPrinterChoice() = PrinterChoice{};
}

}  // namespace
