/*
 * Builds the EMC test page: eight view check boxes with a distance field, New/Copy and Delete
 * buttons for tests, and the EMC test definition beside them. Changes come out as signals:
 * viewChanged with a box number, ambientDistanceEntered with the field's text when Enter is
 * pressed and released in it, and the button clicks. The owner sets the boxes and the distance
 * back through setViewChecked and setAmbientDistanceText.
 */
#include "EmcViewPanel.h"

#include "PanelWidgets.h"
#include "core/KeyFilter.h"
#include "platform/UserToggle.h"
#include "platform/Captions.h"
#include "platform/ValueInUse.h"
#include "testdefs/ui/EmcTestTab.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

EmcViewPanel::EmcViewPanel(QWidget* page) : QFrame(page)
{
    setObjectName(QStringLiteral("fTest"));
    auto* grid = new QGridLayout(this);
    auto* signal = new QGroupBox(QStringLiteral("Signal-Window"), this);
    auto* sg = new QGridLayout(signal);
    // Every box is created inside the Signal-Window group with its caption and tool tip.
    auto box = [signal](const char* caption, const char* tip) {
        return ::Box(QLatin1String(caption), QLatin1String(tip), signal);
    };
    peakBox_ = box("Peak", "View the peak signals");
    quasiPeakBox_ = box("QPeak", "View the quasipeak signals");
    averageBox_ = box("Average", "View the average signals");
    sweepBox_ = box("Sweep", "View the recorded sweep signals");
    ambientHorizontalBox_ = box("Calc/View Horizontal", "View  and calculate the recorded ambient signals (horizontal)");
    ambientVerticalBox_ = box("Calc/View Vertical", "View  and calculate the recorded ambient signals (vertical)");
    calcOnBox_ = box("Calc On", "View only signals they are x dB greather then the ambient");
    viewAmbientBox_ = box("View Ambient", "View the recorded ambient signals");
    ambientDistanceBox_ = new QLineEdit(signal);
    ambientDistanceBox_->setToolTip(QStringLiteral("Difference between signals and ambient"));
    sg->addWidget(new QLabel(QStringLiteral("View-Signals"), signal), 0, 0);
    sg->addWidget(averageBox_, 1, 0);
    sg->addWidget(quasiPeakBox_, 2, 0);
    sg->addWidget(peakBox_, 3, 0);
    sg->addWidget(sweepBox_, 4, 0);
    sg->addWidget(new QLabel(QStringLiteral("View-Ambient-Signals"), signal), 0, 1);
    sg->addWidget(viewAmbientBox_, 1, 1);
    sg->addWidget(calcOnBox_, 2, 1);
    sg->addWidget(ambientDistanceBox_, 2, 2);
    // The margin is heard by what it is, not by its unit "dB" beside it,
    // the one caption the window shows of it.
    NameByUnshownCaption(ambientDistanceBox_, QStringLiteral("Ambient in dB"));
    sg->addWidget(new QLabel(QStringLiteral("dB"), signal), 2, 3);
    sg->addWidget(ambientHorizontalBox_, 3, 1);
    sg->addWidget(ambientVerticalBox_, 4, 1);
    newTestButton_ = new QPushButton(QStringLiteral("New/Copy"), this);
    deleteTestButton_ = new QPushButton(QStringLiteral("Delete"), this);
    grid->addWidget(signal, 0, 0, 1, 2);
    grid->addWidget(newTestButton_, 1, 0);
    grid->addWidget(deleteTestButton_, 1, 1);
    grid->setRowStretch(2, 1);
    // The EMC test definition beside the view boxes.
    EmcTestTab* test = ConnectEmcTestTab(new EmcTestTab(this));
    grid->addWidget(test, 0, 2, 3, 1);
    // Tab follows the eye: the test chosen at the top of the page, then the
    // view boxes column by column as they stand, then the test's fields.
    test->setPageTabOrder({averageBox_, quasiPeakBox_, peakBox_, sweepBox_, viewAmbientBox_, calcOnBox_,
                           ambientDistanceBox_, ambientHorizontalBox_, ambientVerticalBox_, newTestButton_,
                           deleteTestButton_});

    // The names tests find the controls by.
    for (int i = 1; i <= 8; ++i)
        viewBox(i)->setObjectName(QStringLiteral("emcCheck%1").arg(i));
    ambientDistanceBox_->setObjectName(QStringLiteral("emcText1"));
    newTestButton_->setObjectName(QStringLiteral("New3"));
    deleteTestButton_->setObjectName(QStringLiteral("Delete3"));

    for (int i = 1; i <= 8; ++i) {
        // Box 2, the one that setViewChecked sets with setChecked, reports every change, including
        // changes made by code, so setViewChecked(2, ...) also emits viewChanged(2, ...). The
        // other boxes report through OnUserToggle and are set with SetQuietly.
        if (i == 2)
            connect(viewBox(i), &QCheckBox::toggled, this, [this, i](bool on) { emit viewChanged(i, on); });
        else
            OnUserToggle(viewBox(i), this, [this, i](bool on) { emit viewChanged(i, on); });
    }
    connect(newTestButton_, &QPushButton::clicked, this, &EmcViewPanel::newTestClicked);
    connect(deleteTestButton_, &QPushButton::clicked, this, &EmcViewPanel::deleteTestClicked);
    ambientDistanceBox_->installEventFilter(this);
    FilterNumericPaste(ambientDistanceBox_, NumberKind::Level);
    // Only the release of Enter commits the distance: left without it, the
    // box shows the distance in use again.
    ShowValueInUseWhenLeft(ambientDistanceBox_);
}

std::array<QCheckBox*, 8> EmcViewPanel::viewBoxes() const
{
    return {peakBox_, quasiPeakBox_, averageBox_, sweepBox_, ambientHorizontalBox_, ambientVerticalBox_, calcOnBox_,
            viewAmbientBox_};
}

void EmcViewPanel::setViewChecked(int box, bool checked)
{
    // Only box 2 is set with a signal; see its connection in the constructor.
    if (box == 2)
        quasiPeakBox_->setChecked(checked);
    else
        SetQuietly(viewBox(box), checked);
}

void EmcViewPanel::setAmbientDistanceText(const QString& text)
{
    ShowValueInUse(ambientDistanceBox_, text, true);
}

bool EmcViewPanel::eventFilter(QObject* watched, QEvent* e)
{
    const bool press = e->type() == QEvent::KeyPress;
    const bool release = e->type() == QEvent::KeyRelease;
    // Only key presses and releases in the distance box are handled here; every other event goes
    // to the base filter.
    if (watched != ambientDistanceBox_ || (!press && !release))
        return QFrame::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (release) {
        // Commits only when this box saw the matching press, so an Enter pressed elsewhere and
        // released here does nothing. The flag is cleared as it is read, so a held Enter, whose
        // repeats are skipped, commits once on the final release.
        if (enter && !key->isAutoRepeat() && std::exchange(enterPressedInBox_, false))
            emit ambientDistanceEntered(ambientDistanceBox_->text());
        // The release of Enter is consumed; other releases pass on.
        return enter;
    }
    // Auto-repeated presses leave the flag as it is.
    if (enter && !key->isAutoRepeat())
        enterPressedInBox_ = true;
    // The numeric filter decides whether a press reaches the box, Enter included.
    return FilterNumericKeyPress(ambientDistanceBox_, *key, NumberKind::Level);
}
