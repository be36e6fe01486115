#pragma once
// The one instance of each window, created on first use.
#include <QPointer>

class MDI;
class Grafik;

struct FormRefs {
    QPointer<MDI> mdi;
    QPointer<Grafik> grafik;
};

FormRefs& Forms();
// The measurement window, created (and loaded into the main window) on first use.
Grafik* grafik();
// Unloads the measurement window; its placement is stored first.
void UnloadGrafik();
