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

    // The trigger measurement's status line, shown at once.
    void setStatusText(const QString& text);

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
    void step(int direction);

    QLabel* levelCaption_ = nullptr;           // "Label1": "Triggervalue"
    QLineEdit* levelBox_ = nullptr;            // "Text1": trigger level as shown
    QLabel* unitLabel_ = nullptr;              // "Label2"
    QPushButton* cursorAButton_ = nullptr;     // "Command1": "Cursor A -->"
    QPushButton* startButton_ = nullptr;       // "Command2"
    QPushButton* stopButton_ = nullptr;        // "Command3"
    QCheckBox* printAfterTriggerBox_ = nullptr;  // "Check1"
    QLabel* readAfterTriggerLabel_ = nullptr;  // "Label4"
    QLabel* statusLabel_ = nullptr;            // "Label3"
    QGroupBox* stepsFrame_ = nullptr;          // "Frame1": "Freq. Steps"
    QLineEdit* stepBox_ = nullptr;             // "Text2": step in MHz
    QPushButton* stepDownButton_ = nullptr;    // "Command4": "Step -"
    QPushButton* stepUpButton_ = nullptr;      // "Command5": "Step +"
};

// The one instance; nullptr until it is opened.
Toolbox* setsingle();
// Opens the Toolbox (inside the main window when it offers a place) or
// brings it to the front.
void ShowToolbox();
