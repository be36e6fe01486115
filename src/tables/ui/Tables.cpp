/*
 * Holds one instance each of the limit, loss/gain and known-bands editors and of the four
 * create/copy and delete windows, all in guarded pointers, so every entry point does nothing
 * before a widget is built or after it is destroyed. The Install functions build an editor on a
 * tab page, wire its signals and put it first in the page's layout; the Open functions create a
 * window only once, wire it and bring it forward. A window's signals run the Add, Copy and Delete
 * steps, which call the definition procedures, tell a refusal in a message box, then refresh the
 * editor's views and show its current definition. The name chosen last for each kind is kept in
 * G.defEdit, so a window reactivated later returns to it.
 */
#include "Tables.h"

#include "CurveEditors.h"
#include "DefinitionDialogs.h"
#include "KnownSignals.h"
#include "core/ChildWindow.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "platform/Dialogs.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace {
// QPointer turns null by itself when its widget is destroyed, which the if-checks below rely on.
QPointer<LimitEditor> theLimitEditor;
QPointer<LossGainEditor> theLossGainEditor;
QPointer<KnownSignalsEditor> theKnownEditor;
QPointer<NewDefinitionDialog> theNewLim, theNewLos;
QPointer<DeleteDefinitionDialog> theDelLim, theDelLos;

// With a box layout, the editor goes in at position 0 with stretch 1, and each spacer after it
// gets stretch 0. A page with no layout gets a new vertical one holding only the editor; a page
// with a layout of another kind keeps that layout unchanged.
void PutOnPage(QWidget* page, QWidget* editor)
{
    if (auto* box = qobject_cast<QBoxLayout*>(page->layout())) {
        box->insertWidget(0, editor, 1);
        // The editor takes the page's height; the buttons stay at its foot.
        for (int i = 1; i < box->count(); ++i)
            if (box->itemAt(i)->spacerItem())
                box->setStretch(i, 0);
    }
    else if (!page->layout())
        (new QVBoxLayout(page))->addWidget(editor);
}

}  // namespace

void ShowLimit()
{
    if (theLimitEditor)
        theLimitEditor->ShowLimit();
}

void ShowLossGain()
{
    if (theLossGainEditor)
        theLossGainEditor->ShowLossGain();
}

void ShowKnownSignal()
{
    if (theKnownEditor)
        ShowKnownSignal(theKnownEditor);
}

// The caller passes a live editor; the overload without an argument is the one that checks. The
// unit name is trimmed and the offset converted to double before showBand.
void ShowKnownSignal(KnownSignalsEditor* e)
{
    e->showBand(G.analyzer.unitName.trimmed(), double(G.analyzer.unitoffset));
}

void ShowEditor(DefKind kind)
{
    if (kind == DefKind::Limit)
        ShowLimit();
    else
        ShowLossGain();
}

// Only the editor of the given kind is refreshed, and only if it exists; an editor not yet built
// is skipped.
void RefreshEditorData(DefKind kind)
{
    if (kind == DefKind::Limit && theLimitEditor)
        theLimitEditor->refreshData();
    if (kind == DefKind::LossGain && theLossGainEditor)
        theLossGainEditor->refreshData();
}

// Loss/gain, then limit, then the known-bands editor.
void RefreshEditorData()
{
    RefreshEditorData(DefKind::LossGain);
    RefreshEditorData(DefKind::Limit);
    if (theKnownEditor)
        theKnownEditor->refreshData();
}

bool SelectEditorDefinition(DefKind kind, const QString& name)
{
    // heads stays null when the editor of that kind is not built, which makes the result false.
    DataView* heads = kind == DefKind::Limit ? (theLimitEditor ? &theLimitEditor->heads() : nullptr)
                                               : (theLossGainEditor ? &theLossGainEditor->heads() : nullptr);
    return heads && heads->findFirst(TablesOf(kind).nameField, name.trimmed());
}

namespace {
// Returns a reference, so callers store the name through it.
QString& LastName(DefKind kind)
{
    return kind == DefKind::Limit ? G.defEdit.lastLimitName : G.defEdit.lastLossName;
}

// Told once, with the reason the database gave and the file.
void RefusedMessage(const QString& title, const QString& name, const char* done)
{
    // When the database gave no reason a fixed text stands in. For name "Mast" and done " could
    // not be added" the text reads "Mast could not be added: <reason>." followed by two carriage
    // returns and the trimmed main database path.
    const QString reason = DefinitionsRefusal().isEmpty() ? QStringLiteral("the database refused the change")
                                                         : DefinitionsRefusal();
    dialogs().message(title,
                      name + QLatin1String(done) + QStringLiteral(": ") + reason + QStringLiteral(".") + QChar(13) +
                          QChar(13) + G.paths.mainDbPath.trimmed(),
                      MsgButtons::Ok);
}

// "Add New": the name typed is added; a new definition becomes the
// destination of the copy and the editor's current one.
void AddNewStep(NewDefinitionDialog* d, const QString& name)
{
    const DefKind kind = d->kind();
    const AddOutcome out = AddNewDefinition(kind, name);
    // These two results end the step silently, without showing the editor again; every other
    // result ends at ShowEditor.
    if (out.result == AddResult::EmptyName || out.result == AddResult::NoCounter)
        return;
    if (out.result == AddResult::TooLong) {
        dialogs().message(QStringLiteral("Add new"), QStringLiteral("The name should not be longer than 80 characters"),
                          MsgButtons::Ok);
    } else if (out.result == AddResult::Exists) {
        const QString what = kind == DefKind::Limit ? QStringLiteral("Limitdefinition exist ( ")
                                                    : QStringLiteral("losdefinition exist ( ");
        dialogs().message(QStringLiteral("Add new"), what + out.name + QStringLiteral(" )"), MsgButtons::Ok);
    } else if (out.result == AddResult::Failed) {
        RefusedMessage(QStringLiteral("Add new"), out.name, " could not be added");
    } else if (out.result == AddResult::Added) {
        // Both lists are re-read so the new definition appears, and the destination moves to its
        // rowid, making it the target of the next Copy.
        d->sources().refresh();
        d->destinations().refresh();
        d->destinations().moveToRowid(out.rowid);
        d->Form_Paint();
        // Remembered so a later activation of the window returns to this name.
        LastName(kind) = out.name;
        RefreshEditorData(kind);
        SelectEditorDefinition(kind, out.name);
    }
    ShowEditor(kind);
}

// "Copy": the views' current rows follow the lists (sourceChosen,
// destinationChosen); to names the destination in the refusal message.
void CopyStep(NewDefinitionDialog* d, const QString& to)
{
    // Without a current row in both lists there is nothing to copy, and nothing is shown.
    if (!d->destinations().hasCurrent() || !d->sources().hasCurrent())
        return;
    bool refused = false;
    // The refused flag tells a refusal from the database apart from a failure without one; only
    // the first gets a message.
    if (!CopyDefinition(d->kind(), ShownHead(d->kind(), d->sources()), ShownHead(d->kind(), d->destinations()),
                        &refused)) {
        if (refused)
            RefusedMessage(QStringLiteral("Copy"), to.trimmed(), " could not be copied");
        // The names chosen, as stored now, for the next "Copy".
        if (refused || d->sources().stale() || d->destinations().stale()) {
            d->sources().reread(TablesOf(d->kind()).nameField);
            d->destinations().reread(TablesOf(d->kind()).nameField);
            d->Form_Paint();
        }
        return;
    }
    // Reached only on success: the editor reloads and shows the copied data.
    RefreshEditorData(d->kind());
    ShowEditor(d->kind());
}

void DeleteStep(DeleteDefinitionDialog* d, const QString& typed)
{
    const DefKind kind = d->kind();
    DataView& heads = d->heads();
    const QString name = typed.trimmed();
    // The index is looked up from the trimmed text before the name box is cleared.
    const int found = heads.indexOf(TablesOf(kind).nameField, name);
    // The limit-line window clears its box also when there is nothing to delete.
    if (kind == DefKind::Limit)
        d->clearName();
    // An empty list ends the step here, so the loss/gain window keeps its text only in that case.
    if (heads.isEmpty())
        return;
    if (kind == DefKind::LossGain)
        d->clearName();
    // An unknown or blank name deletes nothing and leaves the list unchanged.
    if (found < 0 || name.isEmpty())
        return;
    // A refusal is told but does not stop the step: the list is refreshed and the editor reloaded
    // either way. The name in the message is read at found before the refresh moves the rows.
    if (!DeleteDefinition(kind, ShownHead(kind, heads, found)))
        RefusedMessage(kind == DefKind::Limit ? QStringLiteral("Delete limitdefinition")
                                              : QStringLiteral("Delete Loss/Gain Components"),
                       heads.value(found, TablesOf(kind).nameField).toString().trimmed(), " could not be deleted");
    heads.refresh();
    d->showList();
    // The editor lets go of a deleted definition at once, also of the last one.
    RefreshEditorData(kind);
    // After the last definition is deleted there is nothing to paint or show.
    if (heads.isEmpty())
        return;
    d->Form_Paint();
    ShowEditor(kind);
}

}  // namespace

// Every connection uses d as its context, so each ends when the window is destroyed.
void ConnectNewDefinitionDialog(NewDefinitionDialog* d)
{
    // Form_Activate: the lists read again, the destination kept, or the
    // one named last.
    QObject::connect(d, &NewDefinitionDialog::activated, d, [d] {
        // The destination's rowid is taken before the refresh, which may move the current row, and
        // restored after it.
        const qint64 dest = d->destinations().currentRowid();
        d->sources().refresh();
        d->destinations().refresh();  // another window may have added or deleted one
        d->destinations().moveToRowid(dest);
        // A stored last name overrides the kept destination when findFirst finds it; otherwise the
        // destination stays on the kept rowid.
        const QString last = LastName(d->kind()).trimmed();
        if (!last.isEmpty())
            d->destinations().findFirst(TablesOf(d->kind()).nameField, last);
        d->Form_Paint();
    });
    QObject::connect(d, &NewDefinitionDialog::addNewClicked, d, [d](const QString& name) { AddNewStep(d, name); });
    QObject::connect(d, &NewDefinitionDialog::copyClicked, d,
                     [d](const QString&, const QString& to) { CopyStep(d, to); });
    // The combo index becomes the view's current row; an empty view ignores it.
    QObject::connect(d, &NewDefinitionDialog::sourceChosen, d, [d](const QString&, int index) {
        if (!d->sources().isEmpty())
            d->sources().setCurrentIndex(index);
    });
    QObject::connect(d, &NewDefinitionDialog::destinationChosen, d, [d](const QString&, int index) {
        if (!d->destinations().isEmpty())
            d->destinations().setCurrentIndex(index);
    });
    QObject::connect(d, &NewDefinitionDialog::deactivated, d,
                     [d](const QString& destination) { LastName(d->kind()) = destination; });
    // The editor takes up what the window changed.
    QObject::connect(d, &NewDefinitionDialog::closing, d, [d](const QString& destination) {
        LastName(d->kind()) = destination;
        RefreshEditorData(d->kind());
        ShowEditor(d->kind());
    });
}

void ConnectDeleteDefinitionDialog(DeleteDefinitionDialog* d)
{
    // A name chosen in the list becomes the current row, so the delete step and the painting
    // follow it.
    QObject::connect(d, &DeleteDefinitionDialog::nameChosen, d, [d](const QString& name) {
        if (!d->heads().isEmpty())
            d->heads().findFirst(TablesOf(d->kind()).nameField, name);
    });
    QObject::connect(d, &DeleteDefinitionDialog::deleteClicked, d, [d](const QString& name) { DeleteStep(d, name); });
    QObject::connect(d, &DeleteDefinitionDialog::closing, d, [d] {
        RefreshEditorData(d->kind());
        ShowEditor(d->kind());
    });
}

namespace {

// Opens the one instance; a new one gets its wiring once, before it is
// first shown (which reads its lists).
template <class W>
void OpenConnected(QPointer<W>& slot, DefKind kind, void (*wire)(W*))
{
    // Null on first use or after the window was destroyed; only then is a new window built and
    // wired.
    if (!slot) {
        slot = new W(kind);
        wire(slot);
        AdoptChildWindow(slot);
        MakeDialogFrame(slot);
    }
    // Runs on every call, so opening an existing window only brings it forward.
    RaiseChildWindow(slot);
}
}  // namespace

void OpenNewLimitDialog()
{
    OpenConnected(theNewLim, DefKind::Limit, ConnectNewDefinitionDialog);
    // The new-name box is cleared on each open, also when the window already existed.
    theNewLim->clearNewName();
}

void OpenNewLossDialog()
{
    OpenConnected(theNewLos, DefKind::LossGain, ConnectNewDefinitionDialog);
    theNewLos->clearNewName();
}
void OpenDeleteLimitDialog() { OpenConnected(theDelLim, DefKind::Limit, ConnectDeleteDefinitionDialog); }
void OpenDeleteLossDialog() { OpenConnected(theDelLos, DefKind::LossGain, ConnectDeleteDefinitionDialog); }

LimitEditor* InstallLimitEditor(QWidget* page, QPushButton* newButton, QPushButton* deleteButton)
{
    // Each call builds a new editor and makes it the one the entry points above reach.
    theLimitEditor = new LimitEditor(page);
    ConnectLimitEditor(theLimitEditor);
    PutOnPage(page, theLimitEditor);
    if (newButton)
        newButton->setToolTip(QStringLiteral("Define new limit item"));
    if (deleteButton)
        deleteButton->setToolTip(QStringLiteral(
            "Delete selected limit item (you can copy the datas from an existing test to the new defined)"));
    return theLimitEditor;
}

LossGainEditor* InstallLossGainEditor(QWidget* page, QPushButton* newButton, QPushButton* deleteButton)
{
    theLossGainEditor = new LossGainEditor(page);
    ConnectLossGainEditor(theLossGainEditor);
    PutOnPage(page, theLossGainEditor);
    if (newButton)
        newButton->setToolTip(QStringLiteral(
            "Define new loss/gain item  (you can copy the datas from an existing test to the new defined)"));
    if (deleteButton)
        deleteButton->setToolTip(QStringLiteral("Delete selected loss/gain item"));
    return theLossGainEditor;
}

KnownSignalsEditor* InstallKnownSignalsEditor(QWidget* page)
{
    theKnownEditor = new KnownSignalsEditor(page);
    ConnectKnownSignalsEditor(theKnownEditor);
    PutOnPage(page, theKnownEditor);
    return theKnownEditor;
}

// Null until the editor is built and again after it is destroyed.
LimitEditor* limitEditor() { return theLimitEditor; }
LossGainEditor* lossGainEditor() { return theLossGainEditor; }
