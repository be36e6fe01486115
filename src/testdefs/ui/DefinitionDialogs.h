#pragma once
// The create / copy and delete windows of EMC tests and workplace
// configurations: "New / Copy Test" (newtest), "New / Copy Configuration"
// (newconf), "Delete EMC-Test" (deltest) and "Delete Configurations"
// (delconf). Each keeps its own views of its table; the steps are those of
// TestDefs.h.
#include "core/ui/DefinitionDialogs.h"
#include "testdefs/TestDefs.h"

class NewCopyDialog : public DefinitionNewCopyDialog {
    Q_OBJECT
public:
    NewCopyDialog(const testdefs::DefinitionKind& kind, QWidget* parent = nullptr);

    void Form_Load();
    void Form_Paint();

    const testdefs::DefinitionKind& kind() const { return kind_; }
    DataView& sources() { return data3_; }
    DataView& destinations() { return data2_; }

protected:
    bool choosable(bool source) const override { return !(source ? data3_ : data2_).isEmpty(); }

private:
    const testdefs::DefinitionKind& kind_;
    DataView data3_;  // sources
    DataView data2_;  // destinations
};

class DeleteDialog : public DefinitionDeleteDialog {
    Q_OBJECT
public:
    DeleteDialog(const testdefs::DefinitionKind& kind, QWidget* parent = nullptr);

    void Form_Load();
    void Form_Paint() override;

    const testdefs::DefinitionKind& kind() const { return kind_; }
    DataView& definitions() { return data2_; }

private:
    const testdefs::DefinitionKind& kind_;
    DataView data2_;
};

// Connect what the user does in a window to the definition steps
// (TestDefs.h); returns the window.
NewCopyDialog* ConnectNewCopyDialog(NewCopyDialog* dialog);
DeleteDialog* ConnectDeleteDialog(DeleteDialog* dialog);

// The one instance of each; nullptr while closed.
NewCopyDialog* newtest();
NewCopyDialog* newconf();
DeleteDialog* deltest();
DeleteDialog* delconf();
// Open the windows inside the main window, or bring them to the front.
void OpenNewTestDialog();
void OpenNewConfigDialog();
void OpenDeleteTestDialog();
void OpenDeleteConfigDialog();
