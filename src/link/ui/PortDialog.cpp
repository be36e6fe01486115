/*
 * The serial port dialog: radio groups for port and baud rate plus the device beside each port.
 * ConnectPortDialog fills it from G.link and routes its three signals to the handlers here. "&Ok"
 * drops an online link, stores the chosen rate and port and connects. The static pointer `current`
 * follows the most recently constructed dialog, so the port search's hook can close it and
 * OpenPortDialog can report it. ShowPortDialog runs it modally on the stack.
 */
#include "PortDialog.h"

#include "link/Connection.h"
#include "link/Protocol.h"
#include "link/Serial.h"
#include "core/BusyFlag.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "platform/SerialPort.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Guarded pointer to the last dialog constructed; it turns null once that dialog is destroyed, as
// the stack dialog of ShowPortDialog is when exec returns.
QPointer<PortDialog> current;

void Form_Load(PortDialog* dialog)
{
    for (int n = 1; n <= 4; ++n)
        dialog->showPortDevice(n, PortDevice(n));
    dialog->showSelection(G.link.comPort, G.link.baudRate);
}

// "&Ok" stores the chosen rate and port (0 keeps the stored one) and connects.
void cbok_Click(PortDialog* dialog, int baudRate, int comPort)
{
    // An online link is disconnected and marked offline before the stored rate and port are
    // changed.
    if (LinkPortOpen() && G.link.linkOnline == 1) {
        DisconnectAnalyzer();
        G.link.linkOnline = 0;
    }
    SetBusy();
    // A value of 0 keeps the stored setting: with no port checked, okClicked passes 0 and
    // G.link.comPort stays as it was.
    if (baudRate > 0)
        G.link.baudRate = baudRate;
    if (comPort >= 1)
        G.link.comPort = int16_t(comPort);
    ConnectAnalyzer();
    dialog->accept();
}

void Command1_Click()
{
    AutosearchPort();
}

}  // namespace

PortDialog::PortDialog(QWidget* parent) : QDialog(parent)
{
    current = this;
    setObjectName(QStringLiteral("boxcom"));
    setWindowTitle(QStringLiteral("Serial port setup"));
    // The dialog lives on the stack in ShowPortDialog; deleting it on close as well would destroy
    // it twice.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* frame2 = new QGroupBox(QStringLiteral("Baudrate:"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* baudLayout = new QVBoxLayout(frame2);
    bauds_ = new QButtonGroup(this);
    for (int i = 0; i < int(proto::BaudRates.size()); ++i) {
        auto* b = new QRadioButton(QString::number(proto::BaudRates[size_t(i)]), frame2);
        b->setObjectName(QStringLiteral("baud%1").arg(i + 1));
        // Ids start at 1, so id - 1 indexes proto::BaudRates; checkedId gives -1 when no button is
        // checked.
        bauds_->addButton(b, i + 1);
        baudLayout->addWidget(b);
    }

    auto* frame1 = new QGroupBox(QStringLiteral("Port:"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* portLayout = new QGridLayout(frame1);
    ports_ = new QButtonGroup(this);
    for (int n = 1; n <= 4; ++n) {
        auto* p = new QRadioButton(QStringLiteral("Com%1").arg(n), frame1);
        p->setObjectName(QStringLiteral("port%1").arg(n));
        // A port's id is its number, so checkedId is the port number itself.
        ports_->addButton(p, n);
        portLayout->addWidget(p, n - 1, 0);
        // The device behind each port, so the user knows what "Com3" is here.
        auto* device = new QLabel(frame1);
        device->setObjectName(QStringLiteral("device%1").arg(n));
        portLayout->addWidget(device, n - 1, 1);
        deviceLabels_[n - 1] = device;
    }

    autosearchButton_ = new QPushButton(QStringLiteral("Autosearch"), this);
    autosearchButton_->setToolTip(QStringLiteral("Search the connected analyser"));
    exitButton_ = new QPushButton(QStringLiteral("E&xit"), this);
    okButton_ = new QPushButton(QStringLiteral("&Ok"), this);
    okButton_->setDefault(true);
    autosearchButton_->setObjectName(QStringLiteral("Command1"));
    exitButton_->setObjectName(QStringLiteral("cbabbruch"));
    okButton_->setObjectName(QStringLiteral("cbok"));

    auto* options = new QHBoxLayout;
    options->addWidget(frame1);
    options->addWidget(frame2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(autosearchButton_);
    buttons->addStretch();
    buttons->addWidget(exitButton_);
    buttons->addWidget(okButton_);
    auto* main = new QVBoxLayout(this);
    main->addLayout(options);
    main->addLayout(buttons);
    // Tab as the eye reads: the ports at the left, then the rates, then the buttons.
    QList<QWidget*> order;
    for (QAbstractButton* b : ports_->buttons())
        order << b;
    for (QAbstractButton* b : bauds_->buttons())
        order << b;
    order << autosearchButton_;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(okButton_, &QPushButton::clicked, this, [this] {
        const int b = bauds_->checkedId();
        // With the third rate checked, id 3 gives BaudRates[2]; with no port checked, checkedId
        // gives -1 and std::max turns it into 0.
        emit okClicked(b >= 1 ? proto::BaudRates[size_t(b - 1)] : 0, std::max(ports_->checkedId(), 0));
    });
    connect(autosearchButton_, &QPushButton::clicked, this, &PortDialog::autosearchClicked);
    connect(exitButton_, &QPushButton::clicked, this, &PortDialog::exitClicked);
}

PortDialog::~PortDialog() = default;

void PortDialog::showPortDevice(int comPort, const QString& device)
{
    // A port number outside 1..4 is ignored rather than indexing past the four labels.
    if (comPort >= 1 && comPort <= 4)
        deviceLabels_[comPort - 1]->setText(device);
}

void PortDialog::showSelection(int comPort, int baudRate)
{
    // An exclusive group cannot uncheck its checked button, so exclusivity is lifted while the
    // state is set; a rate or port not offered then leaves every button unchecked.
    ports_->setExclusive(false);
    bauds_->setExclusive(false);
    for (QAbstractButton* b : ports_->buttons())
        b->setChecked(b == ports_->button(comPort));
    for (QAbstractButton* b : bauds_->buttons())
        b->setChecked(proto::BaudRates[size_t(bauds_->id(b) - 1)] == baudRate);
    ports_->setExclusive(true);
    bauds_->setExclusive(true);
}

void ConnectPortDialog(PortDialog* dialog)
{
    Form_Load(dialog);
    QObject::connect(dialog, &PortDialog::okClicked, dialog,
                     [dialog](int baudRate, int comPort) { cbok_Click(dialog, baudRate, comPort); });
    QObject::connect(dialog, &PortDialog::autosearchClicked, dialog, [] { Command1_Click(); });
    QObject::connect(dialog, &PortDialog::exitClicked, dialog, &QDialog::reject);
    // Each connected dialog installs the hook again; it closes whichever dialog `current` points
    // to.
    Hooks().closePortDialog = [] { ClosePortDialog(); };
}

void ShowPortDialog(QWidget* parent)
{
    // While the program is busy no dialog is shown at all.
    if (G.ui.busy == 1)
        return;
    PortDialog dialog(parent);
    ConnectPortDialog(&dialog);
    // exec blocks until accept or reject; the dialog is destroyed on return and `current` becomes
    // null.
    dialog.exec();
}

void ClosePortDialog()
{
    if (current)
        current->accept();
}

PortDialog* OpenPortDialog()
{
    // A dialog that exists but is hidden counts as not open.
    return current && current->isVisible() ? current.data() : nullptr;
}
