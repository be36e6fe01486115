#pragma once
// The Toolbox window (setsingle): the trigger measurement and the centre
// frequency steps. A thin window: its handlers read the boxes and call the
// procedures of Trigger.h.
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Toolbox : public QWidget {
public:
    explicit Toolbox(QWidget* parent = nullptr);
    ~Toolbox() override;

    QLabel* Label1 = nullptr;       // "Triggervalue"
    QLineEdit* Text1 = nullptr;     // trigger level as shown
    QLabel* Label2 = nullptr;       // unit name
    QPushButton* Command1 = nullptr;  // "Cursor A -->"
    QPushButton* Command2 = nullptr;  // "Start"
    QPushButton* Command3 = nullptr;  // "Stop"
    QCheckBox* Check1 = nullptr;    // print after trigger
    QLabel* Label4 = nullptr;       // "Read signal after trigger"
    QLabel* Label3 = nullptr;       // status
    QGroupBox* Frame1 = nullptr;    // "Freq. Steps"
    QLineEdit* Text2 = nullptr;     // step in MHz
    QPushButton* Command4 = nullptr;  // "Step -"
    QPushButton* Command5 = nullptr;  // "Step +"

    // Handlers. The buttons' ones run for a click, Space or Enter and the
    // accessibility press alike; the check box's for the user's change.
    void Command1_MouseUp();
    void Command2_Click();
    void Command3_Click();
    void Check1_MouseUp();
    void Command4_MouseUp();
    void Command5_MouseUp();
    // Enter in the trigger box takes its value; true (the key is consumed).
    bool Text1_Enter();
    // Shows the state: status, unit, trigger level (replacing an entry that
    // was not confirmed), print check box. Runs when the window is shown,
    // restored or activated.
    void Form_Paint();
    void Form_Unload();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void step(int direction);
};

// The one instance; nullptr until it is opened.
Toolbox* setsingle();
// Opens the Toolbox (inside the main window when it offers a place) or
// brings it to the front.
void ShowToolbox();
