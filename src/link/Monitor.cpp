/*
 * Shows serial traffic in a window with three labels: sent characters, received characters, and
 * received byte codes. Tr builds the single window on first use and hands it to the main window.
 * The Monitor functions do nothing unless transmissionMonitor is 1; otherwise they create the
 * window if needed and append each byte as it passes.
 */
#include "Monitor.h"

#include "core/ChildWindow.h"
#include "core/Hooks.h"
#include "core/State.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>

namespace {
// QPointer turns null once the window is destroyed, so a later Tr(true) builds a new one.
QPointer<TransmissionMonitor> instance;

bool MonitorOn()
{
    return G.service.transmissionMonitor == 1;
}

// Each change shows at once: the transaction is still waiting on the line.
void Append(QLabel* label, const QString& text)
{
    label->setText(label->text() + text);
    // Repaints at once because the event loop may not run before the exchange ends.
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
    Label3 = new QLabel(this);
    Label4 = new QLabel(this);
    Label5 = new QLabel(this);
    for (QLabel* l : {Label3, Label4, Label5}) {
        // Plain text shows received bytes literally, never as markup.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setMinimumWidth(300);
    }
    grid->addWidget(Label3, 0, 1);
    grid->addWidget(Label4, 1, 1);
    grid->addWidget(Label5, 2, 1);
}

TransmissionMonitor* Tr(bool create)
{
    if (!instance && create) {
        instance = new TransmissionMonitor;
        AdoptChildWindow(instance);
        RaiseChildWindow(instance);
    }
    return instance;
}

void MonitorClear(bool sent, bool received)
{
    if (!MonitorOn())
        return;
    TransmissionMonitor* t = Tr(true);
    if (sent)
        Empty(t->Label3);
    if (received) {
        Empty(t->Label4);
        Empty(t->Label5);
    }
}

void MonitorSent(uint8_t c)
{
    if (!MonitorOn())
        return;
    Append(Tr(true)->Label3, QString(QChar(c)));
}

void MonitorReceived(uint8_t c)
{
    if (!MonitorOn())
        return;
    TransmissionMonitor* t = Tr(true);
    Append(t->Label4, QString(QChar(c)));
    // Byte 35, for example, appends " 35;".
    Append(t->Label5, QLatin1Char(' ') + QString::number(c) + QLatin1Char(';'));
}
