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

namespace {

QPointer<AutostoreWindow> current;

QString rightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

void setCaption(QPushButton* b, autostore::ButtonCaption c)
{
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
        AutostoreWindow* w = current ? current.data() : open(true);
        w->Label1->setText(path.trimmed());
        w->Label6->hide();
    };
    // The label keeps the last file that was stored; the failure stands
    // beside it until a store works again.
    Hooks().autostoreStoreFailed = [](const QString& line) {
        AutostoreWindow* w = current ? current.data() : open(true);
        w->Label6->setText(line);
        w->Label6->show();
        if (G.autostore.autostoreOn == 0 && w->Command2->text() == QLatin1String("Pause"))
            setCaption(w->Command2, autostore::ButtonCaption::Start);
    };
    Hooks().autostoreNextChanged = [](const QDateTime& next) {
        if (current)
            current->Label4->setText(autostore::LongTimeText(next));
    };
}

}  // namespace

AutostoreWindow::AutostoreWindow(bool byStore, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("autost"));
    setWindowTitle(QStringLiteral("AutoStore"));
    setAttribute(Qt::WA_DeleteOnClose);

    Frame1 = new QFrame(this);
    Frame1->setFrameShape(QFrame::StyledPanel);
    Command1 = new QPushButton(QStringLiteral("Select &Filename"), Frame1);
    Command1->setToolTip(QStringLiteral("Select the filename for the storage"));
    Label1 = new QLabel(QStringLiteral("Filename"), Frame1);
    Label3 = new QLabel(QStringLiteral("Store every"), Frame1);
    Text1 = new QLineEdit(QStringLiteral("10"), Frame1);
    Text1->setToolTip(QStringLiteral("Set the waittime between to saved signals"));
    Label2 = new QLabel(QStringLiteral("seconds"), Frame1);
    Check1 = new QCheckBox(QStringLiteral("Print after storage"), Frame1);
    Check1->setToolTip(
        QStringLiteral("Set this function to the on position to print teh measurement after storage"));
    Label5 = new QLabel(QStringLiteral("Next storage:"), Frame1);
    Label4 = new QLabel(Frame1);
    Label6 = new QLabel(Frame1);
    Label6->setTextFormat(Qt::PlainText);
    Label6->setStyleSheet(QStringLiteral("color: #b00000"));
    Command2 = new QPushButton(QStringLiteral("&Start"), this);
    Command2->setToolTip(QStringLiteral("Start the autostore function"));
    Command4 = new QPushButton(QStringLiteral("S&top"), this);
    Command4->setToolTip(QStringLiteral("Stop the autostore function"));
    Command3 = new QPushButton(QStringLiteral("E&xit"), this);

    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(Command1, 0, 0);
    grid->addWidget(Label1, 0, 1, 1, 3);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(Text1, 1, 1);
    grid->addWidget(Label2, 1, 2);
    grid->addWidget(Check1, 2, 0, 1, 3);
    grid->addWidget(Label5, 3, 0);
    grid->addWidget(Label4, 3, 1, 1, 3);
    grid->addWidget(Label6, 4, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command2);
    buttons->addWidget(Command4);
    buttons->addWidget(Command3);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Frame1);
    outer->addLayout(buttons);

    // Form_Load
    if (!byStore)
        autostore::Open();
    Text1->setText(autostore::IntervalText(G.autostore.autostoreInterval));
    Check1->setChecked(G.autostore.autostorePrint == 1);
    Label1->setText(rightTrimmed(G.autostore.autostoreBaseName));
    Label6->setText(AutostoreFailure());
    Label6->setVisible(!Label6->text().isEmpty());

    connect(Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    Text1->installEventFilter(this);
}

void AutostoreWindow::Check1_Click()
{
    G.autostore.autostorePrint = Check1->isChecked() ? 1 : 0;
}

void AutostoreWindow::Command1_Click()
{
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
    if (const auto base = autostore::BaseNameFromChosen(*chosen))
        G.autostore.autostoreBaseName = *base;
    Label1->setText(autostore::ChosenLabel(G.autostore.autostoreBaseName));
}

void AutostoreWindow::Command2_Click()
{
    setCaption(Command2, autostore::StartOrPause());
}

void AutostoreWindow::Command4_Click()
{
    setCaption(Command2, autostore::Stop());
}

void AutostoreWindow::Command3_Click()
{
    if (autostore::Exit())
        CloseChildWindow(this);
}

void AutostoreWindow::Text1_Commit()
{
    G.autostore.autostoreInterval = autostore::IntervalFromText(Text1->text(), G.autostore.autostoreInterval);
    Text1->setText(autostore::IntervalText(G.autostore.autostoreInterval));
}

bool AutostoreWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Text1) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Text1_Commit();
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            Text1_Commit();
        }
    }
    return QWidget::eventFilter(watched, e);
}

AutostoreWindow* autost()
{
    return current;
}

void ShowAutostoreWindow()
{
    installHooks();
    open(false);
}
