/*
 * Builds the create/copy and delete windows for either limit definitions or loss/gain components,
 * chosen by a DefKind. Two local helpers turn the kind into the profile (title, layout, colours,
 * list settings) that the shared base dialogs are built from. Each window keeps DataViews over the
 * definition heads: destinations and sources for create/copy, destinations only for delete. The
 * constructors load these views, and Form_Paint later copies their name column and current row
 * into the lists.
 */
#include "DefinitionDialogs.h"

namespace {

NewCopyProfile NewCopyOf(DefKind kind)
{
    NewCopyProfile p;
    // Any kind other than Limit gets the loss/gain captions.
    p.title = kind == DefKind::Limit ? QStringLiteral("New / Copy Limitdefinition")
                                     : QStringLiteral("New / Copy Loss/Gain Components");
    p.layout = NewCopyProfile::Layout::SideBySide;
    p.sourceMark = QColor(QStringLiteral("green"));
    p.destinationMark = QColor(QStringLiteral("red"));
    // The source list is tinted light green and the destination list red, matching the marks set
    // just above.
    p.sourceList = QColor(128, 255, 128);
    p.destinationList = QColor(255, 0, 0);
    p.editableLists = false;
    // Both lists show a whole usual name, not the first letters.
    p.listNameLength = 26;
    p.listsKeepNameLength = true;
    p.activateOnShow = true;
    return p;
}

DeleteProfile DeleteOf(DefKind kind)
{
    const bool limit = kind == DefKind::Limit;
    DeleteProfile p;
    p.title = limit ? QStringLiteral("Delete limitdefinition") : QStringLiteral("Delete Loss/Gain Components");
    p.buttonCaption = limit ? QStringLiteral("Delete limitdefinition") : QStringLiteral("Delete Loss/Gain components");
    p.buttonTip = limit ? QStringLiteral("Delete the selected limitdefinition")
                        : QStringLiteral("Delete the selected Loss/Gain component");
    p.activateOnShow = true;
    return p;
}

}  // namespace

// ---- create and copy -------------------------------------------------------------

NewDefinitionDialog::NewDefinitionDialog(DefKind kind, QWidget* parent)
    : DefinitionNewCopyDialog(NewCopyOf(kind), parent), kind_(kind), data2_(defquery::DestinationHeads(kind)),
      data3_(defquery::SourceHeads(kind))
{
    // Form_Load: the lists open on the definitions database.
    data2_.refresh();
    // Both views are loaded before any paint, because Form_Paint reads their name columns and
    // current rows.
    data3_.refresh();
}

void NewDefinitionDialog::Form_Paint()
{
    // If either view is empty, nothing is painted, not even the list that has rows.
    if (data2_.isEmpty() || data3_.isEmpty())
        return;
    // The name column comes from the kind's table description, so the same code serves both kinds.
    const QString name = TablesOf(kind_).nameField;
    showSourceList(data3_.column(name));
    showSourceRow(data3_.currentIndex());
    showDestinationList(data2_.column(name));
    showDestinationRow(data2_.currentIndex());
}

// ---- delete ------------------------------------------------------------------------

DeleteDefinitionDialog::DeleteDefinitionDialog(DefKind kind, QWidget* parent)
    : DefinitionDeleteDialog(DeleteOf(kind), parent), kind_(kind), data2_(defquery::DestinationHeads(kind))
{
    // The view is loaded first because showList reads its name column at once.
    data2_.refresh();
    showList();
}

void DeleteDefinitionDialog::showList()
{
    showNameList(data2_.column(TablesOf(kind_).nameField));
}

void DeleteDefinitionDialog::Form_Paint()
{
    // With no rows the name shown is left as it is, since there is no current field to read.
    if (!data2_.isEmpty())
        showName(data2_.field(TablesOf(kind_).nameField).toString());
}
