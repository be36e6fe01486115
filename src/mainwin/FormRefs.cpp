#include "FormRefs.h"

#include "Grafik.h"
#include "GrafikWiring.h"
#include "MDI.h"
#include "core/ChildWindow.h"
#include "core/State.h"

#include <QMdiArea>
#include <QMdiSubWindow>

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
        g->setupForMode(G.modeState.mode != 0);
        ArrangeGrafik(g, true);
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
