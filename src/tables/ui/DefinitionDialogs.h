#pragma once
// The create/copy windows ("New / Copy Limitdefinition", "New / Copy
// Loss/Gain Components") and the delete windows ("Delete limitdefinition",
// "Delete Loss/Gain Components"): modeless, one instance each, acting at once.
#include "tables/Definitions.h"
#include "core/DataView.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class NewDefinitionDialog : public QWidget {
    Q_OBJECT
public:
    explicit NewDefinitionDialog(DefKind kind, QWidget* parent = nullptr);

    void Form_Activate();
    void Form_Paint();
    void Form_Deactivate();
    void Form_Unload();
    void DBCombo1_Pick();  // source follows the combo
    void DBCombo2_Pick();  // destination follows the combo
    void Command1_Click(); // "Add New"
    void Command2_Click(); // "Copy"

    DataView& destinations() { return data2_; }
    DataView& sources() { return data3_; }

signals:
    void addNewClicked(const QString& name);
    void copyClicked(const QString& from, const QString& to);
    void sourceChosen(int index);
    void destinationChosen(int index);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QString& lastName() const;
    void showEditor() const;
    QLabel* captionLabel_ = nullptr;
    QLineEdit* nameBox_ = nullptr;
    QPushButton* addNewButton_ = nullptr;
    QComboBox* sourceChooser_ = nullptr;     // green: copied from
    QPushButton* copyButton_ = nullptr;
    QComboBox* destinationChooser_ = nullptr;  // red: copied to
    DefKind kind_;
    DataView data2_;  // destinations
    DataView data3_;  // sources
};

class DeleteDefinitionDialog : public QWidget {
    Q_OBJECT
public:
    explicit DeleteDefinitionDialog(DefKind kind, QWidget* parent = nullptr);

    void Form_Paint();
    void DBCombo2_Pick();  // key or mouse release: the current row follows the text
    void Command1_Click();
    void Form_Unload();

    DataView& heads() { return data2_; }

signals:
    // Picked from the list, or typed (each key released).
    void nameChosen(const QString& name);
    void deleteClicked(const QString& name);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void fillList();
    QComboBox* nameChooser_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    DefKind kind_;
    DataView data2_;
};

// The one instance of each; nullptr while closed.
NewDefinitionDialog* newlim();
NewDefinitionDialog* newlos();
DeleteDefinitionDialog* dellim();
DeleteDefinitionDialog* dellos();
