/*
 * Runs the AutoStore window, which mirrors the shared autostore state and passes its buttons to
 * the functions of Autostore.h, writing back each Start/Pause caption they return.
 * ShowAutostoreWindow installs three hooks and opens the window. Later, a store that succeeds or
 * fails reopens the closed window with byStore true, so the running number carries on. A change of
 * the next store time only reaches a window that is already open. The single window is reached
 * through a guarded pointer that autost() returns.
 */
#include "AutostoreWindow.h"

#include "Autostore.h"
#include "core/ChildWindow.h"
#include "core/Hooks.h"
#include "SaveMeasurement.h"
#include "core/State.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// A QPointer turns null by itself once the window, deleted on close, is destroyed, so the hooks
// can test it before each use.
QPointer<AutostoreWindow> current;

// Drops trailing spaces only; other trailing whitespace stays.
QString rightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

void setCaption(QPushButton* b, autostore::ButtonCaption c)
{
    // Unchanged leaves the text as it is, so a command that changes nothing keeps the caption.
    if (c == autostore::ButtonCaption::Start)
        b->setText(QStringLiteral("Start"));
    else if (c == autostore::ButtonCaption::Pause)
        b->setText(QStringLiteral("Pause"));
}

AutostoreWindow* open(bool byStore)
{
    return OpenChildWindow(current, byStore);
}

void installHooks()
{
    Hooks().autostoreFileStored = [](const QString& path) {
        // A store while the window is closed opens it with byStore true, which skips
        // autostore::Open and keeps the running number.
        AutostoreWindow* w = current ? current.data() : open(true);
        w->showStoredFile(path);
    };
    Hooks().autostoreStoreFailed = [](const QString& line) {
        AutostoreWindow* w = current ? current.data() : open(true);
        w->showStoreFailed(line);
    };
    Hooks().autostoreNextChanged = [](const QDateTime& next) {
        // Unlike the two hooks above, a new next-store time never opens the window.
        if (current)
            current->setNextStoreText(autostore::LongTimeText(next));
    };
}

}  // namespace

AutostoreWindow::AutostoreWindow(bool byStore, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("autost"));
    setWindowTitle(QStringLiteral("AutoStore"));
    setAttribute(Qt::WA_DeleteOnClose);

    frame_ = new QFrame(this);
    frame_->setFrameShape(QFrame::StyledPanel);
    fileButton_ = new QPushButton(QStringLiteral("Select &Filename"), frame_);
    fileButton_->setToolTip(QStringLiteral("Select the filename for the storage"));
    fileLabel_ = new QLabel(QStringLiteral("Filename"), frame_);
    intervalCaption_ = new QLabel(QStringLiteral("Store every"), frame_);
    intervalBox_ = new QLineEdit(QStringLiteral("10"), frame_);
    intervalBox_->setToolTip(QStringLiteral("Set the waittime between to saved signals"));
    secondsLabel_ = new QLabel(QStringLiteral("seconds"), frame_);
    printAfterStoreBox_ = new QCheckBox(QStringLiteral("Print after storage"), frame_);
    printAfterStoreBox_->setToolTip(
        QStringLiteral("Set this function to the on position to print teh measurement after storage"));
    nextCaption_ = new QLabel(QStringLiteral("Next storage:"), frame_);
    nextLabel_ = new QLabel(frame_);
    failureLabel_ = new QLabel(frame_);
    failureLabel_->setTextFormat(Qt::PlainText);
    failureLabel_->setStyleSheet(QStringLiteral("color: #b00000"));
    startButton_ = new QPushButton(QStringLiteral("&Start"), this);
    startButton_->setToolTip(QStringLiteral("Start the autostore function"));
    stopButton_ = new QPushButton(QStringLiteral("S&top"), this);
    stopButton_->setToolTip(QStringLiteral("Stop the autostore function"));
    exitButton_ = new QPushButton(QStringLiteral("E&xit"), this);

    // The documented control names, by which a trace or a test finds them.
    const std::pair<QWidget*, const char*> names[] = {
        {frame_, "Frame1"},          {fileButton_, "Command1"},  {fileLabel_, "Label1"},
        {intervalCaption_, "Label3"}, {intervalBox_, "Text1"},    {secondsLabel_, "Label2"},
        {printAfterStoreBox_, "Check1"}, {nextCaption_, "Label5"}, {nextLabel_, "Label4"},
        {failureLabel_, "Label6"},   {startButton_, "Command2"}, {stopButton_, "Command4"},
        {exitButton_, "Command3"},
    };
    for (const auto& [control, name] : names)
        control->setObjectName(QLatin1String(name));

    auto* grid = new QGridLayout(frame_);
    grid->addWidget(fileButton_, 0, 0);
    grid->addWidget(fileLabel_, 0, 1, 1, 3);
    grid->addWidget(intervalCaption_, 1, 0);
    grid->addWidget(intervalBox_, 1, 1);
    grid->addWidget(secondsLabel_, 1, 2);
    grid->addWidget(printAfterStoreBox_, 2, 0, 1, 3);
    grid->addWidget(nextCaption_, 3, 0);
    grid->addWidget(nextLabel_, 3, 1, 1, 3);
    grid->addWidget(failureLabel_, 4, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton_);
    buttons->addWidget(stopButton_);
    buttons->addWidget(exitButton_);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame_);
    outer->addLayout(buttons);

    // Form_Load
    if (!byStore)
        autostore::Open();
    // These values are filled in before any signal is connected, so setChecked here does not run
    // Check1_Click and write the flag straight back.
    intervalBox_->setText(autostore::IntervalText(G.autostore.autostoreInterval));
    printAfterStoreBox_->setChecked(G.autostore.autostorePrint == 1);
    fileLabel_->setText(rightTrimmed(G.autostore.autostoreBaseName));
    failureLabel_->setText(AutostoreFailure());
    // The failure line is visible only when AutostoreFailure reports one, for example after the
    // window was reopened during a failing series.
    failureLabel_->setVisible(!failureLabel_->text().isEmpty());

    connect(printAfterStoreBox_, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    connect(fileButton_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(startButton_, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(exitButton_, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(stopButton_, &QPushButton::clicked, this, [this] { Command4_Click(); });
    intervalBox_->installEventFilter(this);
}

void AutostoreWindow::showStoredFile(const QString& path)
{
    fileLabel_->setText(path.trimmed());
    // A store that worked clears the failure that stood until then.
    failureLabel_->hide();
}

// The label keeps the last file that was stored; the failure stands beside it
// until a store works again.
void AutostoreWindow::showStoreFailed(const QString& line)
{
    failureLabel_->setText(line);
    failureLabel_->show();
    // When the failure has turned autostore off while the caption still reads "Pause", the caption
    // goes back to "Start". Otherwise a click would be offered the wrong command.
    if (G.autostore.autostoreOn == 0 && startButton_->text() == QLatin1String("Pause"))
        setCaption(startButton_, autostore::ButtonCaption::Start);
}

void AutostoreWindow::setNextStoreText(const QString& text)
{
    nextLabel_->setText(text);
}

void AutostoreWindow::Check1_Click()
{
    G.autostore.autostorePrint = printAfterStoreBox_->isChecked() ? 1 : 0;
}

void AutostoreWindow::Command1_Click()
{
    // No file dialog is opened while the application is busy.
    if (G.ui.busy)
        return;
    FileDialogSpec spec;
    spec.title = QStringLiteral("Save Data");
    spec.filter = QStringLiteral("Measurement (*.mes)");
    spec.defaultSuffix = QStringLiteral("MES");
    spec.initialPath = rightTrimmed(G.autostore.autostoreBaseName);
    spec.mustExist = false;
    const auto chosen = dialogs().saveFile(spec);
    if (!chosen)
        return;
    // A name with another extension keeps the previous base name. The label is still rewritten
    // from that old base. For example, "/data/run.MES" gives the base "/data/run", while
    // "/data/run.txt" changes nothing but the label.
    if (const auto base = autostore::BaseNameFromChosen(*chosen))
        G.autostore.autostoreBaseName = *base;
    fileLabel_->setText(autostore::ChosenLabel(G.autostore.autostoreBaseName));
}

void AutostoreWindow::Command2_Click()
{
    setCaption(startButton_, autostore::StartOrPause());
}

void AutostoreWindow::Command4_Click()
{
    setCaption(startButton_, autostore::Stop());
}

void AutostoreWindow::Command3_Click()
{
    if (autostore::Exit())
        CloseChildWindow(this);
}

void AutostoreWindow::Text1_Commit()
{
    // The text is parsed against the current value. For example, "12.6" gives 13, "2" gives 5, and
    // "abc" or "99999" keep the current interval.
    G.autostore.autostoreInterval = autostore::IntervalFromText(intervalBox_->text(), G.autostore.autostoreInterval);
    // The box is rewritten in the form IntervalText gives, so an entry that was limited or refused
    // shows the value actually held.
    intervalBox_->setText(autostore::IntervalText(G.autostore.autostoreInterval));
}

bool AutostoreWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == intervalBox_) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Text1_Commit();
                // Enter is consumed after the commit, so the key goes no further than the box.
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            // Leaving the box commits as well, but the event is passed on so the line edit still
            // handles its own focus loss.
            Text1_Commit();
        }
    }
    return QWidget::eventFilter(watched, e);
}

AutostoreWindow* autost()
{
    // Null while the window is closed.
    return current;
}

void ShowAutostoreWindow()
{
    // The hooks are set again on each call, replacing the same three handlers.
    installHooks();
    // A window opened from the menu starts with byStore false, which resets the running number to
    // 0.
    open(false);
}
