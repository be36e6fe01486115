#pragma once
// The Toolbox window (setsingle): the trigger measurement and the centre
// frequency steps. A thin window: it tells what the user did, and
// ShowToolbox connects that to the procedures of Trigger.h.
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Toolbox : public QWidget {
    Q_OBJECT
public:
    explicit Toolbox(QWidget* parent = nullptr);
    ~Toolbox() override;

    // The trigger measurement's status line, shown at once.
    void setStatusText(const QString& text);
    void setLevelText(const QString& text);
    void setStepText(const QString& text);

    // Shows the state as the window is drawn anew: status, unit, trigger
    // level (replacing an entry that was not confirmed), print check box.
    void showState(const QString& status, const QString& unit, const QString& level, bool printAfterTrigger);

signals:
    // Shown, restored or brought to the front: the moments the window is
    // drawn anew, not every repaint of a child (that would undo typing).
    void activated();
    // Every button acts alike for a click, Space or Enter and the
    // accessibility press; the check box tells the user's change only.
    void cursorAClicked();
    void startClicked(const QString& level);
    void stopClicked();
    void printAfterTriggerToggled(bool on);
    void stepClicked(const QString& step, int direction);
    // Enter in the trigger box.
    void levelEntered(const QString& level);
    // Closed or deleted; told once.
    void closing();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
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
    bool unloaded_ = false;

    void Form_Unload();
};

// The one instance; nullptr until it is opened.
Toolbox* setsingle();
// Opens the Toolbox (inside the main window when it offers a place) or
// brings it to the front.
void ShowToolbox();
