#include "EmcViewPanel.h"

#include "PanelWidgets.h"
#include "core/KeyFilter.h"
#include "platform/UserToggle.h"
#include "testdefs/ui/EmcTestTab.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

EmcViewPanel::EmcViewPanel(QWidget* page) : QFrame(page)
{
    setObjectName(QStringLiteral("fTest"));
    auto* grid = new QGridLayout(this);
    auto* signal = new QGroupBox(QStringLiteral("Signal-Window"), this);
    auto* sg = new QGridLayout(signal);
    const char* caps[9] = {"", "Peak", "QPeak", "Average", "Sweep", "Calc/View Horizontal",
                           "Calc/View Vertical", "Calc On", "View Ambient"};
    const char* tips[9] = {"", "View the peak signals", "View the quasipeak signals", "View the average signals",
                           "View the recorded sweep signals",
                           "View  and calculate the recorded ambient signals (horizontal)",
                           "View  and calculate the recorded ambient signals (vertical)",
                           "View only signals they are x dB greather then the ambient",
                           "View the recorded ambient signals"};
    for (int i = 1; i <= 8; ++i)
        viewBoxes_[i] = ::Box(QLatin1String(caps[i]), QLatin1String(tips[i]), signal);
    ambientDistanceBox_ = new QLineEdit(signal);
    ambientDistanceBox_->setToolTip(QStringLiteral("Difference between signals and ambient"));
    sg->addWidget(new QLabel(QStringLiteral("View-Signals"), signal), 0, 0);
    sg->addWidget(viewBoxes_[3], 1, 0);
    sg->addWidget(viewBoxes_[2], 2, 0);
    sg->addWidget(viewBoxes_[1], 3, 0);
    sg->addWidget(viewBoxes_[4], 4, 0);
    sg->addWidget(new QLabel(QStringLiteral("View-Ambient-Signals"), signal), 0, 1);
    sg->addWidget(viewBoxes_[8], 1, 1);
    sg->addWidget(viewBoxes_[7], 2, 1);
    sg->addWidget(ambientDistanceBox_, 2, 2);
    sg->addWidget(new QLabel(QStringLiteral("dB"), signal), 2, 3);
    sg->addWidget(viewBoxes_[5], 3, 1);
    sg->addWidget(viewBoxes_[6], 4, 1);
    newTestButton_ = new QPushButton(QStringLiteral("New/Copy"), this);
    deleteTestButton_ = new QPushButton(QStringLiteral("Delete"), this);
    grid->addWidget(signal, 0, 0, 1, 2);
    grid->addWidget(newTestButton_, 1, 0);
    grid->addWidget(deleteTestButton_, 1, 1);
    grid->setRowStretch(2, 1);
    // The EMC test definition beside the view boxes.
    grid->addWidget(ConnectEmcTestTab(new EmcTestTab(this)), 0, 2, 3, 1);

    // The names tests find the controls by.
    for (int i = 1; i <= 8; ++i)
        viewBoxes_[i]->setObjectName(QStringLiteral("emcCheck%1").arg(i));
    ambientDistanceBox_->setObjectName(QStringLiteral("emcText1"));
    newTestButton_->setObjectName(QStringLiteral("New3"));
    deleteTestButton_->setObjectName(QStringLiteral("Delete3"));

    for (int i = 1; i <= 8; ++i) {
        if (i == 2)
            connect(viewBoxes_[i], &QCheckBox::toggled, this, [this, i](bool on) { emit viewChanged(i, on); });
        else
            OnUserToggle(viewBoxes_[i], this, [this, i](bool on) { emit viewChanged(i, on); });
    }
    connect(newTestButton_, &QPushButton::clicked, this, &EmcViewPanel::newTestClicked);
    connect(deleteTestButton_, &QPushButton::clicked, this, &EmcViewPanel::deleteTestClicked);
    ambientDistanceBox_->installEventFilter(this);
    FilterNumericPaste(ambientDistanceBox_);
}

void EmcViewPanel::setViewChecked(int box, bool checked)
{
    if (box == 2)
        viewBoxes_[box]->setChecked(checked);
    else
        SetQuietly(viewBoxes_[box], checked);
}

void EmcViewPanel::setAmbientDistanceText(const QString& text)
{
    ambientDistanceBox_->setText(text);
}

bool EmcViewPanel::eventFilter(QObject* watched, QEvent* e)
{
    const bool press = e->type() == QEvent::KeyPress;
    const bool release = e->type() == QEvent::KeyRelease;
    if (watched != ambientDistanceBox_ || (!press && !release))
        return QFrame::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    if (release) {
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter)
            emit ambientDistanceEntered(ambientDistanceBox_->text());
        return enter;
    }
    return FilterNumericKeyPress(ambientDistanceBox_, *key);
}
