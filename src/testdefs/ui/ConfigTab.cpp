/*
 * Builds the workplace configuration page as a vertical chain: the configuration chooser, the
 * device under test, an antenna distance frame, five component slots joined by "|" labels, then
 * the analyser. Choices and key presses in the choosers become signals. ConnectConfigTab wires
 * these signals to ChooseConfiguration, ChooseComponent and ShowConfiguration. It also routes the
 * shown-configuration hook back to the page through ConfigPage, so a destroyed page is skipped.
 */
#include "ConfigTab.h"

#include "Controls.h"
#include "core/ui/ChooserKeys.h"
#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "platform/Captions.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace testdefs;

namespace {
// A QPointer becomes nullptr when its tab is destroyed, so ConfigPage then returns nullptr; the
// tab constructed last is the one registered.
QPointer<ConfigTab> page;

QLabel* ChainLink(QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("|"), parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}
}  // namespace

ConfigTab* ConfigPage()
{
    return page;
}

ConfigTab::ConfigTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConfigTab"));
    page = this;
    auto* v = new QVBoxLayout(this);
    configurationBox_ = NameCombo(this, QStringLiteral("Select actual scenario"));
    configurationBox_->setObjectName(QStringLiteral("conDBCombo1"));
    NameByUnshownCaption(configurationBox_, QStringLiteral("Workplace configuration"));
    v->addWidget(configurationBox_);

    auto* dut = new QLabel(QStringLiteral("DUT (Device under test)"), this);
    dut->setAlignment(Qt::AlignCenter);
    dut->setFrameShape(QFrame::Box);
    v->addWidget(dut);

    antennaFrame_ = new QFrame(this);
    antennaFrame_->setFrameShape(QFrame::StyledPanel);
    auto* fl = new QHBoxLayout(antennaFrame_);
    distanceCaption_ = new QLabel(QStringLiteral("Distance in m"), antennaFrame_);
    distanceLabel_ = new QLabel(antennaFrame_);
    antennaFrame_->setObjectName(QStringLiteral("conFrame2"));
    distanceCaption_->setObjectName(QStringLiteral("conLabel3"));
    distanceLabel_->setObjectName(QStringLiteral("conLabel4"));
    distanceLabel_->setToolTip(QStringLiteral("Distance betwen the antenna and the DUT"));
    fl->addWidget(distanceCaption_);
    fl->addWidget(distanceLabel_);
    fl->addStretch(1);
    v->addWidget(antennaFrame_);

    const char* tips[5] = {"Select 1st component", "Select 2nd component", "Select 3rd component",
                           "Select 4th component", "Select 5th component"};
    const char* letters[5] = {"A", "B", "C", "D", "E"};
    // The documented names of the slot boxes A..E.
    const char* names[5] = {"conDBCombo6", "conDBCombo5", "conDBCombo4", "conDBCombo3", "conDBCombo2"};
    // Slot A sits next to the device under test, and the object names run backwards: slot A is
    // "conDBCombo6" and slot E is "conDBCombo2".
    for (int i = 0; i < 5; ++i) {
        v->addWidget(ChainLink(this));
        auto* row = new QHBoxLayout;
        auto* letter = new QLabel(QLatin1String(letters[i]), this);
        row->addWidget(letter);
        slotBoxes_[i] = NameCombo(this, QLatin1String(tips[i]));
        // The slot's chooser is heard by its letter.
        letter->setBuddy(slotBoxes_[i]);
        slotBoxes_[i]->setObjectName(QLatin1String(names[i]));
        row->addWidget(slotBoxes_[i], 1);
        v->addLayout(row);
    }
    v->addWidget(ChainLink(this));
    auto* analyser = new QLabel(QStringLiteral("Spectrumanalyser"), this);
    analyser->setAlignment(Qt::AlignCenter);
    analyser->setFrameShape(QFrame::Box);
    v->addWidget(analyser);
    // The antenna frame starts hidden until a shown configuration has an antenna in slot A.
    showAntenna(false, QString());

    connect(configurationBox_, QOverload<int>::of(&QComboBox::activated), this, [this] { conDBCombo1_MouseUp(); });
    configurationBox_->installEventFilter(this);
    for (int i = 0; i < 5; ++i) {
        connect(slotBox(i), QOverload<int>::of(&QComboBox::activated), this, [this, i] { slot_MouseUp(i); });
        slotBox(i)->installEventFilter(this);
    }
}

ConfigTab::~ConfigTab() = default;

QComboBox* ConfigTab::slotBox(int slot) const
{
    return slot >= 0 && slot < 5 ? slotBoxes_[slot] : nullptr;
}

void ConfigTab::showAntenna(bool on, const QString& distance)
{
    antennaFrame_->setVisible(on);
    distanceCaption_->setVisible(on);
    distanceLabel_->setVisible(on);
    // The distance is only written while the frame is shown; hiding it keeps the old text in the
    // label.
    if (on)
        distanceLabel_->setText(distance);
}

void ConfigTab::showConfiguration(const ConfigurationShow& s)
{
    // The lists are refilled even when no configuration is shown. Slot A lists every component,
    // and slots B to E list only losses and gains.
    SetComboList(configurationBox_, s.configurations);
    SetComboList(slotBoxes_[0], s.allComponents);
    for (int i = 1; i < 5; ++i)
        SetComboList(slotBox(i), s.lossGainComponents);
    // Without a configuration, the names and the antenna frame stay as they were.
    if (!s.shown)
        return;
    SetComboText(configurationBox_, s.name);
    for (int i = 0; i < 5; ++i)
        SetComboText(slotBox(i), s.slotNames[size_t(i)]);
    showAntenna(s.antenna, s.distance);
}

void ConfigTab::conDBCombo1_MouseUp()
{
    emit configurationChosen(configurationBox_->currentText());
}

void ConfigTab::slot_MouseUp(int slot)
{
    emit componentChosen(slot, slotBox(slot)->currentText());
}

bool ConfigTab::eventFilter(QObject* watched, QEvent* e)
{
    auto* box = qobject_cast<QComboBox*>(watched);
    // Other objects, other events and focus keys get the default handling, so moving the focus
    // works normally.
    if (!box || e->type() != QEvent::KeyPress || IsFocusKey(*static_cast<QKeyEvent*>(e)))
        return QWidget::eventFilter(watched, e);
    // The list as it was last shown: the tab never waits on its owner.
    const bool listEmpty = box->count() == 0;
    if (box == configurationBox_) {
        // Returning false leaves the key to the box, so the user can type into an empty chooser.
        if (listEmpty)
            return false;
        // Keys that ChooserKeyPress handles are consumed. Enter chooses the shown text, and any
        // other key is swallowed.
        if (ChooserKeyPress(box, e))
            return true;
        if (IsEnter(e))
            emit configurationChosen(box->currentText());
        return true;
    }
    int slot = 0;
    // Filters are installed only on the configuration box and the five slot boxes, and the
    // configuration box returned above, so this loop stops at a slot from 0 to 4.
    while (slotBox(slot) != box)
        ++slot;
    if (!listEmpty && ChooserKeyPress(box, e))
        return true;
    // Enter always emits componentEntered, even with an empty list, so a typed name is offered for
    // storing. The key is consumed only when the list has items.
    if (IsEnter(e)) {
        emit componentEntered(slot, box->currentText());
        return !listEmpty;
    }
    if (listEmpty)
        return false;
    // Any other key in a slot that has a list is swallowed, and the configuration is shown again,
    // which puts the stored name back into the box.
    emit chooserKeyPressed();
    return true;
}

ConfigTab* ConnectConfigTab(ConfigTab* tab)
{
    using namespace testdefs;
    QObject::connect(tab, &ConfigTab::configurationChosen, tab, [](const QString& name) { ChooseConfiguration(name); });
    QObject::connect(tab, &ConfigTab::componentChosen, tab, [tab](int slot, const QString& name) {
        const ComponentChoice c = ChooseComponent(slot, name);
        // An empty component table stores nothing, so nothing is redrawn.
        if (c.listEmpty)
            return;
        // For slot A, the antenna frame is updated from the chosen component before
        // ShowConfiguration re-reads everything.
        if (slot == 0 && c.found)
            tab->showAntenna(c.antenna, c.distance);
        ShowConfiguration();
    });
    QObject::connect(tab, &ConfigTab::componentEntered, tab, [](int slot, const QString& name) {
        // Unlike a choice from the list, an entered name leaves the antenna frame to the redraw.
        if (!ChooseComponent(slot, name).listEmpty)
            ShowConfiguration();
    });
    QObject::connect(tab, &ConfigTab::chooserKeyPressed, tab, [] { ShowConfiguration(); });
    // The hook reaches the page through ConfigPage instead of capturing tab, so a call after the
    // page is gone does nothing.
    Hooks().showConfigurationTab = [](const ConfigurationShow& s) {
        if (ConfigTab* shown = ConfigPage())
            shown->showConfiguration(s);
    };
    return tab;
}
