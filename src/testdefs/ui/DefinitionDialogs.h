#pragma once
// The create / copy and delete windows of EMC tests and workplace
// configurations: "New / Copy Test" (newtest), "New / Copy Configuration"
// (newconf), "Delete EMC-Test" (deltest) and "Delete Configurations"
// (delconf). Each keeps its own views of its table; the steps are those of
// TestDefs.h.
#include "testdefs/TestDefs.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class NewCopyDialog : public QWidget {
    Q_OBJECT
public:
    NewCopyDialog(const testdefs::DefinitionKind& kind, QWidget* parent = nullptr);

    void Form_Load();
    void Form_Activate();
    void Form_Deactivate();
    void Form_Paint();
    void Form_Unload();
    void Command1_Click();  // "Add New"
    void Command2_Click();  // "Copy"

    // The named row becomes current in the source or destination view.
    void DBCombo1_Select(const QString& name);
    void DBCombo2_Select(const QString& name);

    DataView Data3;                 // source view
    DataView Data2;                 // destination view

signals:
    void addNewClicked();
    void copyClicked();
    void sourceChosen(const QString& name);
    void destinationChosen(const QString& name);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* captionLabel_ = nullptr;  // "New definition"
    QLineEdit* nameBox_ = nullptr;    // the new name
    QPushButton* addButton_ = nullptr;
    QComboBox* sourceBox_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QComboBox* destinationBox_ = nullptr;
    const testdefs::DefinitionKind& kind_;
    bool unloaded_ = false;
};

class DeleteDialog : public QWidget {
    Q_OBJECT
public:
    DeleteDialog(const testdefs::DefinitionKind& kind, QWidget* parent = nullptr);

    void Form_Load();
    void Form_Paint();
    void Form_Unload();
    void DBCombo2_Select();  // key or mouse release: the named row becomes current
    void Command1_Click();   // Delete

    DataView Data2;

signals:
    void deleteClicked();
    void nameChosen();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QComboBox* nameBox_ = nullptr;  // the definition to delete
    QPushButton* deleteButton_ = nullptr;
    const testdefs::DefinitionKind& kind_;
    bool unloaded_ = false;
};

// Connect what the user does in a window to its steps; returns the window.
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
