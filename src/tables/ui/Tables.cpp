#include "Tables.h"

#include "CurveEditors.h"
#include "DefinitionDialogs.h"
#include "KnownSignals.h"
#include "core/ChildWindow.h"
#include "core/Hooks.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace {
QPointer<LimitEditor> theLimitEditor;
QPointer<LossGainEditor> theLossGainEditor;
QPointer<KnownSignalsEditor> theKnownEditor;
QPointer<NewDefinitionDialog> theNewLim, theNewLos;
QPointer<DeleteDefinitionDialog> theDelLim, theDelLos;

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
        theKnownEditor->ShowKnownSignal();
}

void RefreshEditorData(DefKind kind)
{
    if (kind == DefKind::Limit && theLimitEditor)
        theLimitEditor->refreshData();
    if (kind == DefKind::LossGain && theLossGainEditor)
        theLossGainEditor->refreshData();
}

void RefreshEditorData()
{
    RefreshEditorData(DefKind::LossGain);
    RefreshEditorData(DefKind::Limit);
    if (theKnownEditor)
        theKnownEditor->refreshData();
}

bool SelectEditorDefinition(DefKind kind, const QString& name)
{
    DataView* heads = kind == DefKind::Limit ? (theLimitEditor ? &theLimitEditor->heads() : nullptr)
                                               : (theLossGainEditor ? &theLossGainEditor->heads() : nullptr);
    return heads && heads->findFirst(TablesOf(kind).nameField, name.trimmed());
}

namespace {
// What the user does in a dialog reaches its handlers; they read the
// controls themselves, as when a test calls them.
void ConnectNewDefinitionDialog(NewDefinitionDialog* d)
{
    QObject::connect(d, &NewDefinitionDialog::addNewClicked, d, [d] { d->Command1_Click(); });
    QObject::connect(d, &NewDefinitionDialog::copyClicked, d, [d] { d->Command2_Click(); });
    QObject::connect(d, &NewDefinitionDialog::sourceChosen, d, [d] { d->DBCombo1_Pick(); });
    QObject::connect(d, &NewDefinitionDialog::destinationChosen, d, [d] { d->DBCombo2_Pick(); });
}

void ConnectDeleteDefinitionDialog(DeleteDefinitionDialog* d)
{
    QObject::connect(d, &DeleteDefinitionDialog::nameChosen, d, [d] { d->DBCombo2_Pick(); });
    QObject::connect(d, &DeleteDefinitionDialog::deleteClicked, d, [d] { d->Command1_Click(); });
}

// Opens the one instance; a new one gets its wiring once.
template <class W>
void OpenConnected(QPointer<W>& slot, DefKind kind, void (*wire)(W*))
{
    const bool fresh = !slot;
    OpenChildDialog(slot, kind, nullptr);
    if (fresh && slot)
        wire(slot);
}
}  // namespace

void OpenNewLimitDialog() { OpenConnected(theNewLim, DefKind::Limit, ConnectNewDefinitionDialog); }
void OpenNewLossDialog() { OpenConnected(theNewLos, DefKind::LossGain, ConnectNewDefinitionDialog); }
void OpenDeleteLimitDialog() { OpenConnected(theDelLim, DefKind::Limit, ConnectDeleteDefinitionDialog); }
void OpenDeleteLossDialog() { OpenConnected(theDelLos, DefKind::LossGain, ConnectDeleteDefinitionDialog); }

NewDefinitionDialog* newlim() { return theNewLim; }
NewDefinitionDialog* newlos() { return theNewLos; }
DeleteDefinitionDialog* dellim() { return theDelLim; }
DeleteDefinitionDialog* dellos() { return theDelLos; }

namespace {
// The handlers read the controls themselves, as when a test calls them.
void ConnectCurveEditor(CurveEditor* e)
{
    QObject::connect(e, &CurveEditor::pointChosen, e, [e] { e->Grid_Click(); });
    QObject::connect(e, &CurveEditor::pointDeleteKeyPressed, e, [e](int key) { e->Grid_KeyDown(key); });
    QObject::connect(e, &CurveEditor::pointEntered, e, [e] { e->EnterPoint(); });
}
}  // namespace

void ConnectLimitEditor(LimitEditor* e)
{
    ConnectCurveEditor(e);
    QObject::connect(e, &LimitEditor::limitChosen, e, [e](int, bool byEnter) { e->limDBCombo1_Choose(byEnter); });
    QObject::connect(e, &LimitEditor::unitChosen, e, [e] { e->limDBCombo2_Choose(); });
}

void ConnectLossGainEditor(LossGainEditor* e)
{
    ConnectCurveEditor(e);
    QObject::connect(e, &LossGainEditor::componentChosen, e,
                     [e](int, bool byEnter) { e->LGDBCombo1_Choose(byEnter); });
    QObject::connect(e, &LossGainEditor::typeChosen, e, [e](int index) { e->lgOption1_MouseUp(index); });
}

LimitEditor* InstallLimitEditor(QWidget* page, QPushButton* newButton, QPushButton* deleteButton)
{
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

void ConnectKnownSignalsEditor(KnownSignalsEditor* e)
{
    QObject::connect(e, &KnownSignalsEditor::newEntryClicked, e, [e] { e->newEntry(); });
    QObject::connect(e, &KnownSignalsEditor::deleteEntryClicked, e, [e] { e->deleteEntry(); });
    QObject::connect(e, &KnownSignalsEditor::sortClicked, e, [e](int order) { e->Command5_Click(order); });
    QObject::connect(e, &KnownSignalsEditor::colorClicked, e, [e] { e->Command6_Click(); });
    QObject::connect(e, &KnownSignalsEditor::entryConfirmed, e, [e](int index) { e->Text3_Enter(index); });
}

KnownSignalsEditor* InstallKnownSignalsEditor(QWidget* page)
{
    theKnownEditor = new KnownSignalsEditor(page);
    ConnectKnownSignalsEditor(theKnownEditor);
    PutOnPage(page, theKnownEditor);
    return theKnownEditor;
}

LimitEditor* limitEditor() { return theLimitEditor; }
LossGainEditor* lossGainEditor() { return theLossGainEditor; }
KnownSignalsEditor* knownSignalsEditor() { return theKnownEditor; }
