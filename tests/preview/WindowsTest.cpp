// The "Printer settings", "Print Preview" and "Notes" windows.
#include "PreviewFixture.h"
#include "Controls.h"
#include "files/MeasurementFile.h"
#include "preview/ui/NotesWindow.h"
#include "preview/Notes.h"
#include "preview/ui/PrintWindows.h"
#include "platform/UrlOpener.h"
#include "report/Report.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

namespace {

// Tests the Printer settings, Print Preview and Notes windows through their controls, found by
// object name, and checks the values they store in G. Type and PressEnter send a single key press
// straight to a widget without showing it. Tests that need real layout show the window first and
// use QTest clicks. TearDown deletes every singleton window still open, so each test starts with
// none. page() identifies the preview's current image, so a redraw shows up as a changed cache
// key. Tests that change the global printer choice or URL opener put them back.
void Type(QWidget* w, QChar c)
{
    // A key code of 0 with text still makes the edit insert that text, as if typed.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
}

void PressEnter(QWidget* w)
{
    // Return with "\r" as its text is what makes a line edit treat the press as Enter.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
}

class Windows : public PreviewFixture {
protected:
    void TearDown() override
    {
        // A window that is already closed has a null instance, and deleting null does nothing.
        for (QWidget* w : std::initializer_list<QWidget*>{PrinterSettingsWindow::instance(),
                                                          PrintPreviewWindow::instance(), NotesWindow::instance()})
            delete w;
        PreviewFixture::TearDown();
    }
    // Each new page of the preview gets a new image.
    qint64 page() const { return PreviewSurface().image().cacheKey(); }
    // The preview window shows the page drawn last, as the user sees it.
    static bool ShowsTheLastPage(PrintPreviewWindow* p)
    {
        // Both images are converted to RGB32, so a difference only in format or alpha does not
        // fail the comparison.
        return p->grab().toImage().convertToFormat(QImage::Format_RGB32) ==
               PreviewSurface().image().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(Windows, PrinterSettingsShowTheOptionsAndOpenThePreview)
{
    // Colour on and notes off, so the check boxes below must show exactly these stored values.
    G.print.headline = QStringLiteral("My headline");
    G.print.printColor = 1;
    G.print.printNotes = 0;
    OpenPrinterSettings();
    PrinterSettingsWindow* s = PrinterSettingsWindow::instance();
    ASSERT_NE(s, nullptr);
    PrintPreviewWindow* p = PrintPreviewWindow::instance();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Printer settings"));
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Print Preview"));
    // previewOpen is 1 while the preview window exists; later tests check that it drops to 0 when
    // the preview closes.
    EXPECT_EQ(G.display.previewOpen, 1);
    // The preview surface is sized to match the window.
    EXPECT_EQ(PreviewSurface().image().size(), p->size());

    // Shown without its padding, the caret where the text ends.
    EXPECT_EQ(Control<QLineEdit>(s, "Text1")->text(), QStringLiteral("My headline"));
    // 11 is the length of "My headline", so the caret sits right after the last character rather
    // than in the padding.
    EXPECT_EQ(Control<QLineEdit>(s, "Text1")->cursorPosition(), 11);
    EXPECT_EQ(Control<QLineEdit>(s, "Text1")->toolTip(), QStringLiteral("Set the headline"));
    // Expected caption, tip and state of each box. Only Check7 is checked, because printColor is
    // 1; the others rely on the fixture's defaults.
    const struct {
        QCheckBox* box;
        const char* caption;
        const char* tip;
        bool checked;
    } boxes[] = {
        {Control<QCheckBox>(s, "Check1"), "Print Cursor", "Print the cursor", false},
        {Control<QCheckBox>(s, "Check5"), "Date", "Print the date", false},
        {Control<QCheckBox>(s, "Check7"), "Color", "Print in color (If the printer support this funktion)", true},
        {Control<QCheckBox>(s, "Check6"), "Notes", "Print the notes", false},
        {Control<QCheckBox>(s, "Check2"), "Vertical", "Print in vertical direction", false},
    };
    for (const auto& b : boxes) {
        EXPECT_EQ(b.box->text(), QString::fromLatin1(b.caption));
        EXPECT_EQ(b.box->toolTip(), QString::fromLatin1(b.tip));
        EXPECT_EQ(b.box->isChecked(), b.checked) << b.caption;
    }
    EXPECT_EQ(Control<QPushButton>(s, "Command1")->text(), QStringLiteral("&Print"));
    EXPECT_EQ(Control<QPushButton>(s, "Command2")->text(), QStringLiteral("&Cancel"));

    // A second "Print" of the main window repaints: same windows, a new page.
    const qint64 before = page();
    // A second open reuses both windows and draws a new page image.
    OpenPrinterSettings();
    EXPECT_EQ(PrinterSettingsWindow::instance(), s);
    EXPECT_EQ(PrintPreviewWindow::instance(), p);
    EXPECT_NE(page(), before);
    EXPECT_TRUE(ShowsTheLastPage(p));
}

TEST_F(Windows, ClickedOptionsAreStoredAndRedrawThePreview)
{
    OpenPrinterSettings();
    PrinterSettingsWindow* s = PrinterSettingsWindow::instance();
    const struct {
        QCheckBox* box;
        // A pointer into G, so the loop can read the stored option after each click.
        uint8_t* option;
    } boxes[] = {{Control<QCheckBox>(s, "Check1"), &G.print.printCursor}, {Control<QCheckBox>(s, "Check5"), &G.print.printDate},
                 {Control<QCheckBox>(s, "Check7"), &G.print.printColor}, {Control<QCheckBox>(s, "Check2"), &G.print.printVertical}};
    for (const auto& b : boxes) {
        const uint8_t old = *b.option;
        const qint64 before = page();
        b.box->click();
        // Each click flips the stored option between 0 and 1.
        EXPECT_EQ(*b.option, old ? 0 : 1) << qPrintable(b.box->text());
        // and draws a new preview page.
        EXPECT_NE(page(), before) << qPrintable(b.box->text());
    }

    // "Notes" redraws only a portrait preview, which shows notes.
    G.print.printVertical = 0;
    OpenPrinterSettings();  // "Print" again: the stored options shown anew
    qint64 before = page();
    Control<QCheckBox>(s, "Check6")->click();
    EXPECT_EQ(G.print.printNotes, 1);
    // In landscape the Notes option is stored but the preview is not redrawn.
    EXPECT_EQ(page(), before);
    // Switches to portrait (printVertical 0 becomes 1), after which Notes does redraw.
    Control<QCheckBox>(s, "Check2")->click();
    before = page();
    Control<QCheckBox>(s, "Check6")->click();
    EXPECT_EQ(G.print.printNotes, 0);
    EXPECT_NE(page(), before);

    // The preview closed alone opens again with the next change.
    ClosePrintPreview();
    EXPECT_EQ(G.display.previewOpen, 0);
    EXPECT_EQ(PrintPreviewWindow::instance(), nullptr);
    // Any option change reopens the preview.
    Control<QCheckBox>(s, "Check5")->click();
    EXPECT_NE(PrintPreviewWindow::instance(), nullptr);
    EXPECT_EQ(G.display.previewOpen, 1);

    // "Cancel" closes both and keeps what was stored.
    const uint8_t color = G.print.printColor;
    // Cancel closes both windows; the options stored by earlier clicks stay stored.
    Control<QPushButton>(s, "Command2")->click();
    EXPECT_EQ(PrinterSettingsWindow::instance(), nullptr);
    EXPECT_EQ(PrintPreviewWindow::instance(), nullptr);
    EXPECT_EQ(G.display.previewOpen, 0);
    EXPECT_EQ(G.print.printColor, color);
}

TEST_F(Windows, HeadlineIsStoredOnEnterAndWhenLeftAndTypingStopsAt61)
{
    OpenPrinterSettings();
    PrinterSettingsWindow* s = PrinterSettingsWindow::instance();
    QLineEdit* box = Control<QLineEdit>(s, "Text1");

    // setText bypasses the typing limit: the next key gives 61 characters, and a further key is
    // refused.
    box->setText(QString(60, QLatin1Char('a')));
    Type(box, QLatin1Char('b'));
    EXPECT_EQ(box->text().size(), 61);
    Type(box, QLatin1Char('c'));  // over the limit: discarded
    EXPECT_EQ(box->text(), QString(60, QLatin1Char('a')) + QLatin1Char('b'));
    PressEnter(box);
    // Enter stores the text padded with blanks to 80.
    EXPECT_EQ(G.print.headline.value(), (QString(60, QLatin1Char('a')) + QLatin1Char('b')).leftJustified(80));
    EXPECT_EQ(box->text().size(), 61);  // shown again as stored, without its padding
    EXPECT_EQ(box->cursorPosition(), 61);

    // Pasted and left: cut at 80.
    box->setText(QString(90, QLatin1Char('x')));
    // Leaving the box stores the text just as Enter does.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(box, &out);
    EXPECT_EQ(G.print.headline.value(), QString(80, QLatin1Char('x')));
}

TEST_F(Windows, PrintPrintsTheReportAndClosesBothWindows)
{
    const QString path = home.file(QStringLiteral("report.pdf"));
    ReportPrinterChoice() = PrinterChoice{};
    ReportPrinterChoice().toFile = true;
    OpenPrinterSettings();
    // A print that did not happen (the file dialog cancelled) keeps both windows.
    Control<QPushButton>(PrinterSettingsWindow::instance(), "Command1")->click();
    ASSERT_NE(PrinterSettingsWindow::instance(), nullptr);
    EXPECT_NE(PrintPreviewWindow::instance(), nullptr);
    EXPECT_FALSE(QFile::exists(path));
    home.dialogs().fileAnswers.push_back(path);
    Control<QPushButton>(PrinterSettingsWindow::instance(), "Command1")->click();
    EXPECT_EQ(PdfPages(path), 1);
    EXPECT_EQ(PrinterSettingsWindow::instance(), nullptr);
    EXPECT_EQ(PrintPreviewWindow::instance(), nullptr);
    EXPECT_EQ(G.display.previewOpen, 0);
    // reportBusy is back to 0 once the print has finished.
    EXPECT_EQ(G.display.reportBusy, 0);
    ReportPrinterChoice() = PrinterChoice{};
}

TEST_F(Windows, NotesAreEditedPaddedAndCut)
{
    OpenNotes();
    NotesWindow* n = NotesWindow::instance();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->windowTitle(), QStringLiteral("Notes"));
    // In Notes mode only OK is shown among Command3 to Command5.
    EXPECT_TRUE(Control<QPushButton>(n, "Command3")->isVisibleTo(n));
    EXPECT_FALSE(Control<QPushButton>(n, "Command4")->isVisibleTo(n));
    EXPECT_FALSE(Control<QPushButton>(n, "Command5")->isVisibleTo(n));
    for (auto [b, caption] : {std::pair{Control<QPushButton>(n, "Command1"), "&Clear"}, {Control<QPushButton>(n, "Command2"), "E&xit"}, {Control<QPushButton>(n, "Command3"), "&OK"},
                              {Control<QPushButton>(n, "Command4"), "Print/Fax"}, {Control<QPushButton>(n, "Command5"), "Send as e-mail"}})
        EXPECT_EQ(b->text(), QString::fromLatin1(caption));
    // The default notes (a blank padded to 800) show an empty box.
    EXPECT_TRUE(Control<QPlainTextEdit>(n, "Text1")->toPlainText().isEmpty());

    // Line breaks of the box are stored as CR LF; the rest is blanks.
    Control<QPlainTextEdit>(n, "Text1")->setPlainText(QStringLiteral("AB\nCD"));
    Control<QPushButton>(n, "Command3")->click();
    EXPECT_EQ(NotesWindow::instance(), nullptr);
    // OK closes the window and stores the text with CR LF line breaks, padded to 800.
    EXPECT_EQ(G.print.note.value(), QStringLiteral("AB\r\nCD").leftJustified(800));

    // Opened again: the notes with their line break; cleared and left: unchanged.
    OpenNotes();
    n = NotesWindow::instance();
    EXPECT_EQ(Control<QPlainTextEdit>(n, "Text1")->toPlainText(), QStringLiteral("AB\nCD"));
    // Clear only empties the box; Exit then closes without storing, so the stored notes are
    // unchanged.
    Control<QPushButton>(n, "Command1")->click();
    EXPECT_TRUE(Control<QPlainTextEdit>(n, "Text1")->toPlainText().isEmpty());
    Control<QPushButton>(n, "Command2")->click();
    EXPECT_EQ(G.print.note.value(), QStringLiteral("AB\r\nCD").leftJustified(800));

    // Typing stops past 800 characters; a longer text is cut at 800.
    OpenNotes();
    n = NotesWindow::instance();
    // Like the headline, the box accepts one key past the stored width, 801 characters, and
    // refuses the next; storing then cuts the text to 800.
    Control<QPlainTextEdit>(n, "Text1")->setPlainText(QString(800, QLatin1Char('x')));
    Control<QPlainTextEdit>(n, "Text1")->moveCursor(QTextCursor::End);
    Type(Control<QPlainTextEdit>(n, "Text1"), QLatin1Char('y'));
    EXPECT_EQ(Control<QPlainTextEdit>(n, "Text1")->toPlainText().size(), 801);
    Type(Control<QPlainTextEdit>(n, "Text1"), QLatin1Char('z'));
    EXPECT_EQ(Control<QPlainTextEdit>(n, "Text1")->toPlainText().size(), 801);
    Control<QPushButton>(n, "Command3")->click();
    EXPECT_EQ(G.print.note.value(), QString(800, QLatin1Char('x')));
}

// The padding of a fixed-width field stays out of its box: a click anywhere
// behind the text puts the caret where the text ends, and what is typed
// there is what "&OK" or Enter stores.
TEST_F(Windows, AClickBehindTheTextThenTypingStoresWhatWasTyped)
{
    OpenNotes();
    NotesWindow* n = NotesWindow::instance();
    ASSERT_NE(n, nullptr);
    // The window must be shown and exposed for the viewport to have real geometry to click in.
    n->window()->show();
    // Laid out and painted, as the user sees it before clicking.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(n->window()));
    QPlainTextEdit* box = Control<QPlainTextEdit>(n, "Text1");
    // Five pixels in from the viewport's bottom right corner, well behind any text.
    const QPoint farCorner(box->viewport()->width() - 5, box->viewport()->height() - 5);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, farCorner);
    QTest::keyClicks(box, QStringLiteral("Hello"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("world"));
    // The box holds only what was typed, with no padding before it.
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Hello\nworld"));
    QTest::mouseClick(Control<QPushButton>(n, "Command3"), Qt::LeftButton);
    EXPECT_EQ(NotesWindow::instance(), nullptr);
    EXPECT_EQ(G.print.note.value(), QStringLiteral("Hello\r\nworld").leftJustified(800));

    // Opened on stored notes: the caret stands at their end; a click far
    // right on the first line puts it at that line's end.
    OpenNotes();
    n = NotesWindow::instance();
    n->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(n->window()));
    box = Control<QPlainTextEdit>(n, "Text1");
    // The caret opens at the end of the stored text, "Hello\nworld", position 11.
    EXPECT_EQ(box->textCursor().position(), QStringLiteral("Hello\nworld").size());
    // The centre of the caret rectangle at the document start gives the y of the first line.
    const int firstLine = box->cursorRect(QTextCursor(box->document())).center().y();
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(box->viewport()->width() - 5, firstLine));
    QTest::keyClicks(box, QStringLiteral("!"));
    QTest::mouseClick(Control<QPushButton>(n, "Command3"), Qt::LeftButton);
    EXPECT_EQ(G.print.note.value(), QStringLiteral("Hello!\r\nworld").leftJustified(800));

    // The headline: a click far right of the text, typing, Enter.
    G.print.headline = QStringLiteral("Report");
    OpenPrinterSettings();
    PrinterSettingsWindow* s = PrinterSettingsWindow::instance();
    ASSERT_NE(s, nullptr);
    s->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s->window()));
    QLineEdit* headline = Control<QLineEdit>(s, "Text1");
    // A click near the right edge of the headline box puts the caret after "Report", so " 7" is
    // appended.
    QTest::mouseClick(headline, Qt::LeftButton, Qt::NoModifier, QPoint(headline->width() - 5, headline->height() / 2));
    QTest::keyClicks(headline, QStringLiteral(" 7"));
    QTest::keyClick(headline, Qt::Key_Return);
    EXPECT_EQ(G.print.headline.value(), QStringLiteral("Report 7").leftJustified(80));
}

// "&OK" writes the notes into the EMC result file that is shown, and only
// there: a normal-mode file, a result whose run goes on and a write-protected
// file keep their bytes, and a failure names the file and its reason once.
TEST_F(Windows, NotesReachTheShownEmcResultFileOnly)
{
    // Creates a fresh measurement file with one row and settings giving the version, an all-blank
    // 800-character note and a config name.
    auto makeFile = [&](const QString& name, int version) {
        const QString path = home.file(name);
        QFile::remove(path);
        EXPECT_TRUE(CreateMeasurementFileAt(path));
        MeasurementFileWriter w;
        EXPECT_TRUE(w.open(path));
        MeasurementRow row;
        row.value[MeasurementFormat::Frequency] = 100;
        EXPECT_TRUE(w.appendRow(row));
        EXPECT_TRUE(w.appendSettings({{QStringLiteral("Vernr"), version},
                                      {QStringLiteral("note"), QString(800, QLatin1Char(' '))},
                                      {QStringLiteral("configname"), QStringLiteral("Quick")}}));
        return path;
    };
    // Returns an empty array when the file cannot be opened.
    auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Opens Notes, enters the text and confirms it with OK.
    auto confirm = [&](const QString& text) {
        OpenNotes();
        NotesWindow* n = NotesWindow::instance();
        Control<QPlainTextEdit>(n, "Text1")->setPlainText(text);
        Control<QPushButton>(n, "Command3")->click();
    };
    // Each case sets the display mode, file version, run state and write protection, then expects
    // whether the note is written and how many messages appear.
    struct Case {
        const char* name;
        uint8_t mode;
        int version;
        int16_t running;
        bool writeProtected;
        bool written;
        int messages;
    } cases[] = {
        {"EMC result shown", 1, MeasurementFormat::VersionEmc, 0, false, true, 0},
        {"normal-mode file shown", 0, MeasurementFormat::VersionNormal, 0, false, false, 0},
        {"run goes on", 2, MeasurementFormat::VersionEmc, -1, false, false, 0},
        {"write-protected result", 1, MeasurementFormat::VersionEmc, 0, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeFile(QStringLiteral("result.emc"), c.version);
        // Read-only for the owner, so the write must fail and report it.
        if (c.writeProtected)
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser);
        // Taken before confirming, so a file that must stay untouched can be compared byte for
        // byte.
        const QByteArray before = bytes(path);
        G.modeState.mode = c.mode;
        G.display.displayFromFile = 1;
        G.ui.emcRunning = c.running;
        // The path is stored with trailing blanks, as a fixed-width field holds it.
        G.paths.measFilePath = path + QStringLiteral("   ");
        // As loading or the run's creation of the file records it.
        G.paths.measFileIdentity = IdentityOf(path);
        home.dialogs().clear();
        confirm(QStringLiteral("Antenna\n3 m"));
        // The note is stored in G in every case, whether or not the file is written.
        EXPECT_EQ(G.print.note.value(), QStringLiteral("Antenna\r\n3 m").leftJustified(800));
        MeasurementFileReader r;
        ASSERT_TRUE(r.open(path));
        if (c.written) {
            EXPECT_EQ(r.settings().value(QStringLiteral("note")).toString(),
                      QStringLiteral("Antenna\r\n3 m").leftJustified(800));
            // Writing the note keeps the other settings and the row.
            EXPECT_EQ(r.settings().value(QStringLiteral("configname")).toString(), QStringLiteral("Quick"));
            EXPECT_EQ(r.rows().size(), 1u);
        } else {
            EXPECT_EQ(bytes(path), before);
        }
        r.close();
        ASSERT_EQ(home.dialogs().messages().size(), c.messages);
        if (c.messages) {
            // One message naming the file and the reason, separated by CR characters.
            EXPECT_EQ(home.dialogs().messages()[0],
                      QStringLiteral("Notes|The notes could not be written into the measurement file:") +
                          QChar(13) + QChar(13) + path + QChar(13) + QChar(13) +
                          QStringLiteral("the file is write-protected"));
        }
        // Write access is restored so the next case can remove and recreate the file.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Nothing of a write is left beside the file.
        EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral(".result.emc*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
    // The run state set by the cases is reset for later tests.
    G.ui.emcRunning = 0;
}

TEST_F(Windows, QuestionModesFromTheAboutWindow)
{
    OpenNotes();
    NotesWindow* n = NotesWindow::instance();
    Control<QPlainTextEdit>(n, "Text1")->setPlainText(QStringLiteral("unsaved"));
    // The fax question reuses the open Notes window, switches it to question mode and empties the
    // unsaved text.
    OpenFaxSupport();
    EXPECT_EQ(NotesWindow::instance(), n);
    EXPECT_EQ(n->windowTitle(), QStringLiteral("My question"));
    EXPECT_FALSE(Control<QPushButton>(n, "Command3")->isVisibleTo(n));
    EXPECT_TRUE(Control<QPushButton>(n, "Command4")->isVisibleTo(n));
    EXPECT_FALSE(Control<QPushButton>(n, "Command5")->isVisibleTo(n));
    EXPECT_TRUE(Control<QPlainTextEdit>(n, "Text1")->toPlainText().isEmpty());

    // "E-mail support" asks first; "No" opens nothing more.
    home.dialogs().messageAnswers.push_back(MsgResult::No);
    OpenMailSupport();
    EXPECT_FALSE(Control<QPushButton>(n, "Command5")->isVisibleTo(n));
    ASSERT_EQ(home.dialogs().messages().size(), 2);
    EXPECT_EQ(home.dialogs().messages()[0],
              QStringLiteral("Registration|This function works only with an correct installed e-mail client!") +
                  QChar(13) + QChar(10) + QStringLiteral("Do you have an e-mail client on your PC?"));
    EXPECT_EQ(home.dialogs().messages()[1], QStringLiteral("Registration|Please use the 'Print/Fax' button"));

    home.dialogs().messageAnswers.push_back(MsgResult::Yes);
    OpenMailSupport();
    // After Yes, both Print/Fax and Send as e-mail are shown.
    EXPECT_TRUE(Control<QPushButton>(n, "Command4")->isVisibleTo(n));
    EXPECT_TRUE(Control<QPushButton>(n, "Command5")->isVisibleTo(n));

    // "Notes" of the main window leaves the question form as it is.
    Control<QPlainTextEdit>(n, "Text1")->setPlainText(QStringLiteral("question"));
    // Opening Notes while the question form is shown changes neither its title nor its text.
    OpenNotes();
    EXPECT_EQ(n->windowTitle(), QStringLiteral("My question"));
    EXPECT_EQ(Control<QPlainTextEdit>(n, "Text1")->toPlainText(), QStringLiteral("question"));
}

// "Print/Fax" prints the typed question on a page of its own, "Send as
// e-mail" hands it to the mail program; each closes the question form.
TEST_F(Windows, TheQuestionGoesOutByPrintFaxAndByEmail)
{
    const QString path = home.file(QStringLiteral("question.pdf"));
    ReportPrinterChoice() = PrinterChoice{};
    ReportPrinterChoice().toFile = true;
    home.dialogs().fileAnswers.push_back(path);
    OpenFaxSupport();
    // QPointer becomes null when the window is deleted, so its closing can be checked.
    QPointer<NotesWindow> n = NotesWindow::instance();
    ASSERT_TRUE(n);
    QTest::keyClicks(Control<QPlainTextEdit>(n, "Text1"), QStringLiteral("Why is it so?"));
    QTest::mouseClick(Control<QPushButton>(n, "Command4"), Qt::LeftButton);
    EXPECT_EQ(PdfPages(path), 1);
    // The form is deleted later, so deferred deletions must be run before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(n.isNull()) << "a printed question closes the form";

    G.contact.email = QStringLiteral("john@example.org");
    std::vector<QUrl> opened;
    const auto saved = UrlOpener();
    // The opener is restored at 634, right after the click and before the checks on what it
    // recorded.
    UrlOpener() = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    home.dialogs().messageAnswers.push_back(MsgResult::Yes);
    OpenMailSupport();
    n = NotesWindow::instance();
    ASSERT_TRUE(n);
    QTest::keyClicks(Control<QPlainTextEdit>(n, "Text1"), QStringLiteral("Mail me back"));
    QTest::mouseClick(Control<QPushButton>(n, "Command5"), Qt::LeftButton);
    UrlOpener() = saved;
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(opened[0].query(QUrl::FullyDecoded).contains(QStringLiteral("Mail me back")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(n.isNull()) << "a mailed question closes the form";
}

}  // namespace
