#include "Controls.h"
#include "PickItem.h"
#include "TestDefsFixture.h"
#include "testdefs/ui/ConfigTab.h"
#include "testdefs/ui/DefinitionDialogs.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <QComboBox>
#include <QTest>
#include <QPushButton>
#include <QFrame>
#include <QLabel>

using namespace testdefs;


class ConfigurationTest : public TestDefsFixture {
protected:
    QVariant slot(const char* field)
    {
        return stored(QStringLiteral("config"), QStringLiteral("ConfigName"), QStringLiteral("Lab"), QLatin1String(field));
    }
};

TEST_F(ConfigurationTest, ShowsTheChainWithTheAntennaAndItsDistance)
{
    ConfigTab tab;
    ConnectConfigTab(&tab);
    tab.show();
    ShowConfiguration();
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo1")->currentText(), QStringLiteral("Lab"));
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo6")->currentText(), QStringLiteral("Bicon"));
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo5")->currentText(), QStringLiteral("Cable 5m"));
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo2")->currentText(), QStringLiteral("Preamp"));
    EXPECT_TRUE(Control<QFrame>(&tab, "conFrame2")->isVisible());
    EXPECT_EQ(Control<QLabel>(&tab, "conLabel4")->text(), QStringLiteral("3"));
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo6")->count(), 3) << "slot A lists every component";
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo5")->count(), 2) << "slots B to E never list an antenna";

    // A loss in slot A and a component number that no row bears, chosen in
    // the list as the user does; a name with blanks around it is found too.
    PickItem(Control<QComboBox>(&tab, "conDBCombo1"), QStringLiteral("Open site"));
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo1")->currentText(), QStringLiteral("Open site"));
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo6")->currentText(), QStringLiteral("Cable 5m"));
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo4")->currentText(), QString());
    EXPECT_FALSE(Control<QFrame>(&tab, "conFrame2")->isVisible());
}

TEST_F(ConfigurationTest, AntennaOnlyInSlotAAndItsDistanceAsStored)
{
    G.ui.decimalSeparator = 46;
    exec("update loshead set Distance = 10.5 where losnr = 11");
    exec("update config set DeviceD = 11 where ConfigName = 'Lab'");
    TestViews().conData2.refresh();
    ASSERT_TRUE(ChooseConfiguration(QStringLiteral(" lab ")));
    const ConfigurationShow s = ComputeConfigurationShow();
    ASSERT_TRUE(s.shown);
    EXPECT_EQ(s.name, QStringLiteral("Lab"));
    EXPECT_EQ(s.slotNames[0], QStringLiteral("Bicon"));
    EXPECT_EQ(s.slotNames[1], QStringLiteral("Cable 5m"));
    EXPECT_EQ(s.slotNames[2], QStringLiteral("Preamp"));
    EXPECT_EQ(s.slotNames[3], QString());  // an antenna is no loss/gain component
    EXPECT_TRUE(s.antenna);
    EXPECT_EQ(s.distance, QStringLiteral("10.5"));
}

TEST_F(ConfigurationTest, ChoosingASlotStoresThatSlotOnly)
{
    ChooseComponent(2, QStringLiteral("cable 5M"));
    EXPECT_EQ(slot("DeviceC").toInt(), 12);
    EXPECT_EQ(slot("DeviceB").toInt(), 12);
    EXPECT_EQ(slot("DeviceD").toInt(), 12);
    EXPECT_EQ(slot("DeviceE").toInt(), 13);

    EXPECT_FALSE(ChooseComponent(3, QStringLiteral("Bicon")).found) << "no antenna outside slot A";
    EXPECT_EQ(slot("DeviceD").toInt(), 12);
    EXPECT_FALSE(ChooseComponent(1, QStringLiteral(" Preamp")).found) << "the shown text is not trimmed";

    const ComponentChoice a = ChooseComponent(0, QStringLiteral("Bicon"));
    EXPECT_TRUE(a.antenna);
    EXPECT_EQ(a.distance, QStringLiteral("3"));
}

TEST_F(ConfigurationTest, WithoutConfigurationsAntennaShowsButNothingIsStored)
{
    exec("delete from config");
    TestViews().conData2.refresh();
    ConfigTab tab;
    ConnectConfigTab(&tab);
    tab.show();
    ShowConfiguration();
    PickItem(Control<QComboBox>(&tab, "conDBCombo6"), QStringLiteral("Bicon"));
    EXPECT_TRUE(Control<QFrame>(&tab, "conFrame2")->isVisible());
    EXPECT_EQ(count("config"), 0);
    EXPECT_FALSE(ChooseConfiguration(QStringLiteral("Lab")));

    exec("delete from loshead where lostyp > 0");
    ShowConfiguration();
    EXPECT_TRUE(ChooseComponent(4, QStringLiteral("Preamp")).listEmpty);
}

// The workplace tab keeps the configuration it shows when "New / Copy
// Configuration" closes, whether the dialog was only opened, or copied onto
// that very configuration; only a deleted one gives way to the first.
TEST_F(ConfigurationTest, TheTabKeepsItsConfigurationAfterTheNewCopyDialog)
{
    ConfigTab tab;
    ConnectConfigTab(&tab);
    tab.show();
    ShowConfiguration();
    PickItem(Control<QComboBox>(&tab, "conDBCombo1"), QStringLiteral("Open site"));
    ASSERT_EQ(Control<QComboBox>(&tab, "conDBCombo1")->currentText(), QStringLiteral("Open site"));
    auto closeDialog = [](NewCopyDialog* w) {
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    OpenNewConfigDialog();
    ASSERT_NE(newconf(), nullptr);
    closeDialog(newconf());
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo1")->currentText(), QStringLiteral("Open site")) << "only opened and closed";

    OpenNewConfigDialog();
    NewCopyDialog* w = newconf();
    PickItem(Control<QComboBox>(w, "DBCombo1"), QStringLiteral("Lab"));
    PickItem(Control<QComboBox>(w, "DBCombo2"), QStringLiteral("Open site"));
    QTest::mouseClick(Control<QPushButton>(w, "Command2"), Qt::LeftButton);
    closeDialog(w);
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo1")->currentText(), QStringLiteral("Open site")) << "copied onto the one shown";
    EXPECT_EQ(stored(QStringLiteral("config"), QStringLiteral("ConfigName"), QStringLiteral("Open site"),
                     QStringLiteral("DeviceA"))
                  .toInt(),
              11);
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo6")->currentText(), QStringLiteral("Bicon")) << "the tab shows the copied chain";

    exec("delete from config where ConfigName = 'Open site'");
    OpenNewConfigDialog();
    closeDialog(newconf());
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo1")->currentText(), QStringLiteral("Lab")) << "the shown one was deleted";
}

namespace {
// Counts the Enter keys that reach a window past its controls.
class EnterPastTheControls : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return)
            ++count;
        return false;
    }
};
}  // namespace

// Enter in a slot with a list is answered by the tab itself: it tells the
// name and keeps the key whenever its owner acts (here on a queued
// connection); in a slot with an empty list the key is the box's and goes on
// to the window, and a key other than Enter tells nothing.
TEST_F(ConfigurationTest, EnterInASlotNeverWaitsOnTheOwner)
{
    ConfigTab tab;
    std::vector<std::pair<int, QString>> entered;
    int keys = 0;
    QObject::connect(
        &tab, &ConfigTab::componentEntered, &tab, [&](int slot, const QString& name) { entered.push_back({slot, name}); },
        Qt::QueuedConnection);
    QObject::connect(&tab, &ConfigTab::chooserKeyPressed, &tab, [&] { ++keys; }, Qt::QueuedConnection);
    EnterPastTheControls past;
    tab.installEventFilter(&past);
    ConfigurationShow s;
    s.configurations = {QStringLiteral("Lab")};
    s.allComponents = {QStringLiteral("Bicon"), QStringLiteral("Cable 5m")};
    s.shown = true;
    s.name = QStringLiteral("Lab");
    s.slotNames = {QStringLiteral("Bicon"), QStringLiteral("Cable 5m")};
    tab.showConfiguration(s);
    tab.show();

    QTest::keyClick(Control<QComboBox>(&tab, "conDBCombo6"), Qt::Key_Return);
    EXPECT_EQ(past.count, 0) << "slot A has a list: the tab keeps the key";
    QTest::keyClick(Control<QComboBox>(&tab, "conDBCombo5"), Qt::Key_Return);
    EXPECT_EQ(past.count, 1) << "slot B has no list";
    QTest::keyClick(Control<QComboBox>(&tab, "conDBCombo5"), Qt::Key_Escape);
    QCoreApplication::processEvents();
    const std::vector<std::pair<int, QString>> told{{0, QStringLiteral("Bicon")}, {1, QStringLiteral("Cable 5m")}};
    EXPECT_EQ(entered, told);
    EXPECT_EQ(keys, 0);
}

// Enter in a slot stores the component the slot shows, also over a change
// made elsewhere since it was shown.
TEST_F(ConfigurationTest, EnterInASlotStoresTheComponentItShows)
{
    ConfigTab tab;
    ConnectConfigTab(&tab);
    tab.show();
    ShowConfiguration();
    ASSERT_EQ(Control<QComboBox>(&tab, "conDBCombo5")->currentText(), QStringLiteral("Cable 5m"));
    exec("update config set DeviceB = 13 where ConfigName = 'Lab'");
    QTest::keyClick(Control<QComboBox>(&tab, "conDBCombo5"), Qt::Key_Return);
    EXPECT_EQ(slot("DeviceB").toInt(), 12);
    EXPECT_EQ(slot("DeviceE").toInt(), 13) << "the other slots stay";
}
