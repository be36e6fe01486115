/*
 * Keeps at most one notes window alive at a time, held in a guarded pointer, and builds it on
 * demand. The same window serves two uses: editing the measurement notes, where "&OK" stores the
 * text and writes it to the shown result, or, after setQuestionMode, taking a support question
 * that the fax or mail button sends. Key presses in the box pass through eventFilter, which
 * applies the typing limit to the text in its CR LF form. Closing clears the pointer, so the next
 * opening builds a fresh window.
 */
#include "NotesWindow.h"

#include "core/ChildWindow.h"
#include "Notes.h"
#include "PrintSettings.h"
#include "Support.h"
#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace {

// A QPointer becomes null by itself once the window is deleted, so instance() never hands out a
// dangling pointer.
QPointer<NotesWindow> current;

void Place(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

}  // namespace

NotesWindow* NotesWindow::instance()
{
    return current;
}

NotesWindow* LoadNotesWindow()
{
    // An open window is reused as it is; only a missing one is built and shown at the top left of
    // the main window's area.
    if (!current) {
        auto* w = new NotesWindow;
        current = w;
        ShowChildWindowAt(w, 0, 0);
    }
    return current;
}

NotesWindow::NotesWindow()
{
    setWindowTitle(QStringLiteral("Notes"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(TwipsToPixels(6615), TwipsToPixels(3180));

    Text1 = new QPlainTextEdit(this);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Place(Text1, 0, 60, 6555, 2715);
    // Every key typed into the box goes through eventFilter first, which can swallow it.
    Text1->installEventFilter(this);
    Text1->setPlainText(NotesBoxText());
    // With the caret at the end, typing continues the notes instead of starting at their first
    // character.
    Text1->moveCursor(QTextCursor::End);

    auto button = [this](const char* caption, double left, double width, bool visible) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        Place(b, left, 2820, width, 315);
        // The twips were chosen for another font: a caption gets its width.
        const int need = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + 6;
        // For example, if Place gives 53 pixels and the caption needs 60, need is 66 and the
        // button becomes 66 pixels wide; it never shrinks.
        b->resize(std::max(b->width(), need), b->height());
        b->setVisible(visible);
        return b;
    };
    Command1 = button("&Clear", 60, 795, true);
    Command4 = button("Print/Fax", 1500, 1275, false);
    Command5 = button("Send as e-mail", 3420, 1335, false);
    Command3 = button("&OK", 4860, 915, true);
    Command2 = button("E&xit", 6000, 555, true);

    connect(Command1, &QPushButton::clicked, this, [this] { Text1->clear(); });
    connect(Command2, &QPushButton::clicked, this, [this] { closeWindow(); });
    connect(Command3, &QPushButton::clicked, this, [this] {
        // The text is stored before anything is written to the shown result, and the window closes
        // afterwards whatever that write reports.
        StoreNotes(text());
        WriteNotesToShownResult();
        closeWindow();
    });
    connect(Command4, &QPushButton::clicked, this, [this] {
        // The window closes only on Done, so a question that is too short or could not be sent
        // stays in the box to be retried.
        if (SendSupportFax(text()) == SupportResult::Done)
            closeWindow();
    });
    connect(Command5, &QPushButton::clicked, this, [this] {
        if (SendSupportMail(text()) == SupportResult::Done)
            closeWindow();
    });
}

NotesWindow::~NotesWindow()
{
    // Also covers a window deleted without a close event.
    if (current == this)
        current = nullptr;
}

QString NotesWindow::text() const
{
    // The box holds LF line breaks; the notes and the length checks use CR LF, so each line break
    // counts as two characters.
    return BoxTextToNotes(Text1->toPlainText());
}

void NotesWindow::setQuestionMode(bool mail)
{
    setWindowTitle(QStringLiteral("My question"));
    Command3->hide();
    (mail ? Command5 : Command4)->show();
    // The box is emptied so that the measurement notes loaded by the constructor are not sent as
    // the question.
    Text1->clear();
}

void NotesWindow::closeEvent(QCloseEvent* e)
{
    // Closed means unloaded: the next opening starts from the design.
    if (current == this)
        current = nullptr;
    // With WA_DeleteOnClose the window is deleted after this, but current is already cleared, so a
    // LoadNotesWindow called in the meantime builds a new window.
    QWidget::closeEvent(e);
}

void NotesWindow::closeWindow()
{
    // Closing through the child-window helper closes the frame together with the window.
    CloseChildWindow(this);
}

bool NotesWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        // Keys without text, such as arrows or Delete, have an empty text and always pass.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Enter arrives as a character too (it adds CR LF).
        if (!typed.isEmpty() && !TypedKeyAccepted(text(), NotesTypingLimit, typed.at(0)))
            return true;
    }
    // Returning true above drops the key; for example, with a limit of 800 and 801 non-blank
    // characters, every key except Backspace is refused.
    return QWidget::eventFilter(watched, event);
}

void OpenNotes()
{
    NotesWindow* w = LoadNotesWindow();
    // Asks for a repaint of an existing window; its text is not reloaded from the notes.
    w->update();
}

void OpenFaxSupport()
{
    LoadNotesWindow()->setQuestionMode(false);
}

void OpenMailSupport()
{
    const QString title = QStringLiteral("Registration");
    const MsgResult answer = dialogs().message(
        title,
        QStringLiteral("This function works only with an correct installed e-mail client!") + QChar(13) +
            QChar(10) + QStringLiteral("Do you have an e-mail client on your PC?"),
        MsgButtons::YesNo);
    // Any answer other than Yes only shows the hint, and no window is opened.
    if (answer != MsgResult::Yes) {
        dialogs().message(title, QStringLiteral("Please use the 'Print/Fax' button"), MsgButtons::Ok,
                          MsgIcon::Information);
        return;
    }
    LoadNotesWindow()->setQuestionMode(true);
}
