/*
 * Shows and edits the 26 colour-table entries: each button edits one entry and has a patch beside
 * it showing that entry. The window only lays out the buttons and emits colorClicked with the
 * button's number. ShowColorDefinition wires that signal to Command_Click, which opens the colour
 * chooser, stores the choice in G.colors and repaints the patch. TableIndex maps a button number
 * to its entry through the Buttons table. Closing the window triggers Form_Unload once, which
 * redraws the legend and the display.
 */
#include "ColorDefinition.h"

#include "FormRefs.h"
#include "Grafik.h"
#include "core/ChildWindow.h"
#include "core/Hooks.h"
#include "display/Display.h"
#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

using C = ColorTable;

// One button: its caption, the colour it edits and whether it belongs to the printer half.
struct ButtonDef {
    const char* caption;
    C::Index member;
    bool printer;
};

// Buttons 1..26 in their numbering: the captions and members are the
// binding pairs, the numbers of the printer half run backwards.
constexpr ButtonDef Buttons[26] = {
    {"Grid color", C::Grid, false},
    {"Decade-Marker color", C::DecadeMarker, false},
    {"Limitline color", C::Limitline, false},
    {" Los/Gain color", C::LosGain, false},
    {"Sample color", C::Sample, false},
    {"Average color", C::Average, false},
    {"Maxhold/Peak color", C::Maxhold, false},
    {"QPeak color", C::Qpeak, false},
    {"Memory/Sweep color", C::Memory, false},
    {"Ambient H color", C::AmbientH, false},
    {"Ambient V color", C::AmbientV, false},
    {"Cursor A color", C::CursorA, false},
    {"Cursor B color", C::CursorB, false},
    {"Cursor B color", C::CursorB, true},
    {"Cursor A color", C::CursorA, true},
    {"Ambient V color", C::AmbientV, true},
    {"Ambient H color", C::AmbientH, true},
    {"Memory/Sweep color", C::Memory, true},
    {"QPeak color", C::Qpeak, true},
    {"Maxhold/Peak color", C::Maxhold, true},
    {"Average color", C::Average, true},
    {"Sample color", C::Sample, true},
    {"Los/Gain color", C::LosGain, true},
    {"Limitline color", C::Limitline, true},
    {"Decade-Marker color", C::DecadeMarker, true},
    {"Grid color", C::Grid, true},
};

QPointer<ColorDefinition>& instance()
{
    static QPointer<ColorDefinition> w;
    return w;
}

}  // namespace

// Red comes from the low byte and the top byte is ignored: 0x123456 gives red 0x56, green 0x34 and
// blue 0x12. ColorToTable packs the colour back the same way and drops any alpha.
QColor ColorFromTable(uint32_t rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

uint32_t ColorToTable(const QColor& c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

size_t ColorDefinition::TableIndex(int n)
{
    // n runs 1..26, and the printer entries follow the screen ones, offset by Count. Button 1
    // gives Grid and button 26 gives Grid + Count; buttons n and 27 - n always edit the same
    // colour, one on screen and one on the printer.
    const ButtonDef& b = Buttons[n - 1];
    return size_t(b.member) + (b.printer ? size_t(C::Count) : 0);
}

ColorDefinition::ColorDefinition(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("colordef"));
    setWindowTitle(QStringLiteral("Color-Definition"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* screen = new QGroupBox(QStringLiteral("Screen"), this);
    auto* printer = new QGroupBox(QStringLiteral("Printer"), this);
    auto* screenGrid = new QGridLayout(screen);
    auto* printerGrid = new QGridLayout(printer);
    // Each button takes the next row of its own half's grid, so within each half the buttons stand
    // in numbering order.
    for (int n = 1; n <= 26; ++n) {
        const ButtonDef& b = Buttons[n - 1];
        QGroupBox* frame = b.printer ? printer : screen;
        auto* button = new QPushButton(QString::fromLatin1(b.caption), frame);
        button->setObjectName(QStringLiteral("Command%1").arg(n));
        button->setToolTip(b.printer ? QStringLiteral("Change the printed color") : QStringLiteral("Change the color"));
        auto* patch = new QLabel(frame);
        patch->setObjectName(QStringLiteral("Label%1").arg(n));
        patch->setMinimumSize(32, 16);
        patch->setFrameShape(QFrame::Box);
        patch->setAutoFillBackground(true);
        QGridLayout* grid = b.printer ? printerGrid : screenGrid;
        const int row = grid->rowCount();
        grid->addWidget(button, row, 0);
        grid->addWidget(patch, row, 1);
        // Stored at n - 1, which showColor relies on.
        colorPatches_[size_t(n - 1)] = patch;
        // The number is captured per button, so one signal serves all 26 buttons.
        connect(button, &QPushButton::clicked, this, [this, n] { emit colorClicked(n); });
    }
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(screen);
    layout->addWidget(printer);
}

void ColorDefinition::showColor(int n, const QColor& colour)
{
    QLabel* patch = colorPatches_[size_t(n - 1)];
    QPalette p = patch->palette();
    p.setColor(QPalette::Window, colour);
    patch->setPalette(p);
}

void ColorDefinition::closeEvent(QCloseEvent* e)
{
    // The flag makes closing emit only once, even if close events arrive again.
    if (!unloaded_) {
        unloaded_ = true;
        emit closing();
    }
    e->accept();
}

ColorDefinition* colordef()
{
    return instance();
}

namespace {

// The window's handlers, on its owner's side.
void ShowPatch(ColorDefinition* w, int n)
{
    // Reads the table entry as it is now, so the patch shows what the table holds after any
    // change.
    w->showColor(n, ColorFromTable(G.colors.colors[ColorDefinition::TableIndex(n)]));
}

void Form_Load(ColorDefinition* w)
{
    for (int n = 1; n <= 26; ++n)
        ShowPatch(w, n);
}

void Command_Click(ColorDefinition* w, int n)
{
    uint32_t& member = G.colors.colors[ColorDefinition::TableIndex(n)];
    // A cancelled choice leaves the entry as it was; the patch is redrawn either way.
    if (const auto chosen = dialogs().chooseColor(ColorFromTable(member)))
        member = ColorToTable(*chosen);
    ShowPatch(w, n);
    // The printer colours take effect at the next print or preview.
    if (!Buttons[n - 1].printer)
        G.ui.redrawRequest = 1;
}

void Form_Unload()
{
    // Closing applies the colours to the legend and the chart and nothing
    // else: the whole mode set-up would erase the traces just read, reset the
    // views and the zoom, reload the EMC test and drop a loaded file's display.
    if (Grafik* g = Forms().grafik)
        g->colorLegend(G.modeState.mode != 0, G.colors);
    DrawDisplay();
}

}  // namespace

void ShowColorDefinition()
{
    if (!instance()) {
        auto* w = new ColorDefinition;
        // The patches are filled before the window is adopted and shown.
        Form_Load(w);
        QObject::connect(w, &ColorDefinition::colorClicked, w, [w](int n) { Command_Click(w, n); });
        // Form_Unload runs on the window's single closing signal.
        QObject::connect(w, &ColorDefinition::closing, w, [] { Form_Unload(); });
        instance() = w;
        AdoptChildWindow(w);
    }
    // Raises and repaints a new window and an already open one alike.
    RaiseChildWindow(instance());
    instance()->update();
}
