/*
 * Builds the hidden strip of EMC view controls: three paint-mode options, and a zoom switch with
 * start and span boxes and two step buttons. User actions leave as signals. The zoom boxes' keys
 * are filtered here, and each box is committed, sending its text as zoomStartEntered or
 * zoomSpanEntered, on Enter or when the user leaves it. enableZoomControls switches the boxes,
 * their captions and the step buttons together, but never the zoom switch itself.
 */
#include "ViewFrame.h"

#include "PanelWidgets.h"
#include "core/KeyFilter.h"
#include "platform/ValueInUse.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

ViewFrame::ViewFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Frame1"));
    // The frame stays hidden until it is shown from outside.
    setVisible(false);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(4, 2, 4, 2);
    h->addWidget(new QLabel(QStringLiteral("View:"), this));
    paintModeOptions_ = new QButtonGroup(this);
    const char* caps[3] = {"Hor/L+Ver/N", "Hor/L", "Ver/N"};
    const char* tips[3] = {"View the horizontal/L and the vertical/N measured signals",
                           "View the horizontal/L measured signals", "View the vertical/N measured signals"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QLatin1String(caps[i]), this);
        b->setToolTip(QLatin1String(tips[i]));
        // The button ids 0 to 2 are the paint modes that setPaintMode selects and paintModeChosen
        // reports.
        paintModeOptions_->addButton(b, i);
        h->addWidget(b);
    }
    zoomBox_ = ::Box(QStringLiteral("Zoom On"), QStringLiteral("Switch to the zoom mode"), this);
    zoomStartLabel_ = new QLabel(QStringLiteral("Startfreq"), this);
    zoomStartBox_ = new QLineEdit(this);
    zoomStartBox_->setObjectName(QStringLiteral("Text2"));
    zoomStartBox_->setToolTip(QStringLiteral("Startfrequeny for the zoomed display"));
    zoomSpanLabel_ = new QLabel(QStringLiteral("Span"), this);
    zoomSpanBox_ = new QLineEdit(this);
    zoomSpanBox_->setObjectName(QStringLiteral("Text4"));
    zoomSpanBox_->setToolTip(QStringLiteral("Span for the zoomed display"));
    // Each box is heard by its caption.
    zoomStartLabel_->setBuddy(zoomStartBox_);
    zoomSpanLabel_->setBuddy(zoomSpanBox_);
    // "-" is made and laid out first but sits at index 1, so zoomStepClicked reports 0 for "+" and
    // 1 for "-", whatever the screen order. The object names follow the index, so Command70 is
    // "+".
    zoomStepButtons_[1] = new QPushButton(QStringLiteral("-"), this);
    zoomStepButtons_[1]->setToolTip(QStringLiteral("Subtract 50% of the Span from the Startfrequency"));
    zoomStepButtons_[0] = new QPushButton(QStringLiteral("+"), this);
    zoomStepButtons_[0]->setToolTip(QStringLiteral("Add 50% of the Span from the Startfrequency"));
    // The zoom boxes show a whole frequency ("1000.000"); the two step
    // buttons need no more than their sign.
    for (QLineEdit* box : {zoomStartBox_, zoomSpanBox_}) {
        const QFontMetrics fm = box->fontMetrics();
        box->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00000.000")) + 2 * fm.averageCharWidth());
    }
    for (QPushButton* b : {zoomStepButtons_[1], zoomStepButtons_[0]})
        b->setMinimumWidth(3 * b->fontMetrics().height());
    for (QWidget* w : std::initializer_list<QWidget*>{zoomBox_, zoomStartLabel_, zoomStartBox_, zoomSpanLabel_, zoomSpanBox_, zoomStepButtons_[1], zoomStepButtons_[0]})
        h->addWidget(w);
    h->addStretch(1);
    // The zoom boxes start disabled; the zoom switch itself stays enabled.
    enableZoomControls(false);

    // The names tests find the controls by.
    paintModeOptions_->setObjectName(QStringLiteral("paintmode"));
    zoomBox_->setObjectName(QStringLiteral("Check6"));
    zoomStartLabel_->setObjectName(QStringLiteral("Label4"));
    zoomSpanLabel_->setObjectName(QStringLiteral("Label7"));
    for (int i = 0; i < 2; ++i)
        zoomStepButtons_[i]->setObjectName(QStringLiteral("Command7%1").arg(i));

    connect(zoomBox_, &QCheckBox::toggled, this, &ViewFrame::zoomToggled);
    connect(zoomStepButtons_[0], &QPushButton::clicked, this, [this] { emit zoomStepClicked(0); });
    connect(zoomStepButtons_[1], &QPushButton::clicked, this, [this] { emit zoomStepClicked(1); });
    // An exclusive group's idToggled fires both for the button turned off and for the one turned
    // on. Only the one turned on is reported, so each choice is reported once.
    connect(paintModeOptions_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            emit paintModeChosen(id);
    });
    for (QLineEdit* box : {zoomStartBox_, zoomSpanBox_}) {
        box->installEventFilter(this);
        FilterNumericPaste(box, NumberKind::Unsigned);
        TakeWhenLeft(box, this, [this, box] { commitZoom(box); });
    }
}

void ViewFrame::commitZoom(QLineEdit* box)
{
    // Taken: what the commit shows (and every redraw after it) is written
    // over it, which no typing waits for now.
    box->setModified(false);
    // Any box other than the start box is taken as the span box.
    if (box == zoomStartBox_)
        emit zoomStartEntered(zoomStartBox_->text());
    else
        emit zoomSpanEntered(zoomSpanBox_->text());
}

void ViewFrame::enableZoomControls(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{zoomStepButtons_[0], zoomStepButtons_[1], zoomStartBox_, zoomSpanBox_, zoomStartLabel_, zoomSpanLabel_})
        w->setEnabled(on);
}

bool ViewFrame::eventFilter(QObject* watched, QEvent* e)
{
    // Only the two zoom boxes are filtered; other objects and non-key events pass on unchanged.
    if (watched != zoomStartBox_ && watched != zoomSpanBox_)
        return QFrame::eventFilter(watched, e);
    const bool press = e->type() == QEvent::KeyPress;
    const bool release = e->type() == QEvent::KeyRelease;
    if (!press && !release)
        return QFrame::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter is consumed on press, so the box never sees an Enter of its own; its release passes
    // through.
    if (press && enter) {
        commitZoom(static_cast<QLineEdit*>(watched));
        return true;
    }
    // Releases always pass. Any other press is consumed exactly when FilterNumericKeyPress returns
    // true for an unsigned number.
    return press && FilterNumericKeyPress(static_cast<QLineEdit*>(watched), *key, NumberKind::Unsigned);
}

void ViewFrame::setPaintMode(int mode) { Select(paintModeOptions_, mode); }
// setChecked emits toggled when the state changes, so this also sends zoomToggled.
void ViewFrame::setZoomChecked(bool checked) { zoomBox_->setChecked(checked); }
void ViewFrame::setZoomSwitchEnabled(bool enabled) { zoomBox_->setEnabled(enabled); }

void ViewFrame::setZoomTexts(const QString& start, const QString& span)
{
    // Every redraw shows them: only a change is written, under no one's
    // caret, and never over what the user is typing in one.
    ShowReadBack(zoomStartBox_, start);
    ShowReadBack(zoomSpanBox_, span);
}

// Unlike setZoomTexts, this writes the start box unconditionally and replaces anything typed;
// QLineEdit::setText also clears the modified flag.
void ViewFrame::setZoomStart(const QString& start) { zoomStartBox_->setText(start); }
