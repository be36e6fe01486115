#include "FormRefs.h"

#include "Grafik.h"
#include "GrafikWiring.h"
#include "MDI.h"
#include "core/ChildWindow.h"
#include "core/Hooks.h"
#include "core/State.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// The area gets its size when the main window is shown, and again when the
// window manager maximises it or the user sizes it: each time the
// measurement window is arranged anew, so that it keeps within the area.
class ArrangedWithTheArea : public QObject {
public:
    ArrangedWithTheArea(Grafik* g, QMdiArea* area) : QObject(g), grafik_(g) { area->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
            ArrangeGrafik(grafik_, true);
        return false;
    }

private:
    Grafik* grafik_;
};

}  // namespace

FormRefs& Forms()
{
    static FormRefs refs;
    return refs;
}

Grafik* grafik()
{
    FormRefs& f = Forms();
    if (!f.grafik) {
        auto* g = ConnectGrafik(new Grafik);
        f.grafik = g;
        if (f.mdi)
            AdoptChildWindow(g, false);
        LoadGrafik(g);
        // Brought back after a close, it shows the mode the program is in.
        g->setUncalVisible(G.link.uncal == 1);
        g->setPaintMode(G.displayOptions.paintMode);
        g->setupForMode(G.modeState.mode != 0, G.colors);
        ArrangeGrafik(g, true);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(g->parentWidget()); sub && sub->mdiArea())
            new ArrangedWithTheArea(g, sub->mdiArea());
        // A run goes on while its window is closed: the window comes back
        // locked as the run left it ("Stop" offered; "Start" once it was pressed).
        if (G.ui.emcRunning != 0) {
            g->setRunLocked(true);
            if (G.emcRun.stopRequest == 1 && Hooks().setEmcStartEnabled)
                Hooks().setEmcStartEnabled(true);
        }
    }
    return f.grafik;
}

void UnloadGrafik()
{
    FormRefs& f = Forms();
    if (!f.grafik)
        return;
    StoreGrafikPlacement(f.grafik);
    QWidget* frame = f.grafik->parentWidget();
    delete (frame ? frame : static_cast<QWidget*>(f.grafik.data()));
    f.grafik = nullptr;
}
