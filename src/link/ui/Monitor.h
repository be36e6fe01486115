#pragma once
// The transmission monitor window "Transmission" (Tr): every character sent
// and received by the serial routines while transmissionMonitor is 1, which
// reach it through the monitor hooks.
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;

class TransmissionMonitor : public QWidget {
    Q_OBJECT
public:
    explicit TransmissionMonitor(QWidget* parent = nullptr);

    // Each change shows at once: the transaction is still waiting on the line.
    void clearSent();
    void clearReceived();
    void appendSent(uint8_t c);
    // The character, and its code as " 35;".
    void appendReceived(uint8_t c);

private:
    QLabel* sentLabel_ = nullptr;      // "Label3": characters sent
    QLabel* receivedLabel_ = nullptr;  // "Label4": characters received
    QLabel* codesLabel_ = nullptr;     // "Label5": codes received
};

// The one instance, created (and shown in the main window) on first use;
// nullptr until then unless create is true.
TransmissionMonitor* TransmissionMonitorWindow(bool create = false);

// Fills in the monitor hooks: the serial routines' first character while the
// monitor is on brings the window up.
void InstallMonitorHooks();
