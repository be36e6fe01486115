#pragma once
// The page "Workplace configuration" of the definitions: one configuration
// shown as the chain from the device under test to the analyzer; choosing a
// component in a slot stores it at once (TestDefs.h).
#include "TestDefs.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;

class ConfigTab : public QWidget {
    Q_OBJECT
public:
    explicit ConfigTab(QWidget* parent = nullptr);
    ~ConfigTab() override;

    void showConfiguration(const testdefs::ConfigurationShow& s);

    // Handlers.
    void conDBCombo1_MouseUp();
    void slot_MouseUp(int slot);  // 0..4: slots A..E

    QComboBox* conDBCombo1 = nullptr;  // configuration
    // Slot boxes A..E: conDBCombo6, 5, 4, 3, 2.
    QComboBox* conDBCombo6 = nullptr;
    QComboBox* conDBCombo5 = nullptr;
    QComboBox* conDBCombo4 = nullptr;
    QComboBox* conDBCombo3 = nullptr;
    QComboBox* conDBCombo2 = nullptr;
    QFrame* conFrame2 = nullptr;  // the antenna
    QLabel* conLabel3 = nullptr;  // "Distance in m"
    QLabel* conLabel4 = nullptr;  // the distance
    QComboBox* slotBox(int slot) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showAntenna(bool on, const QString& distance);
};

// The one page of the measurement window; nullptr while there is none.
ConfigTab* ConfigPage();
