#pragma once
// Every message box, input box and common dialog of the program goes through
// this one interface, so tests can answer them from a script and see exactly
// which titles and texts a user would have seen.
#include <QColor>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

enum class MsgIcon { None, Information, Warning, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

// What "Printer setup" offers, and, once accepted, what the user chose there.
struct PrinterOffer {
    std::vector<QString> printers;  // the print system's printers, known beforehand
    QStringList papers;             // the papers offered besides the printer's own
    QString note;                   // why the list may be short; empty: none
    QString printer;                // the printer, unless `toFile`
    bool toFile = false;            // "Print to File (PDF)"
    QString pdfFile;
    QString paper;                  // one of `papers`; empty: the printer's own
};

struct FileDialogSpec {
    QString title;
    QString filter;       // Qt filter text, e.g. "Datenbank (*.mdb)"
    QString initialPath;  // folder or folder/pattern
    QString defaultSuffix;
    bool mustExist = true;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Texts may hold CR (13) as a line break, as the stored messages do.
    virtual MsgResult message(const QString& title, const QString& text,
                              MsgButtons buttons = MsgButtons::Ok,
                              MsgIcon icon = MsgIcon::None) = 0;
    virtual std::optional<QString> openFile(const FileDialogSpec& spec) = 0;
    virtual std::optional<QString> saveFile(const FileDialogSpec& spec) = 0;
    virtual std::optional<QString> inputText(const QString& title, const QString& prompt,
                                             const QString& initial) = 0;
    virtual std::optional<QColor> chooseColor(const QColor& initial) = 0;
    // "Printer setup": chooses among the printers offered (or a PDF file)
    // and the paper, without printing and without asking the print system.
    // True when accepted; `offer` then holds the choice.
    virtual bool choosePrinter(PrinterOffer& offer) = 0;
    // A wait the user sees and may end: a box with `text()` (shown anew as
    // it changes) and one button, `endButton`, that ends the wait at once,
    // as Escape and the box's close do. It ends by itself once `over()`
    // holds or `ms` have passed; the program's timers and events run
    // meanwhile. True when the user ended it.
    virtual bool waitOrEnd(const QString& title, const std::function<QString()>& text,
                           const std::function<bool()>& over, int ms, const QString& endButton) = 0;
    // A message that does not wait for the user, for what the program does by
    // itself (automatic printing): while one of the same title is shown, the
    // text joins it instead of opening another. A notice of the same `key`
    // (by default its first line) replaces the one shown: an update of it.
    // `details`: what the box shows on request, scrolled (a long list).
    virtual void notify(const QString& title, const QString& text, const QString& key = QString(),
                        const QString& details = QString())
    {
        Q_UNUSED(key);
        Q_UNUSED(details);
        message(title, text, MsgButtons::Ok, MsgIcon::Warning);
    }
    // A notice that answers a press of the user's (a refusal, with its
    // reason): heard at every press, also while the box shows these words
    // already, where what the program tells of its own work is heard once
    // for each change.
    virtual void refuse(const QString& title, const QString& text) { notify(title, text); }
    // The notice of that key is on the screen still (not closed by the user).
    virtual bool noticeShown(const QString& title, const QString& key) const
    {
        Q_UNUSED(title);
        Q_UNUSED(key);
        return false;
    }

    // Convenience for the common case of an OK-only box.
    void info(const QString& title, const QString& text) { message(title, text); }
};

// The dialogs in use; the GUI implementation unless a test installed another.
Dialogs& dialogs();
// Installs d (not owned); nullptr restores the GUI implementation.
void SetDialogs(Dialogs* d);
// Shows "Printer setup" modal over parent; true when accepted, `offer` then
// holds the choice. The chooser is a window, above this library.
using PrinterChooserRun = bool (*)(PrinterOffer& offer, QWidget* parent);
// Parent window for the GUI dialogs, and the chooser they show for "Printer
// setup": given together, so that the program cannot wire the one without
// the other. The GUI dialogs asked to choose a printer before any chooser was
// given stop the program with that reason rather than choose nothing.
void SetDialogParent(QWidget* parent, PrinterChooserRun chooser);

// Answers from a script and records every call. A call with no scripted
// answer left gets the harmless default: Ok / No / Cancel / nothing chosen.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString kind;  // "message", "open", "save", "input", "color", "printer"
        QString title;
        QString text;
    };

    std::vector<Shown> shown;
    std::deque<MsgResult> messageAnswers;
    std::deque<std::optional<QString>> fileAnswers;
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<std::optional<QColor>> colorAnswers;
    std::deque<bool> printerAnswers;  // true: accepted as offered
    std::deque<bool> waitAnswers;     // true: the user ends the wait at once
    QString lastWaitText;
    std::vector<PrinterOffer> printerOffers;  // what "Printer setup" offered, each time
    // The keys of the notices given (none is ever closed here), by title.
    std::vector<std::pair<QString, QString>> noticeKeys;

    MsgResult message(const QString& title, const QString& text, MsgButtons buttons,
                      MsgIcon icon) override;
    std::optional<QString> openFile(const FileDialogSpec& spec) override;
    std::optional<QString> saveFile(const FileDialogSpec& spec) override;
    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& initial) override;
    std::optional<QColor> chooseColor(const QColor& initial) override;
    bool choosePrinter(PrinterOffer& offer) override;
    // Shown as "wait" with its first text; ended at once when the next of
    // `waitAnswers` is true, else run to its end (`lastWaitText`: its last text).
    bool waitOrEnd(const QString& title, const std::function<QString()>& text, const std::function<bool()>& over,
                   int ms, const QString& endButton) override;
    void notify(const QString& title, const QString& text, const QString& key = QString(),
                const QString& details = QString()) override;
    bool noticeShown(const QString& title, const QString& key) const override;

    // The messages shown, as "title|text".
    QStringList messages() const;
    void clear()
    {
        shown.clear();
        printerOffers.clear();
    }
};
