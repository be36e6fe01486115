#pragma once
// The serial port dialog "Serial port setup" (boxcom): port Com1..Com4 with
// the device each stands for, baud rate, "&Ok" connects, "Autosearch" looks
// for the analyzer on ports 1 to 4, "E&xit" changes nothing.
#include <QDialog>

class QButtonGroup;
class QPushButton;
class QRadioButton;

class PortDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortDialog(QWidget* parent = nullptr);
    ~PortDialog() override;

    // Option buttons by their documented indices: port(1..4), baud(1..5).
    QRadioButton* port(int n) const;
    QRadioButton* baud(int n) const;
    QPushButton* Command1 = nullptr;    // "Autosearch"
    QPushButton* cbabbruch = nullptr;   // "E&xit"
    QPushButton* cbok = nullptr;        // "&Ok"

    void Form_Load();
    void cbok_Click();
    void Command1_Click();
    void cbabbruch_Click();

private:
    QButtonGroup* ports_ = nullptr;
    QButtonGroup* bauds_ = nullptr;
};

// Opens the dialog modally, unless the program is busy.
void ShowPortDialog(QWidget* parent);
// Closes the dialog when it is open (the port search found the analyzer).
void ClosePortDialog();
// The open dialog, if any.
PortDialog* OpenPortDialog();
