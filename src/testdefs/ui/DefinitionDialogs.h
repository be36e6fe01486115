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
    // Shows name as the destination of the copy (a definition just added).
    void showDestination(const QString& name);

    const testdefs::DefinitionKind& kind() const { return kind_; }
    DataView& sources() { return data3_; }
    DataView& destinations() { return data2_; }

signals:
    // "Add New" with the name typed; "Copy" with the names the two lists show.
    void addNewClicked(const QString& name);
    void copyClicked(const QString& source, const QString& destination);
    // A name chosen in the source or destination list (or typed and entered).
    void sourceChosen(const QString& name);
    void destinationChosen(const QString& name);
    // The window lost the focus or closed, showing destination as the copy's destination.
    void left(const QString& destination);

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
    DataView data3_;  // sources
    DataView data2_;  // destinations
    bool unloaded_ = false;
};

class DeleteDialog : public QWidget {
    Q_OBJECT
public:
    DeleteDialog(const testdefs::DefinitionKind& kind, QWidget* parent = nullptr);

    void Form_Load();
    void Form_Paint();
    void Form_Unload();
    // After a delete: the names left and the one shown (empty: none).
    void showNames(const QStringList& names, const QString& shown);
    void clearName();

    const testdefs::DefinitionKind& kind() const { return kind_; }
    DataView& definitions() { return data2_; }

signals:
    // "Delete" with the name the box shows.
    void deleteClicked(const QString& name);
    // A name chosen in the list, or typed (each key released).
    void nameChosen(const QString& name);
    // The window lost the focus or closed.
    void left();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QComboBox* nameBox_ = nullptr;  // the definition to delete
    QPushButton* deleteButton_ = nullptr;
    const testdefs::DefinitionKind& kind_;
    DataView data2_;
    bool unloaded_ = false;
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
