/*
 * The transmission monitor window: three plain-text labels for characters sent, characters
 * received and the codes received, each growing by one entry per call. The hooks installed by
 * InstallMonitorHooks route the serial routines' characters here, and every hook call goes through
 * TransmissionMonitorWindow(true), so the first one creates and shows the window. The single
 * instance is held through a guarded pointer, so a closed and deleted window is rebuilt on the
 * next character.
 */
#include "Monitor.h"

#include "core/ChildWindow.h"
#include "core/Hooks.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>

namespace {
// QPointer becomes null when the window is deleted, so TransmissionMonitorWindow builds a new one
// instead of using a dangling pointer.
QPointer<TransmissionMonitor> instance;

// Each change shows at once: the transaction is still waiting on the line.
void Append(QLabel* label, const QString& text)
{
    label->setText(label->text() + text);
    label->repaint();
}

void Empty(QLabel* label)
{
    label->clear();
    label->repaint();
}
}  // namespace

TransmissionMonitor::TransmissionMonitor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Tr"));
    setWindowTitle(QStringLiteral("Transmission"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Send"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Receive"), this), 1, 0);
    sentLabel_ = new QLabel(this);
    receivedLabel_ = new QLabel(this);
    codesLabel_ = new QLabel(this);
    sentLabel_->setObjectName(QStringLiteral("Label3"));
    receivedLabel_->setObjectName(QStringLiteral("Label4"));
    codesLabel_->setObjectName(QStringLiteral("Label5"));
    for (QLabel* l : {sentLabel_, receivedLabel_, codesLabel_}) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setMinimumWidth(300);
    }
    grid->addWidget(sentLabel_, 0, 1);
    grid->addWidget(receivedLabel_, 1, 1);
    grid->addWidget(codesLabel_, 2, 1);
}

void TransmissionMonitor::clearSent()
{
    Empty(sentLabel_);
}

void TransmissionMonitor::clearReceived()
{
    Empty(receivedLabel_);
    Empty(codesLabel_);
}

void TransmissionMonitor::appendSent(uint8_t c)
{
    // QChar from the byte takes it as the Latin-1 code point of the same number, so a control byte
    // such as 13 is appended as that control character.
    Append(sentLabel_, QString(QChar(c)));
}

void TransmissionMonitor::appendReceived(uint8_t c)
{
    Append(receivedLabel_, QString(QChar(c)));
    Append(codesLabel_, QLatin1Char(' ') + QString::number(c) + QLatin1Char(';'));
}

TransmissionMonitor* TransmissionMonitorWindow(bool create)
{
    // With create false this only reports the current window, which may be nullptr.
    if (!instance && create) {
        instance = new TransmissionMonitor;
        AdoptChildWindow(instance);
        RaiseChildWindow(instance);
    }
    return instance;
}

void InstallMonitorHooks()
{
    UiHooks& h = Hooks();
    h.monitorClear = [](bool sent, bool received) {
        // Clearing also creates the window when there is none, so a cleared monitor is always on
        // screen.
        TransmissionMonitor* t = TransmissionMonitorWindow(true);
        if (sent)
            t->clearSent();
        if (received)
            t->clearReceived();
    };
    h.monitorSent = [](uint8_t c) { TransmissionMonitorWindow(true)->appendSent(c); };
    h.monitorReceived = [](uint8_t c) { TransmissionMonitorWindow(true)->appendReceived(c); };
}
