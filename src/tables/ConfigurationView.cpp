/*
 * Turns a configuration's five device numbers into what the configuration page shows, then puts
 * that onto the page's controls. ComputeConfiguration reads the component table twice, once whole
 * and once limited to rows with lostyp above zero, and resolves each slot's number against one of
 * them. ShowConfigurationOn writes the result into the combos with their signals blocked, and
 * shows or hides the antenna frame and labels by the antenna flag.
 */
#include "ConfigurationView.h"

#include "EditorFormat.h"
#include "RecordView.h"

#include <QComboBox>
#include <QLabel>
#include <QWidget>

ConfigurationShow ComputeConfiguration(const QString& configName, const std::array<QVariant, 5>& devices)
{
    ConfigurationShow s;
    s.configName = configName;
    RecordView all(QStringLiteral("select rowid as rid, * from loshead order by rowid"));
    RecordView lossGain(QStringLiteral("select rowid as rid, * from loshead where lostyp > 0 order by rowid"));
    all.refresh();
    lossGain.refresh();
    const QString nr = QStringLiteral("losnr");
    if (!devices[0].isNull() && all.findFirst(nr, devices[0].toInt())) {
        s.slotNames[0] = all.field(QStringLiteral("LosName")).toString();
        // A null lostyp counts as no antenna: it is checked first because toInt on a null value
        // gives 0, which would read as an antenna.
        s.antenna = !all.field(QStringLiteral("lostyp")).isNull() && all.field(QStringLiteral("lostyp")).toInt() == 0;
        if (s.antenna) {
            const QVariant d = all.field(QStringLiteral("Distance"));
            s.distanceText = d.isNull() ? QString() : GeneralNumber(float(d.toDouble()));
        }
    }
    for (int i = 1; i < 5; ++i) {
        if (!devices[size_t(i)].isNull() && lossGain.findFirst(nr, devices[size_t(i)].toInt()))
            s.slotNames[size_t(i)] = lossGain.field(QStringLiteral("LosName")).toString();
    }
    return s;
}

void ShowConfigurationOn(const ConfigurationControls& c, const ConfigurationShow& s)
{
    auto put = [](QComboBox* box, const QString& text) {
        if (!box)
            return;
        // Blocking the box keeps the programmatic change from emitting change signals to the
        // page's handlers.
        const QSignalBlocker block(box);
        if (box->isEditable())
            box->setEditText(text);
        else
            box->setCurrentIndex(box->findText(text));
    };
    put(c.conDBCombo1, s.configName);
    put(c.conDBCombo6, s.slotNames[0]);
    put(c.conDBCombo5, s.slotNames[1]);
    put(c.conDBCombo4, s.slotNames[2]);
    put(c.conDBCombo3, s.slotNames[3]);
    put(c.conDBCombo2, s.slotNames[4]);
    for (QWidget* w : {c.conFrame2, static_cast<QWidget*>(c.conLabel3), static_cast<QWidget*>(c.conLabel4)})
        if (w)
            w->setVisible(s.antenna);
    if (c.conLabel4 && s.antenna)
        c.conLabel4->setText(s.distanceText);
}
