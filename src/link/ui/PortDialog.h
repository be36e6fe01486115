#pragma once
// The serial port dialog "Serial port setup" (boxcom): port Com1..Com4 with
// the device each stands for, baud rate, "&Ok" connects, "Autosearch" looks
// for the analyzer on ports 1 to 4, "E&xit" changes nothing.
#include <QDialog>

class QButtonGroup;
class QLabel;
class QPushButton;

class PortDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortDialog(QWidget* parent = nullptr);
    ~PortDialog() override;

    // Selects the port and the baud rate shown; a value outside the offered
    // ones selects nothing.
    void showSelection(int comPort, int baudRate);
    // The device that port 1..4 stands for, beside it.
    void showPortDevice(int comPort, const QString& device);

signals:
    // The chosen baud rate and port, 0 where none is selected.
    void okClicked(int baudRate, int comPort);
    void autosearchClicked();
    void exitClicked();

private:
    QButtonGroup* ports_ = nullptr;              // "port(1)".."port(4)" as "port1".."port4"
    QButtonGroup* bauds_ = nullptr;              // "baud(1)".."baud(5)" as "baud1".."baud5"
    QLabel* deviceLabels_[4] = {};               // "device1".."device4"
    QPushButton* autosearchButton_ = nullptr;    // "Command1"
    QPushButton* exitButton_ = nullptr;          // "cbabbruch"
    QPushButton* okButton_ = nullptr;            // "cbok"
};

// Shows the stored selection, connects what the user does in the dialog to
// its handlers and the port search's hook to the dialog; called wherever one
// is created.
void ConnectPortDialog(PortDialog* dialog);
// Opens the dialog modally, unless the program is busy.
void ShowPortDialog(QWidget* parent);
// Closes the dialog when it is open (the port search found the analyzer).
void ClosePortDialog();
// The open dialog, if any.
PortDialog* OpenPortDialog();
