#include "ViewFrame.h"

#include "PanelWidgets.h"
#include "core/State.h"

#include <QButtonGroup>
#include <QCheckBox>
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
    setVisible(false);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(4, 2, 4, 2);
    h->addWidget(new QLabel(QStringLiteral("View:"), this));
    paintmode = new QButtonGroup(this);
    const char* caps[3] = {"Hor/L+Ver/N", "Hor/L", "Ver/N"};
    const char* tips[3] = {"View the horizontal/L and the vertical/N measured signals",
                           "View the horizontal/L measured signals", "View the vertical/N measured signals"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QLatin1String(caps[i]), this);
        b->setToolTip(QLatin1String(tips[i]));
        paintmode->addButton(b, i);
        h->addWidget(b);
    }
    Select(paintmode, G.displayOptions.paintMode);
    check6_ = ::Box(QStringLiteral("Zoom On"), QStringLiteral("Switch to the zoom mode"), this);
    Label4 = new QLabel(QStringLiteral("Startfreq"), this);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setToolTip(QStringLiteral("Startfrequeny for the zoomed display"));
    Label7 = new QLabel(QStringLiteral("Span"), this);
    Text4 = new QLineEdit(this);
    Text4->setObjectName(QStringLiteral("Text4"));
    Text4->setToolTip(QStringLiteral("Span for the zoomed display"));
    Command7[1] = new QPushButton(QStringLiteral("-"), this);
    Command7[1]->setToolTip(QStringLiteral("Subtract 50% of the Span from the Startfrequency"));
    Command7[0] = new QPushButton(QStringLiteral("+"), this);
    Command7[0]->setToolTip(QStringLiteral("Add 50% of the Span from the Startfrequency"));
    // The zoom boxes show a whole frequency ("1000.000"); the two step
    // buttons need no more than their sign.
    for (QLineEdit* box : {Text2, Text4}) {
        const QFontMetrics fm = box->fontMetrics();
        box->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00000.000")) + 2 * fm.averageCharWidth());
    }
    for (QPushButton* b : {Command7[1], Command7[0]})
        b->setMinimumWidth(3 * b->fontMetrics().height());
    for (QWidget* w : std::initializer_list<QWidget*>{check6_, Label4, Text2, Label7, Text4, Command7[1], Command7[0]})
        h->addWidget(w);
    h->addStretch(1);
    enableZoomControls(false);

    // The names tests find the controls by.
    paintmode->setObjectName(QStringLiteral("paintmode"));
    check6_->setObjectName(QStringLiteral("Check6"));
    Label4->setObjectName(QStringLiteral("Label4"));
    Label7->setObjectName(QStringLiteral("Label7"));
    for (int i = 0; i < 2; ++i)
        Command7[i]->setObjectName(QStringLiteral("Command7%1").arg(i));

    connect(check6_, &QCheckBox::toggled, this, &ViewFrame::zoomToggled);
    connect(Command7[0], &QPushButton::clicked, this, [this] { emit zoomStepClicked(0); });
    connect(Command7[1], &QPushButton::clicked, this, [this] { emit zoomStepClicked(1); });
    connect(paintmode, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            emit paintModeChosen(id);
    });
    for (QObject* o : std::initializer_list<QObject*>{Text2, Text4})
        o->installEventFilter(this);
}

void ViewFrame::enableZoomControls(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Command7[0], Command7[1], Text2, Text4, Label4, Label7})
        w->setEnabled(on);
}

bool ViewFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != Text2 && watched != Text4)
        return QFrame::eventFilter(watched, e);
    auto commit = [&] {
        if (watched == Text2)
            emit zoomStartEntered(Text2->text());
        else
            emit zoomSpanEntered(Text4->text());
    };
    // The zoom boxes take their entry also when the user leaves them.
    if (e->type() == QEvent::FocusOut) {
        commit();
        return false;
    }
    const bool press = e->type() == QEvent::KeyPress;
    const bool release = e->type() == QEvent::KeyRelease;
    if (!press && !release)
        return QFrame::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (press && enter) {
        commit();
        return true;
    }
    return false;
}

void ViewFrame::setZoomChecked(bool checked) { check6_->setChecked(checked); }
void ViewFrame::setZoomSwitchEnabled(bool enabled) { check6_->setEnabled(enabled); }

void ViewFrame::setZoomTexts(const QString& start, const QString& span)
{
    Text2->setText(start);
    Text4->setText(span);
}

void ViewFrame::setZoomStart(const QString& start) { Text2->setText(start); }
