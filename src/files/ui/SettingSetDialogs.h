#pragma once
// The setting-set windows: "Save settings" (saveset) and "Load settings"
// (loadset). Thin windows over SettingSets.h; closing either, however it is
// closed, performs a mode switch that waits for it (their owner connects it).
#include "files/SettingSets.h"

#include <QWidget>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class SaveSettingsDialog : public QWidget {
    Q_OBJECT
public:
    explicit SaveSettingsDialog(QWidget* parent = nullptr);

    // The stored names, listed read-only.
    void showNames(const QStringList& names);

signals:
    void saveClicked(const QString& name);  // "Save settings", with the name as typed
    void closing();                         // closed, however; told once

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void DBGrid1_Pick(int row);  // a picked name is copied into the name box

    QLabel* nameCaption_ = nullptr;      // "Label1": "Name:"
    QLineEdit* nameBox_ = nullptr;       // "Text1": the set's name
    QPushButton* saveButton_ = nullptr;  // "Command1": "Save settings"
    QTableWidget* namesGrid_ = nullptr;  // "DBGrid1": the stored names, read-only
    bool unloaded_ = false;
};

class LoadSettingsDialog : public QWidget {
    Q_OBJECT
public:
    explicit LoadSettingsDialog(QWidget* parent = nullptr);

    // The stored sets; the first becomes current and its name is shown (an
    // empty list empties the box).
    void showSets(const std::vector<settingsets::Entry>& sets);
    // Empties the name box.
    void clearName();
    // The selected set (rowid); none after a typed name that no set bears.
    std::optional<qint64> currentRow() const { return current_; }
    // The name the list shows for a set (rowid); empty when it shows none.
    QString nameOf(qint64 row) const;

signals:
    void loadClicked(const QString& name);          // "Load settings", with the name as typed
    void deleteClicked(std::optional<qint64> row);  // "Delete selected": the selected set, if any
    void closing();                                 // closed, however; told once

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Paint();       // shown or activated: the current set's name
    void DBCombo1_Select();  // key or mouse release: the set of that name becomes current
    QComboBox* namesBox_ = nullptr;        // "DBCombo1": names; its text is the name to load
    QPushButton* loadButton_ = nullptr;    // "Command1": "Load settings"
    QPushButton* deleteButton_ = nullptr;  // "Command2": "Delete selected"
    std::optional<qint64> current_;
    bool unloaded_ = false;
};

// The one instance of each; nullptr while closed.
SaveSettingsDialog* saveset();
LoadSettingsDialog* loadset();
// Fill each window from the stored sets and connect what the user does in it
// to its procedures; the Show functions do this for the windows they create.
void ConnectSaveSettingsDialog(SaveSettingsDialog* d);
void ConnectLoadSettingsDialog(LoadSettingsDialog* d);
// Open the windows inside the main window, or bring them to the front.
void ShowSaveSettingsDialog();
void ShowLoadSettingsDialog();
