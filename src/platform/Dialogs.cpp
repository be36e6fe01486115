/*
 * Dialogs has two implementations. GuiDialogs shows Qt dialogs over a module-wide parent widget
 * and a printer chooser, both set by SetDialogParent. ScriptedDialogs records each request in
 * shown and answers from queues filled beforehand. dialogs() returns the implementation installed
 * by SetDialogs, or the GUI one when none is. The GUI keeps at most one non-modal notice box per
 * title in boxes_. Each box carries its own parallel lists of texts, keys and details as dynamic
 * properties, so a later notice can join, replace or be found in the box that is showing.
 */
#include "Dialogs.h"
#include "NoticeBox.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <map>

namespace {

// QPointer becomes null once the widget is deleted, and dialogs then open without a parent.
QPointer<QWidget> parentWidget;
// Stays null until SetDialogParent gives a chooser; choosePrinter ends the program while it is
// null.
PrinterChooserRun printerChooser = nullptr;

// Every carriage return becomes a line feed, so text with carriage-return line ends breaks into
// lines in a box.
QString WithLineBreaks(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

class GuiDialogs : public Dialogs {
public:
    MsgResult message(const QString& title, const QString& text, MsgButtons buttons,
                      MsgIcon icon) override
    {
        QMessageBox box(parentWidget);
        box.setWindowTitle(title);
        // Texts quote files, the database and the serial line: never markup or a link.
        box.setTextFormat(Qt::PlainText);
        box.setText(WithLineBreaks(text));
        switch (icon) {
        case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
        case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        // exec returns the standard button pressed; anything other than Yes, No or Cancel, Ok
        // included, maps to Ok.
        switch (box.exec()) {
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        case QMessageBox::Cancel: return MsgResult::Cancel;
        default: return MsgResult::Ok;
        }
    }

    std::optional<QString> openFile(const FileDialogSpec& spec) override
    {
        QFileDialog dlg(parentWidget, spec.title, spec.initialPath, spec.filter);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        // With mustExist false the user may name a file that does not exist yet.
        dlg.setFileMode(spec.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dlg.setDefaultSuffix(spec.defaultSuffix);
        // A cancelled dialog or an empty selection gives nullopt; otherwise the first selected
        // path is returned.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return std::nullopt;
        return dlg.selectedFiles().constFirst();
    }

    std::optional<QString> saveFile(const FileDialogSpec& spec) override
    {
        QFileDialog dlg(parentWidget, spec.title, spec.initialPath, spec.filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(spec.defaultSuffix);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return std::nullopt;
        return dlg.selectedFiles().constFirst();
    }

    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& initial) override
    {
        QInputDialog dlg(parentWidget);
        dlg.setWindowTitle(title);
        dlg.setInputMode(QInputDialog::TextInput);
        dlg.setLabelText(WithLineBreaks(prompt));
        dlg.setTextValue(initial);
        // The prompt may quote a stored name: plain text, as in the message boxes.
        for (QLabel* label : dlg.findChildren<QLabel*>())
            label->setTextFormat(Qt::PlainText);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.textValue();
    }

    std::optional<QColor> chooseColor(const QColor& initial) override
    {
        // getColor returns an invalid color when the user cancels, which becomes nullopt.
        const QColor c = QColorDialog::getColor(initial, parentWidget);
        if (!c.isValid())
            return std::nullopt;
        return c;
    }

    bool choosePrinter(PrinterOffer& offer) override
    {
        if (!printerChooser)
            qFatal("\"Printer setup\" has no chooser: SetDialogParent was never given one");
        return printerChooser(offer, parentWidget);
    }

    // Returns true only when the user closed the box (the end button, Escape). It returns false
    // when over() already holds, when over() comes to hold, or when ms elapses; with ms 1000 the
    // box is checked about ten times.
    bool waitOrEnd(const QString& title, const std::function<QString()>& text, const std::function<bool()>& over,
                   int ms, const QString& endButton) override
    {
        if (over())
            return false;
        QMessageBox box(parentWidget);
        box.setWindowTitle(title);
        box.setTextFormat(Qt::PlainText);
        box.setIcon(QMessageBox::Information);
        box.setText(WithLineBreaks(text()));
        QPushButton* end = box.addButton(endButton, QMessageBox::RejectRole);
        end->setObjectName(QStringLiteral("endWaitButton"));
        box.setDefaultButton(end);
        QElapsedTimer clock;
        clock.start();
        // Set only by the timer, so any close the timer did not make returns true.
        bool byItself = false;
        QTimer look;
        look.setInterval(100);
        QObject::connect(&look, &QTimer::timeout, &box, [&] {
            if (over() || clock.elapsed() >= ms) {
                byItself = true;
                box.done(QDialog::Accepted);
                return;
            }
            const QString now = WithLineBreaks(text());
            // Resetting an unchanged text is skipped.
            if (now != box.text())
                box.setText(now);
        });
        look.start();
        box.exec();
        return !byItself;
    }

    void notify(const QString& title, const QString& text, const QString& key, const QString& details) override
    {
        tell(title, text, key, details, false);
    }

    void refuse(const QString& title, const QString& text) override { tell(title, text, QString(), QString(), true); }

    bool noticeShown(const QString& title, const QString& key) const override
    {
        // True only while that title's box still exists and lists the key; once the box finishes,
        // its entry is cleared.
        const auto it = boxes_.find(title);
        return it != boxes_.end() && it->second && it->second->property("noticeKeys").toStringList().contains(key);
    }

private:
    // answersPress: the notice answers what the user just did, and is heard
    // again however often it says the same.
    void tell(const QString& title, const QString& text, const QString& key, const QString& details, bool answersPress)
    {
        // One box per title; a second notice while it is shown joins it, so
        // no automatic failure is lost by a later one. A notice whose first
        // key is shown already is an update of that one and replaces it.
        QPointer<QMessageBox>& box = boxes_[title];
        // Null both for a title seen for the first time and after the earlier box finished or was
        // deleted.
        if (!box) {
            box = new QMessageBox(parentWidget);
            // Put away, it takes no more: it is deleted only once the event
            // loop that closed it returns, and the next notice meanwhile (one
            // delivered inside a read's wait) opens a box of its own.
            QObject::connect(box, &QDialog::finished, box, [this, title, closed = box.data()] {
                // Clears the entry only if it still holds this box, so a newer box opened for the
                // same title stays in the map.
                const auto it = boxes_.find(title);
                if (it != boxes_.end() && it->second == closed)
                    it->second.clear();
            });
            // With WA_DeleteOnClose, the QPointer in boxes_ becomes null after deletion.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setIcon(QMessageBox::Warning);
            box->setStandardButtons(QMessageBox::Ok);
            // Non-modal, so the program goes on while the notice is shown.
            box->setWindowModality(Qt::NonModal);
            box->setTextFormat(Qt::PlainText);
            box->setWindowTitle(title);
            MakeNotice(box);
        }
        const QString added = WithLineBreaks(text);
        // Without a key, "Port lost\nCOM1" is keyed as "Port lost", so a later notice with the
        // same first line replaces it.
        const QString addedKey = key.isEmpty() ? added.section(QLatin1Char('\n'), 0, 0) : key;
        QStringList notices = box->property("notices").toStringList();
        QStringList keys = box->property("noticeKeys").toStringList();
        QStringList lists = box->property("noticeDetails").toStringList();
        const int same = int(keys.indexOf(addedKey));
        // The three lists are kept the same length and order, so same indexes each of them; news
        // is false only for a known key with identical text.
        const bool news = same < 0 || notices[same] != added;
        if (same >= 0) {
            notices[same] = added;
            lists[same] = details;
        } else {
            notices.append(added);
            keys.append(addedKey);
            lists.append(details);
        }
        box->setProperty("notices", notices);
        box->setProperty("noticeKeys", keys);
        box->setProperty("noticeDetails", lists);
        // Notices are separated by a blank line, in the order their keys first arrived.
        box->setText(notices.join(QStringLiteral("\n\n")));
        // A long list is read in the details, scrolled, and the box keeps its size.
        QStringList shownLists;
        for (const QString& l : lists)
            if (!l.isEmpty())
                shownLists.append(l);
        box->setDetailedText(shownLists.join(QStringLiteral("\n\n")));
        // A box is heard as it shows; one shown already is heard again when
        // what it says has changed, never for a notice it holds word for
        // word, unless it answers the press just made.
        if (box->isVisible() && (news || answersPress))
            AnnounceNotice(box);
        // Each notice brings the box to the front, whether it was new or already showing.
        box->show();
        box->raise();
    }

    // Entries are never erased, only cleared, so a title keeps its slot in the map.
    std::map<QString, QPointer<QMessageBox>> boxes_;
};

GuiDialogs guiDialogs;
Dialogs* current = nullptr;

}  // namespace

Dialogs& dialogs()
{
    // With no installed implementation, the GUI one answers.
    return current ? *current : guiDialogs;
}

// Passing nullptr returns to the GUI dialogs.
void SetDialogs(Dialogs* d)
{
    current = d;
}

void SetDialogParent(QWidget* parent, PrinterChooserRun chooser)
{
    parentWidget = parent;
    printerChooser = chooser;
}

// Records the request, then answers from messageAnswers while any remain.
MsgResult ScriptedDialogs::message(const QString& title, const QString& text, MsgButtons buttons,
                                   MsgIcon)
{
    shown.push_back({QStringLiteral("message"), title, text});
    if (!messageAnswers.empty()) {
        const MsgResult r = messageAnswers.front();
        messageAnswers.pop_front();
        return r;
    }
    // When the script is used up, Ok is the answer for an Ok-only box; otherwise Cancel or No, so
    // an unscripted question is declined.
    switch (buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::OkCancel: return MsgResult::Cancel;
    case MsgButtons::YesNo: return MsgResult::No;
    case MsgButtons::YesNoCancel: return MsgResult::Cancel;
    }
    // Reached only for a value outside the enum.
    return MsgResult::Ok;
}

namespace {
// The next scripted answer; none when the script is used up. The text is
// taken apart from its presence: GCC takes a copied optional<QString> for
// uninitialized here.
std::optional<QString> TakeAnswer(std::deque<std::optional<QString>>& answers)
{
    // An entry holding no value stands for a cancelled dialog, and it is used up like a given
    // answer.
    if (answers.empty())
        return std::nullopt;
    const bool given = answers.front().has_value();
    const QString text = given ? *answers.front() : QString();
    answers.pop_front();
    if (!given)
        return std::nullopt;
    return text;
}
}  // namespace

std::optional<QString> ScriptedDialogs::openFile(const FileDialogSpec& spec)
{
    // The initial path is recorded as the entry's text.
    shown.push_back({QStringLiteral("open"), spec.title, spec.initialPath});
    return TakeAnswer(fileAnswers);
}

std::optional<QString> ScriptedDialogs::saveFile(const FileDialogSpec& spec)
{
    shown.push_back({QStringLiteral("save"), spec.title, spec.initialPath});
    return TakeAnswer(fileAnswers);
}

std::optional<QString> ScriptedDialogs::inputText(const QString& title, const QString& prompt,
                                                  const QString&)
{
    shown.push_back({QStringLiteral("input"), title, prompt});
    return TakeAnswer(inputAnswers);
}

std::optional<QColor> ScriptedDialogs::chooseColor(const QColor&)
{
    shown.push_back({QStringLiteral("color"), QString(), QString()});
    if (colorAnswers.empty())
        return std::nullopt;
    auto r = colorAnswers.front();
    colorAnswers.pop_front();
    return r;
}

bool ScriptedDialogs::choosePrinter(PrinterOffer& offer)
{
    shown.push_back({QStringLiteral("printer"), QStringLiteral("Printer setup"), QString()});
    printerOffers.push_back(offer);
    if (printerAnswers.empty())
        return false;
    const bool r = printerAnswers.front();
    printerAnswers.pop_front();
    return r;
}

bool ScriptedDialogs::waitOrEnd(const QString& title, const std::function<QString()>& text,
                                const std::function<bool()>& over, int ms, const QString&)
{
    lastWaitText = text();
    shown.push_back({QStringLiteral("wait"), title, lastWaitText});
    // A true scripted answer ends the wait at once, as the end button would. A false or missing
    // one waits, polling every 20 ms, until over() or ms, and returns false.
    const bool endNow = !waitAnswers.empty() && waitAnswers.front();
    if (!waitAnswers.empty())
        waitAnswers.pop_front();
    if (endNow)
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        lastWaitText = text();
        if (over() || clock.elapsed() >= ms)
            loop.quit();
    });
    look.start();
    // Skips the loop entirely when the wait is already over.
    if (!over())
        loop.exec();
    // The last text is read once more, so lastWaitText holds the text as it stood when the wait
    // ended.
    lastWaitText = text();
    return false;
}

void ScriptedDialogs::notify(const QString& title, const QString& text, const QString& key, const QString& details)
{
    // The key the box gives a notice without one: its first line.
    const QString firstLine = QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')).section(QLatin1Char('\n'), 0, 0);
    const QString k = key.isEmpty() ? firstLine : key;
    // Each title and key pair is recorded once, however often it is notified.
    if (std::find(noticeKeys.begin(), noticeKeys.end(), std::make_pair(title, k)) == noticeKeys.end())
        noticeKeys.emplace_back(title, k);
    // After recording the pair, the call is passed on to the base class's notify.
    Dialogs::notify(title, text, key, details);
}

bool ScriptedDialogs::noticeShown(const QString& title, const QString& key) const
{
    // Unlike the GUI, a pair stays shown once recorded; nothing closes it.
    return std::find(noticeKeys.begin(), noticeKeys.end(), std::make_pair(title, key)) != noticeKeys.end();
}

// Only message requests are listed, each as "title|text", in the order they were made.
QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const auto& s : shown)
        if (s.kind == QLatin1String("message"))
            out << s.title + QLatin1Char('|') + s.text;
    return out;
}
