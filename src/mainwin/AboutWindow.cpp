/*
 * Builds the about window from labels and buttons, fills it from support.ini, and keeps at most
 * one open through a guarded pointer. The window only reports clicks as signals. On its first
 * call, ShowAboutWindow reads the contacts, wires each signal to a handler in this file and adopts
 * the window as a child; later calls only raise and repaint it. Because the window deletes itself
 * on close, the guarded pointer turns null and the next call builds the window and reads the file
 * again. The extraction window runs on its own timer and tick count and shares nothing with the
 * about window.
 */
#include "AboutWindow.h"

#include "preview/ui/Windows.h"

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

#include <utility>

namespace {

// A QPointer rather than a raw pointer: it becomes null when the window deletes itself on close,
// which is how ShowAboutWindow knows it must build a new one.
QPointer<AboutWindow>& instance()
{
    static QPointer<AboutWindow> w;
    return w;
}

}  // namespace

SupportContacts ReadSupportContacts()
{
    // A key missing from the file yields an invalid value whose text is empty, so an absent or
    // partial support.ini gives empty contacts rather than an error.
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

namespace {

// The about window's handlers, on its owner's side.
void Form_Load(AboutWindow* w)
{
    // Read each time a window is built, so a change to support.ini shows at the next opening after
    // a close.
    w->showContacts(ReadSupportContacts());
}

void Command1_Click(AboutWindow* w)
{
    CloseChildWindow(w);
}

void Command2_Click()
{
    OpenFaxSupport();
}

// The support window asks first whether an e-mail client is installed.
void Command3_Click()
{
    OpenMailSupport();
}

void Label14_Click(const QString& homepage)
{
    OpenHomepage(homepage);
}

}  // namespace

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("About/Support"));
    setAttribute(Qt::WA_DeleteOnClose);

    programLabel_ = new QLabel(QStringLiteral("RK720N"), this);
    QFont big = programLabel_->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    programLabel_->setFont(big);
    noticeLabel_ = new QLabel(this);
    noticeLabel_->setWordWrap(true);
    supportLabel_ = new QLabel(QStringLiteral("Support:"), this);
    makerLabel_ = new QLabel(this);
    phoneLabel_ = new QLabel(this);
    faxLabel_ = new QLabel(this);
    emailLabel_ = new QLabel(this);
    emailLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    homepageLabel_ = new QLabel(this);
    homepageLabel_->setCursor(Qt::PointingHandCursor);
    // The label gets its clicks through eventFilter, since a QLabel has no clicked signal of its
    // own.
    homepageLabel_->installEventFilter(this);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    faxButton_ = new QPushButton(QStringLiteral("Fax support"), this);
    mailButton_ = new QPushButton(QStringLiteral("E-mail support"), this);
    const std::pair<QWidget*, const char*> names[] = {
        {programLabel_, "Label1"}, {noticeLabel_, "Label2"}, {supportLabel_, "Label5"}, {makerLabel_, "Label6"},
        {phoneLabel_, "Label7"},   {faxLabel_, "Label8"},    {emailLabel_, "Label13"},  {homepageLabel_, "Label14"},
        {okButton_, "Command1"},   {faxButton_, "Command2"}, {mailButton_, "Command3"}};
    for (const auto& [w, name] : names)
        w->setObjectName(QLatin1String(name));

    auto* layout = new QVBoxLayout(this);
    for (QLabel* l : {programLabel_, noticeLabel_, supportLabel_, makerLabel_, phoneLabel_, faxLabel_, emailLabel_,
                      homepageLabel_})
        layout->addWidget(l);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(faxButton_);
    buttons->addWidget(mailButton_);
    buttons->addStretch();
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);

    connect(okButton_, &QPushButton::clicked, this, &AboutWindow::okClicked);
    connect(faxButton_, &QPushButton::clicked, this, &AboutWindow::faxSupportClicked);
    connect(mailButton_, &QPushButton::clicked, this, &AboutWindow::mailSupportClicked);
}

void AboutWindow::showContacts(const SupportContacts& c)
{
    noticeLabel_->setText(c.notice);
    makerLabel_->setText(c.maker);
    // The prefix appears only with a number: an empty phone or fax leaves its label blank instead
    // of showing a bare "Tel.: " or "Fax: ".
    phoneLabel_->setText(c.phone.isEmpty() ? QString() : QStringLiteral("Tel.: ") + c.phone);
    faxLabel_->setText(c.fax.isEmpty() ? QString() : QStringLiteral("Fax: ") + c.fax);
    emailLabel_->setText(c.email);
    homepage_ = c.homepage;
    // Shown as plain text: the address is opened by the click handler only.
    homepageLabel_->setText(c.homepage);
    QFont f = homepageLabel_->font();
    // Underlined only when there is an address, so an empty homepage carries no link-like mark.
    f.setUnderline(!c.homepage.isEmpty());
    homepageLabel_->setFont(f);
    faxButton_->setEnabled(true);
    mailButton_->setEnabled(true);
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* e)
{
    // Reacts to the release rather than the press, and hands every event on to the base filter, so
    // the label still processes it as usual.
    if (watched == homepageLabel_ && e->type() == QEvent::MouseButtonRelease)
        emit homepageClicked(homepage_);
    return QWidget::eventFilter(watched, e);
}

AboutWindow* about()
{
    return instance();
}

void ShowAboutWindow()
{
    // Builds and wires a window only when none is open; the lambdas use the window as their
    // context object, so their connections end when it is deleted.
    if (!instance()) {
        auto* w = new AboutWindow;
        Form_Load(w);
        QObject::connect(w, &AboutWindow::okClicked, w, [w] { Command1_Click(w); });
        QObject::connect(w, &AboutWindow::faxSupportClicked, w, [] { Command2_Click(); });
        QObject::connect(w, &AboutWindow::mailSupportClicked, w, [] { Command3_Click(); });
        QObject::connect(w, &AboutWindow::homepageClicked, w, [](const QString& homepage) { Label14_Click(homepage); });
        instance() = w;
        AdoptChildWindow(w);
    }
    // Runs for a new window and an already open one alike.
    RaiseChildWindow(instance());
    instance()->update();
}

ExtractWindow::ExtractWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Extract"));
    messageLabel_ = new QLabel(QStringLiteral("Please wait. Extracting datas"), this);
    messageLabel_->setObjectName(QStringLiteral("Label1"));
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
    // With a range of 0..100 and a tick every 100 ms, the bar is full after 100 ticks, about ten
    // seconds.
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(messageLabel_);
    layout->addWidget(progressBar_);
    tickTimer_ = new QTimer(this);
    tickTimer_->setObjectName(QStringLiteral("Timer1"));
    tickTimer_->setInterval(100);
    connect(tickTimer_, &QTimer::timeout, this, &ExtractWindow::Timer1_Timer);
    // Resets the count before the timer starts, so the first tick shows 1.
    Form_Load();
    tickTimer_->start();
}

void ExtractWindow::Form_Load()
{
    ticks_ = 0;
}

void ExtractWindow::Timer1_Timer()
{
    // A full bar stays full: the count never runs past the bar's end.
    if (ticks_ < progressBar_->maximum())
        ++ticks_;
    progressBar_->setValue(ticks_);
    // Reaching the maximum stops the ticking; a later manual tick leaves ticks_ at 100.
    if (ticks_ >= progressBar_->maximum())
        tickTimer_->stop();
}
