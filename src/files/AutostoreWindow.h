#pragma once
// The "AutoStore" window (autost): a thin window over the functions of
// Autostore.h.
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class AutostoreWindow : public QWidget {
public:
    // byStore: opened by a store while it was closed; the running number
    // then carries on instead of starting again at 0.
    explicit AutostoreWindow(bool byStore = false, QWidget* parent = nullptr);

    QPushButton* Command1 = nullptr;  // "Select &Filename"
    QLabel* Label1 = nullptr;         // the file name
    QLabel* Label3 = nullptr;         // "Store every"
    QLineEdit* Text1 = nullptr;       // the interval
    QLabel* Label2 = nullptr;         // "seconds"
    QCheckBox* Check1 = nullptr;      // "Print after storage"
    QLabel* Label5 = nullptr;         // "Next storage:"
    QLabel* Label4 = nullptr;         // time of the next store
    QLabel* Label6 = nullptr;         // the last store that failed, until one works
    QPushButton* Command2 = nullptr;  // "&Start" / "Pause" / "Start"
    QPushButton* Command4 = nullptr;  // "S&top"
    QPushButton* Command3 = nullptr;  // "E&xit"
    QFrame* Frame1 = nullptr;

    void Check1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Text1_Commit();  // Enter and leaving the box

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// The one instance; nullptr while the window is closed.
AutostoreWindow* autost();
