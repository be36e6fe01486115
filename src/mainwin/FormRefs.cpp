#include "FormRefs.h"

#include "Grafik.h"
#include "MDI.h"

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
        auto* g = new Grafik;
        f.grafik = g;
        if (f.mdi) {
            QMdiSubWindow* sub = f.mdi->mdiArea()->addSubWindow(g);
            sub->setAttribute(Qt::WA_DeleteOnClose);
        }
        g->Form_Load();
    }
    return f.grafik;
}

void UnloadGrafik()
{
    FormRefs& f = Forms();
    if (!f.grafik)
        return;
    f.grafik->StorePlacement();
    QWidget* frame = f.grafik->parentWidget();
    delete (frame ? frame : static_cast<QWidget*>(f.grafik.data()));
    f.grafik = nullptr;
}
