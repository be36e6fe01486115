#include "NotesWindow.h"

#include "core/ChildWindow.h"
#include "preview/Notes.h"
#include "preview/PrintSettings.h"
#include "preview/Support.h"
#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace {

QPointer<NotesWindow> current;
// The file the window's text was shown for; "&OK" writes into it only.
FileIdentity shownFor;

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
    if (!current) {
        auto* w = new NotesWindow;
        current = w;
        w->setNotesText(NotesBoxText());
        shownFor = ShownResultTarget();
        QObject::connect(w, &NotesWindow::okClicked, w, [w](const QString& text) {
            StoreNotes(text, shownFor);
            WriteNotesInto(shownFor);
            CloseChildWindow(w);
        });
        QObject::connect(w, &NotesWindow::faxClicked, w, [w](const QString& text) {
            // The form may be closed while the page waits for the print system.
            const QPointer<NotesWindow> form(w);
            if (SendSupportFax(text) == SupportResult::Done && form)
                CloseChildWindow(form);
        });
        QObject::connect(w, &NotesWindow::mailClicked, w, [w](const QString& text) {
            if (SendSupportMail(text) == SupportResult::Done)
                CloseChildWindow(w);
        });
        ShowChildWindowAt(w, 0, 0);
    }
    return current;
}

NotesWindow::NotesWindow()
{
    setWindowTitle(QStringLiteral("Notes"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(TwipsToPixels(6615), TwipsToPixels(3180));

    textBox_ = new QPlainTextEdit(this);
    textBox_->setObjectName(QStringLiteral("Text1"));
    textBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
    textBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textBox_->setTabChangesFocus(true);  // Tab moves on; the notes hold no tab characters
    textBox_->setAccessibleName(windowTitle());  // the box has no caption but the window's title
    Place(textBox_, 0, 60, 6555, 2715);
    textBox_->installEventFilter(this);

    auto button = [this](const char* name, const char* caption, double left, double width, bool visible) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QLatin1String(name));
        Place(b, left, 2820, width, 315);
        // The twips were chosen for another font: a caption gets its width.
        const int need = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + 6;
        b->resize(std::max(b->width(), need), b->height());
        offer(b, visible);
        return b;
    };
    clearButton_ = button("Command1", "&Clear", 60, 795, true);
    faxButton_ = button("Command4", "Print/Fax", 1500, 1275, false);
    mailButton_ = button("Command5", "Send as e-mail", 3420, 1335, false);
    okButton_ = button("Command3", "&OK", 4860, 915, true);
    exitButton_ = button("Command2", "E&xit", 6000, 555, true);

    connect(clearButton_, &QPushButton::clicked, this, [this] { textBox_->clear(); });
    connect(exitButton_, &QPushButton::clicked, this, [this] { closeWindow(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { emit okClicked(text()); });
    connect(faxButton_, &QPushButton::clicked, this, [this] { emit faxClicked(text()); });
    connect(mailButton_, &QPushButton::clicked, this, [this] { emit mailClicked(text()); });
}

NotesWindow::~NotesWindow()
{
    if (current == this)
        current = nullptr;
}

QString NotesWindow::text() const
{
    return BoxTextToNotes(textBox_->toPlainText());
}

void NotesWindow::setQuestionMode(bool mail)
{
    setWindowTitle(QStringLiteral("My question"));
    textBox_->setAccessibleName(windowTitle());
    offer(okButton_, false);
    offer(mail ? mailButton_ : faxButton_, true);
    textBox_->clear();
}

bool NotesWindow::showsNotes() const
{
    return okButton_->isEnabled();
}

void NotesWindow::setNotesText(const QString& boxText)
{
    textBox_->setPlainText(boxText);
    textBox_->moveCursor(QTextCursor::End);
}

// A hidden button is disabled as well: no road (a shortcut, the
// accessibility interface's press, a click from code) makes it act.
void NotesWindow::offer(QPushButton* b, bool on)
{
    b->setVisible(on);
    b->setEnabled(on);
}

void NotesWindow::closeEvent(QCloseEvent* e)
{
    // Closed means unloaded: the next opening starts from the design.
    if (current == this)
        current = nullptr;
    QWidget::closeEvent(e);
}

void NotesWindow::closeWindow()
{
    CloseChildWindow(this);
}

bool NotesWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textBox_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        // Enter arrives as a character too (it adds CR LF); Tab types none, it moves on.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (!tab && !typed.isEmpty() && !TypedKeyAccepted(text(), NotesTypingLimit, typed.at(0)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FollowReplacedNotes()
{
    if (!current || !current->showsNotes())
        return;  // the question of a support request belongs to no record
    current->setNotesText(NotesBoxText());
    shownFor = ShownResultTarget();
}

void OpenNotes()
{
    NotesWindow* w = LoadNotesWindow();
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
    if (answer != MsgResult::Yes) {
        dialogs().message(title, QStringLiteral("Please use the 'Print/Fax' button"), MsgButtons::Ok,
                          MsgIcon::Information);
        return;
    }
    LoadNotesWindow()->setQuestionMode(true);
}
