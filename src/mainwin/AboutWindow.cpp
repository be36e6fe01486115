#include "AboutWindow.h"

#include "preview/Windows.h"

#include "ExternalLinks.h"
#include "core/ChildWindow.h"
#include "core/Hooks.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPointer<AboutWindow>& instance()
{
    static QPointer<AboutWindow> w;
    return w;
}


}  // namespace

SupportContacts ReadSupportContacts()
{
    QSettings ini(ProgramFile(QStringLiteral("support.ini")), QSettings::IniFormat);
    SupportContacts c;
    c.notice = ini.value(QStringLiteral("notice")).toString();
    c.maker = ini.value(QStringLiteral("maker")).toString();
    c.phone = ini.value(QStringLiteral("phone")).toString();
    c.fax = ini.value(QStringLiteral("fax")).toString();
    c.email = ini.value(QStringLiteral("email")).toString();
    c.homepage = ini.value(QStringLiteral("homepage")).toString();
    return c;
}

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("About/Support"));
    setAttribute(Qt::WA_DeleteOnClose);

    Label1 = new QLabel(QStringLiteral("RK720N"), this);
    QFont big = Label1->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    Label1->setFont(big);
    Label2 = new QLabel(this);
    Label2->setWordWrap(true);
    Label5 = new QLabel(QStringLiteral("Support:"), this);
    Label6 = new QLabel(this);
    Label7 = new QLabel(this);
    Label8 = new QLabel(this);
    Label13 = new QLabel(this);
    Label13->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label14 = new QLabel(this);
    Label14->setCursor(Qt::PointingHandCursor);
    Label14->installEventFilter(this);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command2 = new QPushButton(QStringLiteral("Fax support"), this);
    Command3 = new QPushButton(QStringLiteral("E-mail support"), this);

    auto* layout = new QVBoxLayout(this);
    for (QLabel* l : {Label1, Label2, Label5, Label6, Label7, Label8, Label13, Label14})
        layout->addWidget(l);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    buttons->addStretch();
    buttons->addWidget(Command1);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &AboutWindow::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &AboutWindow::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &AboutWindow::Command3_Click);
    Form_Load();
}

void AboutWindow::Form_Load()
{
    const SupportContacts c = ReadSupportContacts();
    Label2->setText(c.notice);
    Label6->setText(c.maker);
    Label7->setText(c.phone.isEmpty() ? QString() : QStringLiteral("Tel.: ") + c.phone);
    Label8->setText(c.fax.isEmpty() ? QString() : QStringLiteral("Fax: ") + c.fax);
    Label13->setText(c.email);
    homepage_ = c.homepage;
    // Shown as plain text: the address is opened by the click handler only.
    Label14->setText(c.homepage);
    QFont f = Label14->font();
    f.setUnderline(!c.homepage.isEmpty());
    Label14->setFont(f);
    Command2->setEnabled(true);
    Command3->setEnabled(true);
}

void AboutWindow::Command1_Click()
{
    CloseChildWindow(this);
}

void AboutWindow::Command2_Click()
{
    OpenFaxSupport();
}

// The support window asks first whether an e-mail client is installed.
void AboutWindow::Command3_Click()
{
    OpenMailSupport();
}

void AboutWindow::Label14_Click()
{
    OpenHomepage(homepage_);
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Label14 && e->type() == QEvent::MouseButtonRelease)
        Label14_Click();
    return QWidget::eventFilter(watched, e);
}

AboutWindow* about()
{
    return instance();
}

void ShowAboutWindow()
{
    OpenChildWindow(instance())->update();
}

ExtractWindow::ExtractWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Extract"));
    Label1 = new QLabel(QStringLiteral("Please wait. Extracting datas"), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &ExtractWindow::Timer1_Timer);
    Form_Load();
    Timer1->start();
}

void ExtractWindow::Form_Load()
{
    ticks_ = 0;
}

void ExtractWindow::Timer1_Timer()
{
    // A full bar stays full: the count never runs past the bar's end.
    if (ticks_ < ProgressBar1->maximum())
        ++ticks_;
    ProgressBar1->setValue(ticks_);
    if (ticks_ >= ProgressBar1->maximum())
        Timer1->stop();
}
