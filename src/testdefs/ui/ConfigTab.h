#pragma once
// The page "Workplace configuration" of the definitions: one configuration
// shown as the chain from the device under test to the analyzer; choosing a
// component in a slot stores it at once (TestDefs.h).
#include "testdefs/TestDefs.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;

class ConfigTab : public QWidget {
    Q_OBJECT
public:
    explicit ConfigTab(QWidget* parent = nullptr);
    ~ConfigTab() override;

    // The lists, and the configuration when s holds one. A chooser whose
    // list is empty leaves every key to its box.
    void showConfiguration(const testdefs::ConfigurationShow& s);
    void showAntenna(bool on, const QString& distance);

    // Handlers.
    void slot_MouseUp(int slot);  // 0..4: slots A..E

signals:
    void configurationChosen(const QString& name);
    // slot 0..4: slots A..E; chosen from the list, or entered with Enter.
    void componentChosen(int slot, const QString& name);
    void componentEntered(int slot, const QString& name);
    // A key other than Enter in a chooser with a list: the configuration is shown again.
    void chooserKeyPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Handlers.
    void conDBCombo1_MouseUp();
    QComboBox* slotBox(int slot) const;

    QComboBox* configurationBox_ = nullptr;
    QComboBox* slotBoxes_[5] = {};  // slots A..E, from the device under test on
    QFrame* antennaFrame_ = nullptr;
    QLabel* distanceCaption_ = nullptr;  // "Distance in m"
    QLabel* distanceLabel_ = nullptr;    // the antenna's distance
};

// The one page of the measurement window; nullptr while there is none.
ConfigTab* ConfigPage();

// Connects what the user does on the page to the definition procedures,
// and the shown-configuration hook to the page; returns tab.
ConfigTab* ConnectConfigTab(ConfigTab* tab);
