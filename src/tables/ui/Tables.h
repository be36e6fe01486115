#pragma once
// The definition editors of the measurement window's definitions tab: the
// entry points the window and the dialogs call, and the construction of the
// editors on the tab's pages.
#include "tables/Definitions.h"

#include <QString>

class QPushButton;
class QWidget;
class LimitEditor;
class LossGainEditor;
class KnownSignalsEditor;
class NewDefinitionDialog;
class DeleteDefinitionDialog;

// Show the current definition of each editor (nothing while its page was
// never built or its tables are empty).
void ShowLimit();
void ShowLossGain();
void ShowKnownSignal();
// Shows the editor's current band, its levels in the analyzer's unit.
void ShowKnownSignal(KnownSignalsEditor* e);
// ShowLimit or ShowLossGain.
void ShowEditor(DefKind kind);
// Re-reads the editors' record views (the first tab was chosen, another
// database was opened), keeping each current row where it still exists.
void RefreshEditorData();
void RefreshEditorData(DefKind kind);
// Makes the definition of that name (without regard to case) the editor's
// current one; false when the editor has no such row.
bool SelectEditorDefinition(DefKind kind, const QString& name);

// The create/copy and delete windows, opened or brought forward.
void OpenNewLimitDialog();
void OpenNewLossDialog();
void OpenDeleteLimitDialog();
void OpenDeleteLossDialog();

// Builds an editor on a page of the definitions tab, in front of what the
// page holds, and gives the page's New/Delete buttons their tool tips.
LimitEditor* InstallLimitEditor(QWidget* page, QPushButton* newButton, QPushButton* deleteButton);
LossGainEditor* InstallLossGainEditor(QWidget* page, QPushButton* newButton, QPushButton* deleteButton);
KnownSignalsEditor* InstallKnownSignalsEditor(QWidget* page);

// What the user does in an editor reaches its handlers; the Install calls
// do it for the editors they build.
void ConnectLimitEditor(LimitEditor* e);
void ConnectLossGainEditor(LossGainEditor* e);
void ConnectKnownSignalsEditor(KnownSignalsEditor* e);
// What the user does in a create/copy or delete window reaches the definition
// procedures; the Open calls do it for the windows they open.
void ConnectNewDefinitionDialog(NewDefinitionDialog* d);
void ConnectDeleteDefinitionDialog(DeleteDefinitionDialog* d);

// The editors once built; nullptr before.
LimitEditor* limitEditor();
LossGainEditor* lossGainEditor();
