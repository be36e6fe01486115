#pragma once
// The measurement window "Measurement Display", a child of the main window.
#include <QWidget>

class QLabel;

class Grafik : public QWidget {
    Q_OBJECT
public:
    explicit Grafik(QWidget* parent = nullptr);

    // Places the window from the stored layout and binds the data views.
    void Form_Load();
    // Stores the placement into the shared layout.
    void StorePlacement();
    // The window state (0 normal, 1 minimised, 2 maximised) and geometry in twips.
    void placement(int* state, double* left, double* top, double* width, double* height) const;

    QWidget* Picture1() const { return picture1_; }

private:
    QWidget* picture1_ = nullptr;
};
