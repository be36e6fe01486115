#pragma once
// The transmission monitor window "Transmission" (Tr): every character sent
// and received by the serial routines while transmissionMonitor is 1.
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;

class TransmissionMonitor : public QWidget {
    Q_OBJECT
public:
    explicit TransmissionMonitor(QWidget* parent = nullptr);

    QLabel* Label3 = nullptr;  // characters sent
    QLabel* Label4 = nullptr;  // characters received
    QLabel* Label5 = nullptr;  // codes received: " 35;" per character
};

// The one instance, created (and shown in the main window) on first use;
// nullptr until then unless create is true.
TransmissionMonitor* Tr(bool create = false);

// Called by the serial routines; they do nothing unless the monitor is on.
void MonitorClear(bool sent, bool received);
void MonitorSent(uint8_t c);
void MonitorReceived(uint8_t c);
