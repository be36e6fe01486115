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

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QComboBox* slotBox(int slot) const;
    void showAntenna(bool on, const QString& distance);

    QComboBox* configurationBox_ = nullptr;
    QComboBox* slotBoxes_[5] = {};  // slots A..E, from the device under test on
    QFrame* antennaFrame_ = nullptr;
    QLabel* distanceCaption_ = nullptr;  // "Distance in m"
    QLabel* distanceLabel_ = nullptr;    // the antenna's distance
};

// The one page of the measurement window; nullptr while there is none.
ConfigTab* ConfigPage();
