/*
 * Builds the configuration tab as a vertical chain read top to bottom: configuration combo, DUT
 * box, antenna-distance frame, five component combos A to E joined by "|" labels, then the
 * analyser box. A click choice (activated) or Enter in the key filter goes to ChooseConfiguration
 * or ChooseComponent, and the tab then calls ShowConfiguration; showConfiguration fills the combos
 * from a computed ConfigurationShow. The tab records itself in a guarded pointer that ConfigPage
 * returns.
 */
#include "ConfigTab.h"

#include "Controls.h"
#include "core/KeyFilter.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace testdefs;

namespace {
// The tab built last; null before that and after it is destroyed.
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
    conDBCombo1 = NameCombo(this, QStringLiteral("Select actual scenario"));
    v->addWidget(conDBCombo1);

    auto* dut = new QLabel(QStringLiteral("DUT (Device under test)"), this);
    dut->setAlignment(Qt::AlignCenter);
    dut->setFrameShape(QFrame::Box);
    v->addWidget(dut);

    conFrame2 = new QFrame(this);
    conFrame2->setFrameShape(QFrame::StyledPanel);
    auto* fl = new QHBoxLayout(conFrame2);
    conLabel3 = new QLabel(QStringLiteral("Distance in m"), conFrame2);
    conLabel4 = new QLabel(conFrame2);
    conLabel4->setToolTip(QStringLiteral("Distance betwen the antenna and the DUT"));
    fl->addWidget(conLabel3);
    fl->addWidget(conLabel4);
    fl->addStretch(1);
    v->addWidget(conFrame2);

    const char* tips[5] = {"Select 1st component", "Select 2nd component", "Select 3rd component",
                           "Select 4th component", "Select 5th component"};
    const char* letters[5] = {"A", "B", "C", "D", "E"};
    // Slot 0 (A) is conDBCombo6 and slot 4 (E) conDBCombo2; slotBox repeats this order, and the
    // two must stay equal.
    QComboBox** boxes[5] = {&conDBCombo6, &conDBCombo5, &conDBCombo4, &conDBCombo3, &conDBCombo2};
    for (int i = 0; i < 5; ++i) {
        v->addWidget(ChainLink(this));
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QLatin1String(letters[i]), this));
        *boxes[i] = NameCombo(this, QLatin1String(tips[i]));
        row->addWidget(*boxes[i], 1);
        v->addLayout(row);
    }
    v->addWidget(ChainLink(this));
    auto* analyser = new QLabel(QStringLiteral("Spectrumanalyser"), this);
    analyser->setAlignment(Qt::AlignCenter);
    analyser->setFrameShape(QFrame::Box);
    v->addWidget(analyser);
    // The antenna frame stays hidden until a configuration with an antenna in slot A is shown.
    showAntenna(false, QString());

    connect(conDBCombo1, QOverload<int>::of(&QComboBox::activated), this, [this] { conDBCombo1_MouseUp(); });
    conDBCombo1->installEventFilter(this);
    for (int i = 0; i < 5; ++i) {
        // i is captured by value, so each combo reports its own slot.
        connect(slotBox(i), QOverload<int>::of(&QComboBox::activated), this, [this, i] { slot_MouseUp(i); });
        slotBox(i)->installEventFilter(this);
    }
}

ConfigTab::~ConfigTab() = default;

QComboBox* ConfigTab::slotBox(int slot) const
{
    QComboBox* const boxes[5] = {conDBCombo6, conDBCombo5, conDBCombo4, conDBCombo3, conDBCombo2};
    // Any slot outside 0..4 gives null.
    return slot >= 0 && slot < 5 ? boxes[slot] : nullptr;
}

void ConfigTab::showAntenna(bool on, const QString& distance)
{
    conFrame2->setVisible(on);
    conLabel3->setVisible(on);
    conLabel4->setVisible(on);
    if (on)
        conLabel4->setText(distance);
}

void ConfigTab::showConfiguration(const ConfigurationShow& s)
{
    SetComboList(conDBCombo1, s.configurations);
    SetComboList(conDBCombo6, s.allComponents);
    // Slots B to E share the loss/gain list; slot A got the full list above.
    for (int i = 1; i < 5; ++i)
        SetComboList(slotBox(i), s.lossGainComponents);
    // Lists are filled even when no configuration is current; names and the antenna frame are then
    // left as they were.
    if (!s.shown)
        return;
    SetComboText(conDBCombo1, s.name);
    for (int i = 0; i < 5; ++i)
        SetComboText(slotBox(i), s.slotNames[size_t(i)]);
    showAntenna(s.antenna, s.distance);
}

void ConfigTab::conDBCombo1_MouseUp()
{
    ChooseConfiguration(conDBCombo1->currentText());
}

// When the list is empty or the slot out of range the tab is not redrawn.
void ConfigTab::slot_MouseUp(int slot)
{
    const ComponentChoice c = ChooseComponent(slot, slotBox(slot)->currentText());
    if (c.listEmpty)
        return;
    // The frame follows the new slot A component at once, also before the redraw.
    if (slot == 0 && c.found)
        showAntenna(c.antenna, c.distance);
    ShowConfiguration();
}

bool ConfigTab::eventFilter(QObject* watched, QEvent* e)
{
    auto* box = qobject_cast<QComboBox*>(watched);
    // Anything that is not a key press on a combo, and the focus keys, go to the default handling.
    if (!box || e->type() != QEvent::KeyPress || IsFocusKey(*static_cast<QKeyEvent*>(e)))
        return QWidget::eventFilter(watched, e);
    if (box == conDBCombo1) {
        TestViews().conData2.ensureLoaded();
        // On an empty configuration list the key passes on (false); otherwise Enter chooses, and
        // every other key is taken and dropped.
        if (TestViews().conData2.isEmpty())
            return false;
        if (IsEnter(e))
            ChooseConfiguration(box->currentText());
        return true;
    }
    // The filter is installed only on conDBCombo1 and the five slot combos, so this search ends
    // within 0..4.
    int slot = 0;
    while (slotBox(slot) != box)
        ++slot;
    // Enter stores the choice; another key only checks that the list has rows. Either way the key
    // is taken and the tab redrawn, but an empty list lets it pass.
    if (IsEnter(e)) {
        if (ChooseComponent(slot, box->currentText()).listEmpty)
            return false;
    } else {
        DataView& list = slot == 0 ? TestViews().conData1 : TestViews().conData3;
        list.ensureLoaded();
        if (list.isEmpty())
            return false;
    }
    ShowConfiguration();
    return true;
}
