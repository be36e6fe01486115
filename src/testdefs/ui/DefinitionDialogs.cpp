/*
 * Creates, connects and reopens one New / Copy window and one Delete window for each of tests and
 * configurations. On the first request, BringUp builds the window, connects its signals to the
 * definition steps, loads and paints its data views, and places it inside the main window; later
 * requests only raise it. A New / Copy window keeps two views of its kind's table, data3_ for
 * sources and data2_ for destinations, and a Delete window keeps one. The connected handlers move
 * the views' current rows as the user picks names, repaint after steps, and hand the kind to
 * TakeUpKind when the window is deactivated or closing.
 */
#include "DefinitionDialogs.h"

#include "Controls.h"
#include "core/ChildWindow.h"
#include "core/Hooks.h"

#include <QPointer>

using namespace testdefs;

namespace {

// QPointer turns null when its window object is destroyed, so the next open request builds a fresh
// window.
QPointer<NewCopyDialog> newTestInstance, newConfInstance;
QPointer<DeleteDialog> delTestInstance, delConfInstance;

// These overloads let BringUp pick the connecting step by window type.
NewCopyDialog* Connect(NewCopyDialog* dialog) { return ConnectNewCopyDialog(dialog); }
DeleteDialog* Connect(DeleteDialog* dialog) { return ConnectDeleteDialog(dialog); }

template <class W, class... Args>
W* BringUp(QPointer<W>& instance, Args&&... args)
{
    // A window is built only while its pointer is null. Signals are connected before Form_Load
    // reads and paints, and adoption and framing follow.
    if (!instance) {
        instance = Connect(new W(std::forward<Args>(args)...));
        instance->Form_Load();
        AdoptChildWindow(instance);
        MakeDialogFrame(instance);
    }
    // Runs on every request, so reopening an existing window only brings it to the front.
    RaiseChildWindow(instance);
    return instance;
}

}  // namespace

// ---- New / Copy ----

namespace {

NewCopyProfile NewCopyOf(const DefinitionKind& kind)
{
    // The kind is recognised by its address: only the object TestKind() returns gets the test
    // texts, and any other kind gets the configuration texts, for example "newconf".
    const bool test = &kind == &TestKind();
    NewCopyProfile p;
    p.objectName = test ? QStringLiteral("newtest") : QStringLiteral("newconf");
    p.title = test ? QStringLiteral("New / Copy Test") : QStringLiteral("New / Copy Configuration");
    p.layout = NewCopyProfile::Layout::Stacked;
    p.sourceMark = QColor(128, 255, 128);
    p.destinationMark = QColor(255, 0, 0);
    p.chooserKeys = true;
    return p;
}

DeleteProfile DeleteOf(const DefinitionKind& kind)
{
    const bool test = &kind == &TestKind();
    DeleteProfile p;
    p.objectName = test ? QStringLiteral("deltest") : QStringLiteral("delconf");
    p.title = test ? QStringLiteral("Delete EMC-Test") : QStringLiteral("Delete Configurations");
    p.buttonCaption = test ? QStringLiteral("Delete EMC-Test") : QStringLiteral("Delete configuration");
    p.buttonTip = test ? QStringLiteral("Delete the selected EMC-Test")
                       : QStringLiteral("Delete the selected configuration (workplace)");
    p.listNameLength = 20;
    return p;
}

}  // namespace

NewCopyDialog::NewCopyDialog(const DefinitionKind& kind, QWidget* parent)
    : DefinitionNewCopyDialog(NewCopyOf(kind), parent), kind_(kind), data3_(DataView::onTable(kind.table)),
      data2_(DataView::onTable(kind.table))
{
}

void NewCopyDialog::Form_Load()
{
    // Both views are read before painting, because Form_Paint needs rows in each.
    data3_.refresh();
    data2_.refresh();
    Form_Paint();
}

void NewCopyDialog::Form_Paint()
{
    // Nothing is painted unless both tables have rows; choosable reports an empty side as not
    // choosable in the same way.
    if (data3_.isEmpty() || data2_.isEmpty())
        return;
    // The lists come from the name column, and the shown names from each view's current row.
    showSourceList(data3_.column(kind_.nameField));
    showDestinationList(data2_.column(kind_.nameField));
    showSourceName(data3_.field(kind_.nameField).toString());
    showDestination(data2_.field(kind_.nameField).toString());
}

// ---- Delete ----

DeleteDialog::DeleteDialog(const DefinitionKind& kind, QWidget* parent)
    : DefinitionDeleteDialog(DeleteOf(kind), parent), kind_(kind), data2_(DataView::onTable(kind.table))
{
}

void DeleteDialog::Form_Load()
{
    data2_.refresh();
    Form_Paint();
}

void DeleteDialog::Form_Paint()
{
    // The list is refilled even when the table is empty, so an emptied table shows an empty list;
    // a name is shown only when there are rows.
    showNameList(data2_.column(kind_.nameField));
    if (!data2_.isEmpty())
        showName(data2_.field(kind_.nameField).toString());
}

// ---- connecting ----

NewCopyDialog* ConnectNewCopyDialog(NewCopyDialog* dialog)
{
    using D = NewCopyDialog;
    // Form_Activate: the sources read again, the destination named last shown.
    QObject::connect(dialog, &D::activated, dialog, [dialog] {
        // On activation the sources are read again. If a last name is remembered, the destination
        // view looks for that name, trimmed, before painting.
        const DefinitionKind& kind = dialog->kind();
        dialog->sources().refresh();
        if (!kind.lastName->isEmpty())
            dialog->destinations().findFirst(kind.nameField, kind.lastName->trimmed());
        dialog->Form_Paint();
    });
    QObject::connect(dialog, &D::addNewClicked, dialog, [dialog](const QString& name) {
        const DefinitionKind& kind = dialog->kind();
        // Only an Added result shows the remembered name as destination and repaints; any other
        // result leaves the window as it was.
        if (AddNewDefinition(kind, dialog->sources(), dialog->destinations(), name) == AddResult::Added) {
            dialog->showDestination(*kind.lastName);
            dialog->Form_Paint();
        }
    });
    // The views' current rows are the names the lists show: each choice
    // moves them (sourceChosen, destinationChosen).
    QObject::connect(dialog, &D::copyClicked, dialog, [dialog] {
        if (!CopyDefinition(dialog->kind(), dialog->sources(), dialog->destinations()))
            dialog->Form_Paint();  // the lists as they were read again
    });
    QObject::connect(dialog, &D::sourceChosen, dialog, [dialog](const QString& name, int) {
        // An empty view has no rows to move to, so the choice is ignored.
        if (!dialog->sources().isEmpty())
            dialog->sources().findFirst(dialog->kind().nameField, name);
    });
    QObject::connect(dialog, &D::destinationChosen, dialog, [dialog](const QString& name, int) {
        if (!dialog->destinations().isEmpty())
            dialog->destinations().findFirst(dialog->kind().nameField, name);
    });
    // The measurement window takes up what the dialog changed.
    const auto left = [dialog](const QString& destination) {
        *dialog->kind().lastName = destination;
        // The destination name is stored in the kind before TakeUpKind runs; this happens on both
        // deactivation and closing.
        TakeUpKind(dialog->kind());
    };
    QObject::connect(dialog, &D::deactivated, dialog, left);
    QObject::connect(dialog, &D::closing, dialog, left);
    return dialog;
}

DeleteDialog* ConnectDeleteDialog(DeleteDialog* dialog)
{
    using D = DeleteDialog;
    QObject::connect(dialog, &D::deleteClicked, dialog, [dialog](const QString& name) {
        // The shown name is cleared first. DeleteDefinition returns the name to show next, and the
        // list is refilled from the view after the deletion.
        dialog->clearName();
        DataView& view = dialog->definitions();
        const QString shown = DeleteDefinition(dialog->kind(), view, name);
        dialog->showNames(view.column(dialog->kind().nameField), shown);
    });
    QObject::connect(dialog, &D::nameChosen, dialog, [dialog](const QString& name) {
        if (!dialog->definitions().isEmpty())
            dialog->definitions().findFirst(dialog->kind().nameField, name);
    });
    // Deactivation and closing both pass the kind on to TakeUpKind.
    QObject::connect(dialog, &D::deactivated, dialog, [dialog] { TakeUpKind(dialog->kind()); });
    QObject::connect(dialog, &D::closing, dialog, [dialog] { TakeUpKind(dialog->kind()); });
    return dialog;
}

// ---- instances ----

NewCopyDialog* newtest() { return newTestInstance; }
NewCopyDialog* newconf() { return newConfInstance; }
DeleteDialog* deltest() { return delTestInstance; }
DeleteDialog* delconf() { return delConfInstance; }

void OpenNewTestDialog()
{
    // The new-name entry is cleared on every open, including when an existing window is only
    // raised.
    BringUp(newTestInstance, TestKind())->clearNewName();
}

void OpenNewConfigDialog()
{
    BringUp(newConfInstance, ConfigKind())->clearNewName();
}

void OpenDeleteTestDialog()
{
    BringUp(delTestInstance, TestKind());
}

void OpenDeleteConfigDialog()
{
    BringUp(delConfInstance, ConfigKind());
}
