#pragma once
// What the "Workplace configuration" page shows of the selected configuration:
// its name, the component names of slots A to E, and the antenna distance
// when slot A holds an antenna. Read only; the page's own controls and
// handlers (choosing the configuration, writing the slots) live with the
// configuration tab, which calls ShowConfigurationOn after each change.
#include <QString>
#include <QVariant>
#include <array>

class QComboBox;
class QLabel;
class QWidget;

struct ConfigurationShow {
    QString configName;
    // Slot A (DeviceA) .. E (DeviceE); empty when the slot's number names no
    // row of its list (a deleted component, or an antenna in slots B to E).
    std::array<QString, 5> slotNames;
    bool antenna = false;   // slot A holds an antenna: frame and distance shown
    QString distanceText;   // the antenna's Distance, plain number text
};

// From the configuration's DeviceA..DeviceE numbers and name: slot A looked
// up among all components, slots B to E among loss and gain components only.
ConfigurationShow ComputeConfiguration(const QString& configName, const std::array<QVariant, 5>& devices);

// The controls the view fills; the combos run backwards against the slots
// (slot A is conDBCombo6, slot E conDBCombo2).
struct ConfigurationControls {
    QComboBox* conDBCombo1 = nullptr;
    QComboBox* conDBCombo2 = nullptr;
    QComboBox* conDBCombo3 = nullptr;
    QComboBox* conDBCombo4 = nullptr;
    QComboBox* conDBCombo5 = nullptr;
    QComboBox* conDBCombo6 = nullptr;
    QWidget* conFrame2 = nullptr;
    QLabel* conLabel3 = nullptr;
    QLabel* conLabel4 = nullptr;
};
void ShowConfigurationOn(const ConfigurationControls& c, const ConfigurationShow& s);
