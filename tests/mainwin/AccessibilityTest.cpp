// The program as a screen reader (or a script that finds controls by their
// captions over AT-SPI) meets it: every control of the settings pages, the
// definition editors and the windows of setting sets is named by its own
// caption, never by the title of the group it stands in nor by the unit
// beside it, and stays a child of that group; a box without a caption is
// named for what it holds.
#include "HeardEvents.h"
#include "OfflineMainWindow.h"
#include "PickItem.h"
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "files/ui/SettingSetDialogs.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/ModeSwitch.h"
#include "preview/ui/NotesWindow.h"
#include "preview/ui/Windows.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <functional>
#include <set>
#include <vector>

namespace {

class Accessibility : public OfflineMainWindowTest {};

// One control by its object name with its caption, or the options of a
// group (a QButtonGroup's object name) with their captions in id order.
struct Named {
    const char* name;
    std::vector<const char*> captions;
};

struct Page {
    const char* title;
    bool emc;
    int tab;      // of "grtab"
    int sub;      // of "equTab", -1 for none
    std::vector<Named> controls;
    std::function<QWidget*()> open = nullptr;  // a window of its own, opened; returns its content
};

template <class W>
QWidget* Shown()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* t = dynamic_cast<W*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// A window of setting sets opened with what the table then holds.
QWidget* SettingSetsWindow(bool load, const char* stored)
{
    QSqlQuery q(MainDb());
    q.exec(QStringLiteral("delete from settings"));
    if (stored) {
        q.prepare(QStringLiteral("insert into settings (name) values (?)"));
        q.addBindValue(QLatin1String(stored));
        q.exec();
    }
    if (load) {
        ShowLoadSettingsDialog();
        return Shown<LoadSettingsDialog>();
    }
    ShowSaveSettingsDialog();
    return Shown<SaveSettingsDialog>();
}

const std::vector<Page>& Pages()
{
    static const std::vector<Page> pages = {
        {"Settings-Normal", false, 1, -1,
         {{"ospan",
           {"1000 MHz", "500 MHz", "200 MHz", "100 MHz", "50 MHz", "20 MHz", "10 MHz", "5 MHz", "2 MHz", "1 MHz",
            "Zero Span", "30 MHz"}},
          {"obw", {"1000 kHz", "120 kHz", "9 kHz"}},
          {"oatt", {"0   dB", "10 dB", "20 dB", "30 dB", "40 dB"}},
          {"CVideo", {"Video Filter"}},
          {"db", {"5dB/DIV."}},
          {"measText1", {"Centerfreq. in MHz"}},
          {"measText2", {"Ref. level A"}},
          {"DBmeasur1", {"Unit"}},
          {"DBmeasur2", {"Workplace configuration"}},
          {"cCorrection", {"Correction On"}},
          {"detecDBCombo1", {"Max. Hold limit"}},
          {"detecCheck5", {"View Max. Hold limit"}},
          {"detecDBCombo2", {"Average limit"}},
          {"detecCheck6", {"View Average limit"}},
          {"odet", {"Sample", "Memory B", "Memory A - B", "Average", "Max. Hold"}},
          {"detecCommand1", {"Save A -> B"}},
          {"detecCheck7", {"Calculation On"}},
          {"detecCommand4", {"Reset Calculation"}},
          {"cset", {"Setting memory"}},
          {"detecCommand2", {"Save"}},
          {"detecCommand3", {"Recall"}},
          {"omemb", {"Memory Off", "Memory B", "Memory A-B"}},
          {"detecCheck1", {"Sample"}},
          {"detecCheck2", {"Average"}},
          {"detecCheck3", {"Max. Hold"}},
          {"ctrack", {"Tracking-generator"}},
          {"tgText1", {"Tracking-generator level"}}}},
        {"Settings-EMC", true, 2, -1,
         {{"emcCheck3", {"Average"}},
          {"emcCheck2", {"QPeak"}},
          {"emcCheck1", {"Peak"}},
          {"emcCheck4", {"Sweep"}},
          {"emcCheck8", {"View Ambient"}},
          {"emcCheck7", {"Calc On"}},
          {"emcText1", {"Ambient in dB"}},
          {"emcCheck5", {"Calc/View Horizontal"}},
          {"emcCheck6", {"Calc/View Vertical"}},
          {"New3", {"New/Copy"}},
          {"Delete3", {"Delete"}},
          {"testDBCombo1", {"EMC-Test"}},
          {"Text1", {"Memo"}},
          {"testDBCombo2", {"Workplace configuration"}},
          {"testCommand3", {"Clear"}},
          {"testDBCombo5", {"Unit"}},
          {"testDBCombo3", {"Peak / Quasipeak"}},
          {"testCommand2", {"Clear"}},
          {"testDBCombo4", {"Average"}},
          {"testCommand1", {"Clear"}},
          {"oactive", {"Active", "Active"}},
          {"testText1", {"Startfrequency"}},
          {"testText2", {"Stopfrequency"}},
          {"testText3", {"Reflevel"}},
          {"testText4", {"Lim. distance"}},
          {"testText5", {"Meas.time"}},
          {"incwidth", {"Step width"}},
          {"steptime", {"Meas.time"}},
          {"omode", {"Sweep + Step", "Step"}},
          {"testCheck4", {"Ambient"}},
          {"rbw", {"1000kHz", "120kHz", "9kHz"}},
          {"att", {"0 dB", "10 dB", "20 dB", "30 dB", "40 dB"}},
          {"detect", {"Peak", "Quasipeak"}},
          {"testCheck1", {"Average"}},
          {"testCheck2", {"Horizontal / L"}},
          {"testCheck3", {"Vertical / N"}}}},
        {"Loss/Gain Components", true, 3, 0,
         {{"LGDBCombo1", {"Loss/Gain component"}},
          {"LGText1", {"Freq. in MHz"}},
          {"LGText2", {"Level"}},
          {"LGGrid1", {"Correction points"}},
          {"lgOption1_0", {"Antenna"}},
          {"lgOption1_1", {"Loss component"}},
          {"lgOption1_2", {"Gain component"}},
          {"LGText3", {"Distance (m)"}},
          {"LGText4", {"Memo:"}},
          {"LGText5", {"Date"}},
          {"LGText6", {"Time"}},
          {"New0", {"New/Copy"}},
          {"Delete0", {"Delete"}}}},
        {"Limit definition", true, 3, 1,
         {{"limDBCombo1", {"Limit definition"}},
          {"limDBCombo2", {"Unit"}},
          {"limText1", {"Freq. in MHz"}},
          {"limText2", {"Level"}},
          {"limGrid1", {"Limit points"}},
          {"limCheck1", {"Radiated"}},
          {"limText3", {"Distance (m)"}},
          {"limCheck2", {"Logarithmic def."}},
          {"limText4", {"Memo:"}},
          {"limText5", {"Date"}},
          {"limText6", {"Time"}},
          {"New1", {"New/Copy"}},
          {"Delete1", {"Delete"}}}},
        {"Workplace configuration", true, 3, 2,
         {{"conDBCombo1", {"Workplace configuration"}},
          {"conDBCombo6", {"A"}},
          {"conDBCombo5", {"B"}},
          {"conDBCombo4", {"C"}},
          {"conDBCombo3", {"D"}},
          {"conDBCombo2", {"E"}},
          {"New2", {"New/Copy"}},
          {"Delete2", {"Delete"}}}},
        {"Known bands", true, 3, 3,
         {{"DBGrid1", {"Known bands"}},
          {"Text3_0", {"Frequency band name"}},
          {"Text3_1", {"Bottom Freq."}},
          {"Text3_2", {"Top Freq."}},
          {"Text3_3", {"Max. Level"}},
          {"Text3_4", {"Min. Level"}},
          {"Text3_5", {"Notes"}},
          {"Check3", {"Hor."}},
          {"Check4", {"Ver."}},
          {"Command4_0", {"New entry"}},
          {"Command4_1", {"Delete entry"}},
          {"Command5_0", {"Sort by name"}},
          {"Command5_1", {"Sort by freq."}},
          {"Command6", {"Change color"}}}},
        {"Save settings", false, 0, -1,
         {{"Text1", {"Name:"}}, {"Command1", {"Save settings"}}, {"DBGrid1", {"Saved settings"}}},
         [] { return SettingSetsWindow(false, "Night run"); }},
        {"Load settings, nothing stored", false, 0, -1,
         {{"DBCombo1", {"Saved settings"}}, {"Command1", {"Load settings"}}, {"Command2", {"Delete selected"}}},
         [] { return SettingSetsWindow(true, nullptr); }},
        {"Load settings, a set stored", false, 0, -1,
         {{"DBCombo1", {"Saved settings"}}, {"Command1", {"Load settings"}}, {"Command2", {"Delete selected"}}},
         [] { return SettingSetsWindow(true, "Night run"); }},
    };
    return pages;
}

QWidget* OpenPage(const Page& p)
{
    if (p.open) {
        QWidget* w = p.open();
        QCoreApplication::processEvents();
        return w;
    }
    if (p.emc)
        SwitchToEmcMode();
    else
        SwitchToNormalMode();
    Grafik* g = grafik();
    auto* tabs = Control<QTabWidget>(g, "grtab");
    tabs->setCurrentIndex(p.tab);
    QWidget* page = tabs->currentWidget();
    if (p.sub >= 0) {
        auto* sub = Control<QTabWidget>(g, "equTab");
        sub->setCurrentIndex(p.sub);
        page = sub->currentWidget();
    }
    QCoreApplication::processEvents();
    return page;
}

// The controls a user reaches on a page (the cells of the grids are heard by
// their column headers, ThePointGridsAreHeardWithTheirColumnsCaptions).
bool IsControl(const QWidget* w)
{
    if (qobject_cast<const QComboBox*>(w->parentWidget()) || w->objectName().startsWith(QLatin1String("qt_")))
        return false;
    if (qobject_cast<const QAbstractButton*>(w))
        return qobject_cast<const QPushButton*>(w) || qobject_cast<const QCheckBox*>(w) ||
               qobject_cast<const QRadioButton*>(w);
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTableWidget*>(w);
}

QAccessible::Role RoleOf(const QWidget* w)
{
    if (qobject_cast<const QRadioButton*>(w))
        return QAccessible::RadioButton;
    if (qobject_cast<const QCheckBox*>(w))
        return QAccessible::CheckBox;
    if (qobject_cast<const QPushButton*>(w))
        return QAccessible::Button;
    if (qobject_cast<const QComboBox*>(w))
        return QAccessible::ComboBox;
    if (qobject_cast<const QTableWidget*>(w))
        return QAccessible::Table;
    return QAccessible::EditableText;
}

// The interfaces under a, depth first, as a reader walks the tree.
void Walk(QAccessibleInterface* a, std::vector<QAccessibleInterface*>* out)
{
    for (int i = 0; i < a->childCount(); ++i)
        if (QAccessibleInterface* c = a->child(i)) {
            out->push_back(c);
            if (c->role() != QAccessible::ComboBox && c->role() != QAccessible::Table)
                Walk(c, out);
        }
}

// Every control of the settings pages, the configuration page, the editors
// and the windows of setting sets is found in the page's accessibility tree
// by its role and its own caption; a chooser, whose name on this desktop is
// what it shows, is heard by its caption when it shows nothing and through
// the label that names it, and a box or list that has labels is named by its
// own caption first (a reader takes the labels before the name). A control
// in a titled group is its child and is not called after it.
TEST_F(Accessibility, EveryControlIsFoundByItsOwnCaption)
{
    for (const Page& p : Pages()) {
        SCOPED_TRACE(p.title);
        QWidget* page = OpenPage(p);
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(page);
        ASSERT_TRUE(root);
        std::vector<QAccessibleInterface*> tree;
        Walk(root, &tree);
        std::set<const QWidget*> listed;
        for (const Named& n : p.controls) {
            std::vector<QWidget*> controls;
            if (HasControl<QButtonGroup>(page, n.name) && !HasControl<QWidget>(page, n.name)) {
                for (int id = 0; id < int(n.captions.size()); ++id)
                    controls.push_back(Control<QButtonGroup>(page, n.name)->button(id));
            } else {
                controls.push_back(Control<QWidget>(page, n.name));
            }
            ASSERT_EQ(controls.size(), n.captions.size()) << n.name;
            for (size_t i = 0; i < controls.size(); ++i) {
                QWidget* w = controls[i];
                ASSERT_TRUE(w) << n.name << " " << i;
                const QString caption = QString::fromUtf8(n.captions[i]);
                SCOPED_TRACE(std::string(n.name) + " \"" + n.captions[i] + "\"");
                listed.insert(w);
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
                ASSERT_TRUE(a);
                EXPECT_EQ(a->role(), RoleOf(w));
                auto* combo = qobject_cast<QComboBox*>(w);
                const QString heard = combo && !combo->currentText().isEmpty() ? combo->currentText() : caption;
                EXPECT_EQ(a->text(QAccessible::Name).toStdString(), heard.toStdString());
                bool found = false;
                for (QAccessibleInterface* t : tree)
                    found |= t->object() == w && t->role() == RoleOf(w) && t->text(QAccessible::Name) == heard;
                EXPECT_TRUE(found) << "not found in the page's tree";
                // A label beside a chooser or box names it: its own caption
                // first, before the title of its group.
                std::vector<std::string> labels;
                for (const auto& [label, relation] : a->relations(QAccessible::Label))
                    if (label)
                        labels.push_back(label->text(QAccessible::Name).toStdString());
                if (combo) {
                    EXPECT_FALSE(labels.empty()) << "no label names the chooser";
                }
                if (!labels.empty() && !qobject_cast<QAbstractButton*>(w)) {
                    EXPECT_EQ(labels.front(), caption.toStdString()) << "named first by another label";
                }
                // The group stays its parent and keeps its own title.
                QAccessibleInterface* parent = a->parent();
                ASSERT_TRUE(parent);
                EXPECT_EQ(parent->object(), w->parentWidget());
                EXPECT_GE(parent->indexOfChild(a), 0);
                if (auto* group = qobject_cast<QGroupBox*>(w->parentWidget()); group && !group->title().isEmpty()) {
                    EXPECT_EQ(parent->text(QAccessible::Name).toStdString(), group->title().toStdString());
                    if (caption != group->title()) {
                        EXPECT_NE(a->text(QAccessible::Name).toStdString(), group->title().toStdString());
                    }
                }
            }
        }
        // Every control the page shows has its row.
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (IsControl(w) && w->isVisible()) {
                EXPECT_TRUE(listed.count(w)) << w->metaObject()->className() << " " << w->objectName().toStdString()
                                             << " has no row";
            }
        }
    }
}

// The point grids of the two curve editors: the grid is named for what it
// holds, its columns by their captions (the entry fields' above them, which
// its hidden headers carry), and each cell is heard with its column's
// caption and the number it shows, the empty row's as empty.
TEST_F(Accessibility, ThePointGridsAreHeardWithTheirColumnsCaptions)
{
    const struct {
        const char* page;
        int sub;
        const char* grid;
        const char* chooser;
        const char* name;
    } grids[] = {
        {"Loss/Gain Components", 0, "LGGrid1", "LGDBCombo1", "Correction points"},
        {"Limit definition", 1, "limGrid1", "limDBCombo1", "Limit points"},
    };
    const QString captions[2] = {QStringLiteral("Freq. in MHz"), QStringLiteral("Level")};
    for (const char* sql : {"insert into loshead (losnr, LosName, lostyp, Distance) values (7, 'Horn', 0, 3)",
                            "insert into losdef (losnr, frequency, level_dbmw) values (7, 30, 12.5)",
                            "insert into losdef (losnr, frequency, level_dbmw) values (7, 0.15, -3)",
                            "insert into loshead (losnr, LosName, lostyp, Distance) values (8, 'Bare', 1, 0)",
                            "insert into LimitHead (limitnr, LimitName, Distance, loga) values (70, 'Bare', 3, 0)"})
        ASSERT_TRUE(QSqlQuery(MainDb()).exec(QLatin1String(sql))) << sql;
    SwitchToEmcMode();
    Control<QTabWidget>(grafik(), "grtab")->setCurrentIndex(0);  // reads the definitions again
    for (const auto& g : grids) {
        SCOPED_TRACE(g.page);
        QWidget* page = OpenPage({g.page, true, 3, g.sub, {}});
        auto* view = Control<QTableWidget>(page, g.grid);
        auto* chooser = Control<QComboBox>(page, g.chooser);
        // A definition with points, then one without: the grid's empty row.
        int withPoints = -1, without = -1;
        for (int i = 0; i < chooser->count(); ++i) {
            ChooseItemByKeysAt(chooser, i);
            QCoreApplication::processEvents();
            const bool empty = view->rowCount() == 1 && view->item(0, 0) && view->item(0, 0)->text().isEmpty();
            (empty ? without : withPoints) = i;
        }
        ASSERT_GE(withPoints, 0) << "a definition with points";
        ASSERT_GE(without, 0) << "a definition without";
        for (const int chosen : {withPoints, without}) {
            SCOPED_TRACE(chooser->itemText(chosen).toStdString());
            ChooseItemByKeysAt(chooser, chosen);
            QCoreApplication::processEvents();
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view);
            ASSERT_TRUE(a && a->tableInterface());
            EXPECT_EQ(a->role(), QAccessible::Table);
            EXPECT_EQ(a->text(QAccessible::Name).toStdString(), g.name);
            QAccessibleTableInterface* t = a->tableInterface();
            ASSERT_EQ(t->columnCount(), 2);
            ASSERT_EQ(t->rowCount(), view->rowCount());
            for (int c = 0; c < 2; ++c) {
                EXPECT_EQ(t->columnDescription(c).toStdString(), captions[c].toStdString());
                for (int r = 0; r < t->rowCount(); ++r) {
                    QAccessibleInterface* cell = t->cellAt(r, c);
                    ASSERT_TRUE(cell);
                    const QString shown = view->item(r, c)->text();
                    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(),
                              (captions[c] + QStringLiteral(": ") + (shown.isEmpty() ? QStringLiteral("(empty)") : shown))
                                  .toStdString());
                    ASSERT_TRUE(cell->tableCellInterface());
                    const QList<QAccessibleInterface*> heads = cell->tableCellInterface()->columnHeaderCells();
                    ASSERT_EQ(heads.size(), 1);
                    EXPECT_EQ(heads.front()->text(QAccessible::Name).toStdString(), captions[c].toStdString());
                }
            }
            // Reached, the grid is heard at its current cell by that name.
            HeardEvents events;
            ASSERT_TRUE(events.active());
            view->setCurrentCell(0, 1);
            view->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            std::vector<std::string> heard;
            for (const HeardEvents::Heard& e : events.events)
                if (e.type == QAccessible::Focus)
                    heard.push_back(e.name.toStdString());
            const QString shown = view->item(0, 1)->text();
            EXPECT_EQ(heard, std::vector<std::string>{(captions[1] + QStringLiteral(": ") +
                                                       (shown.isEmpty() ? QStringLiteral("(empty)") : shown))
                                                          .toStdString()});
            chooser->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
        }
    }
}

// With no definition to show, each grid shows its one empty row, and its
// cells are heard as empty, not as nameless cells.
TEST_F(Accessibility, AGridWithNoDefinitionHearsItsEmptyRowByItsColumns)
{
    for (const char* sql : {"delete from losdef", "delete from loshead", "delete from limitdef", "delete from LimitHead"})
        ASSERT_TRUE(QSqlQuery(MainDb()).exec(QLatin1String(sql))) << sql;
    SwitchToEmcMode();
    Control<QTabWidget>(grafik(), "grtab")->setCurrentIndex(0);  // reads the definitions again
    const struct {
        Page page;
        const char* grid;
    } grids[] = {{{"Loss/Gain Components", true, 3, 0, {}}, "LGGrid1"}, {{"Limit definition", true, 3, 1, {}}, "limGrid1"}};
    for (const auto& g : grids) {
        SCOPED_TRACE(g.page.title);
        auto* view = Control<QTableWidget>(OpenPage(g.page), g.grid);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view);
        ASSERT_TRUE(a && a->tableInterface());
        ASSERT_EQ(a->tableInterface()->rowCount(), 1);
        EXPECT_EQ(a->tableInterface()->cellAt(0, 0)->text(QAccessible::Name).toStdString(), "Freq. in MHz: (empty)");
        EXPECT_EQ(a->tableInterface()->cellAt(0, 1)->text(QAccessible::Name).toStdString(), "Level: (empty)");
    }
}

// The notes box, the one box of its window, is heard by the window's title:
// "Notes", or "My question" in the question form.
TEST_F(Accessibility, TheNotesBoxIsHeardByItsWindowsTitle)
{
    const struct {
        const char* title;
        std::function<void()> open;
    } forms[] = {{"Notes", [] { OpenNotes(); }}, {"My question", [] { OpenFaxSupport(); }}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.title);
        f.open();
        QCoreApplication::processEvents();
        ASSERT_TRUE(NotesWindow::instance());
        QAccessibleInterface* a =
            QAccessible::queryAccessibleInterface(Control<QPlainTextEdit>(NotesWindow::instance(), "Text1"));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::EditableText);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), f.title);
        delete NotesWindow::instance();
        QCoreApplication::processEvents();
    }
}

}  // namespace
