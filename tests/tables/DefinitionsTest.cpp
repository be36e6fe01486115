/*
 * Tests adding, copying and deleting limit lines and loss/gain components, and storing their
 * points, both through the functions and through the new and delete dialogs. Each test reads the
 * database back through Count, Scalar and CurvePoints, so its numbers rest on what the fixture's
 * database holds at the start: three limit lines, a limit counter of 3 and no loss components. The
 * dialogs are driven by their controls' object names. Their messages are checked as the home's
 * dialogs record them.
 */
#include "Controls.h"
#include "PickItem.h"
#include "tables/ui/Tables.h"
#include "TablesFixture.h"
#include "tables/ui/DefinitionDialogs.h"
#include "tables/Definitions.h"
#include "tables/EditorFormat.h"
#include "core/KeyFilter.h"
#include "core/DataView.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QLabel>
#include <QLineEdit>

namespace {

// The head row of that name, as a window shows it.
ShownRecord Head(DefKind k, const QString& name)
{
    // Looks the name up among the kind's heads in a freshly read view; an unknown name gives a
    // default ShownRecord.
    DataView v(defquery::SourceHeads(k));
    v.refresh();
    return v.findFirst(TablesOf(k).nameField, name) ? ShownHead(k, v) : ShownRecord{};
}

class DefinitionsTest : public TablesFixture {};

TEST_F(DefinitionsTest, AddNewTakesTheNextNumberAndRefusesDuplicatesWithoutRegardToCase)
{
    // Blanks around the name are dropped, while quotes, asterisks and question marks are kept; the
    // limit counter stands at 3, so the first new line takes 4.
    AddOutcome a = AddNewDefinition(DefKind::Limit, QStringLiteral("  My 'line' *?  "));
    ASSERT_EQ(a.result, AddResult::Added);
    EXPECT_EQ(a.number, 4);
    // The counter moves to the number handed out, and the new head starts with no points.
    EXPECT_EQ(Count(QStringLiteral("select limitnr from MeasureCount")), 4);
    EXPECT_EQ(Scalar(QStringLiteral("select LimitName from LimitHead where limitnr = 4")).toString(),
              QStringLiteral("My 'line' *?"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from limitdef where limitnr = 4")), 0);
    EXPECT_EQ(AddNewDefinition(DefKind::Limit, QStringLiteral("next")).number, 5);

    // Duplicates are found after trimming and without regard to case, both against a line just
    // added and against the database's own.
    for (const char* dup : {"MY 'LINE' *?", " class b conducted qp "}) {
        const AddOutcome d = AddNewDefinition(DefKind::Limit, QLatin1String(dup));
        EXPECT_EQ(d.result, AddResult::Exists) << dup;
    }
    // A pattern character matches only itself.
    EXPECT_EQ(AddNewDefinition(DefKind::Limit, QStringLiteral("My 'line' *x")).result, AddResult::Added);
    // A name of blanks only trims to nothing and is refused as empty.
    EXPECT_EQ(AddNewDefinition(DefKind::Limit, QStringLiteral("   ")).result, AddResult::EmptyName);
    // Of the calls since the first add, only "next" (5) and "My 'line' *x" (6) took a number;
    // duplicates and the empty name take none.
    EXPECT_EQ(Count(QStringLiteral("select limitnr from MeasureCount")), 6);

    // A name longer than 80 characters is refused, not cut; blanks around
    // one of 80 do not count.
    EXPECT_EQ(AddNewDefinition(DefKind::Limit, QString(81, QLatin1Char('x'))).result, AddResult::TooLong);
    EXPECT_EQ(Count(QStringLiteral("select limitnr from MeasureCount")), 6) << "a refused name takes no number";
    const AddOutcome longName =
        AddNewDefinition(DefKind::Limit, QStringLiteral("  ") + QString(80, QLatin1Char('x')) + QStringLiteral(" "));
    ASSERT_EQ(longName.result, AddResult::Added);
    // The name is stored trimmed, so 80 x's with three blanks around them are exactly at the
    // limit.
    EXPECT_EQ(longName.name, QString(80, QLatin1Char('x')));
    // Characters are counted, not UTF-16 units: 80 music symbols are taken
    // whole, 81 are too many.
    const QString clefs = QString::fromUcs4(U"\U0001D11E").repeated(80);
    // Each clef is two UTF-16 units, so clefs.left(2) adds one more clef: 81 characters in 162
    // units, refused for a component name as for a limit name.
    EXPECT_EQ(AddNewDefinition(DefKind::LossGain, clefs + clefs.left(2)).result, AddResult::TooLong);
    const AddOutcome symbols = AddNewDefinition(DefKind::Limit, clefs);
    ASSERT_EQ(symbols.result, AddResult::Added);
    EXPECT_EQ(symbols.name, clefs);
    // The 80 clefs are stored whole, not cut at 80 units.
    EXPECT_EQ(Scalar(QStringLiteral("select LimitName from LimitHead where limitnr = ?"), {symbols.number}).toString(),
              clefs);

    // Without the counter row no number can be handed out, and this is reported apart from the
    // other refusals.
    Exec(QStringLiteral("delete from MeasureCount"));
    EXPECT_EQ(AddNewDefinition(DefKind::Limit, QStringLiteral("no counter")).result, AddResult::NoCounter);
}

TEST_F(DefinitionsTest, NewLossComponentsCountFromTheirOwnCounterAndIgnoreComponentZero)
{
    // Component 0 is inserted by hand as "Zero"; the new "zero" is neither a duplicate of it nor
    // numbered after it, and gets 1.
    Exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp) values (0, 'Zero', 1)"));
    const AddOutcome a = AddNewDefinition(DefKind::LossGain, QStringLiteral("zero"));
    ASSERT_EQ(a.result, AddResult::Added);
    EXPECT_EQ(a.number, 1);
    EXPECT_EQ(Count(QStringLiteral("select losnr from MeasureCount")), 1);
    // The limit counter keeps its 3: each kind counts in its own column of MeasureCount.
    EXPECT_EQ(Count(QStringLiteral("select limitnr from MeasureCount")), 3);
    // "ZERO" now clashes with component 1, the one just added, not with component 0.
    EXPECT_EQ(AddNewDefinition(DefKind::LossGain, QStringLiteral("ZERO")).result, AddResult::Exists);
}

TEST_F(DefinitionsTest, AddNewDialogShowsTheDuplicateMessageAndSelectsTheNewName)
{
    // Cleared so that the check further down sees the value the dialog itself stores.
    G.defEdit.lastLimitName.clear();
    NewDefinitionDialog d(DefKind::Limit);
    ConnectNewDefinitionDialog(&d);
    d.show();
    d.Form_Activate();
    Control<QLineEdit>(&d, "Text1")->setText(QStringLiteral("class b RADIATED 10 m qp"));
    QTest::mouseClick(Control<QPushButton>(&d, "Command1"), Qt::LeftButton);
    // A duplicate of a line already in the database gives exactly one message and adds nothing.
    ASSERT_EQ(home.dialogs().messages().size(), 1);
    EXPECT_EQ(home.dialogs().messages().front(),
              QStringLiteral("Add new|Limitdefinition exist ( class b RADIATED 10 m qp )"));
    Control<QLineEdit>(&d, "Text1")->setText(QStringLiteral("Fresh"));
    QTest::mouseClick(Control<QPushButton>(&d, "Command1"), Qt::LeftButton);
    // A successful add selects the new name in the list and keeps it in the text box.
    EXPECT_EQ(Control<QComboBox>(&d, "DBCombo2")->currentText(), QStringLiteral("Fresh"));
    EXPECT_EQ(G.defEdit.lastLimitName, QStringLiteral("Fresh"));
    EXPECT_EQ(Control<QLineEdit>(&d, "Text1")->text(), QStringLiteral("Fresh"));
    // The new line holds number 4, the one after the counter's 3.
    EXPECT_EQ(Count(QStringLiteral("select limitnr from LimitHead where LimitName = 'Fresh'")), 4);

    NewDefinitionDialog los(DefKind::LossGain);
    ConnectNewDefinitionDialog(&los);
    los.show();
    los.Form_Activate();
    Control<QLineEdit>(&los, "Text1")->setText(QStringLiteral("Cable"));
    QTest::mouseClick(Control<QPushButton>(&los, "Command1"), Qt::LeftButton);
    // Adding a component shows no message: the count stays at the one from the duplicate above.
    EXPECT_EQ(home.dialogs().messages().size(), 1);
    EXPECT_EQ(Count(QStringLiteral("select losnr from loshead where LosName = 'Cable'")), 1);
}

// The name boxes of the limit-line and component dialogs take at most 80
// characters and stay editable when full.
TEST_F(DefinitionsTest, NewDialogNameBoxesTakeAtMost80Characters)
{
    // The same limit holds for both kinds.
    for (DefKind kind : {DefKind::Limit, DefKind::LossGain}) {
        NewDefinitionDialog d(kind);
        ConnectNewDefinitionDialog(&d);
        d.show();
        // Typing 81 characters leaves 80; the 81st key is refused.
        QTest::keyClicks(Control<QLineEdit>(&d, "Text1"), QString(81, QLatin1Char('n')));
        EXPECT_EQ(Control<QLineEdit>(&d, "Text1")->text().size(), 80);
        // Ctrl+A selects everything, so the typed text replaces the full box instead of being
        // refused.
        QTest::keyClick(Control<QLineEdit>(&d, "Text1"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Control<QLineEdit>(&d, "Text1"), QStringLiteral("Fresh"));
        EXPECT_EQ(Control<QLineEdit>(&d, "Text1")->text(), QStringLiteral("Fresh"));
    }
}

TEST_F(DefinitionsTest, CopyAddsMissingPointsAndTheHeadSettingsOnly)
{
    // "Dest" (10) has points at 30 and 230 and no head settings; "Src" (11) has points at 1000, 30
    // and 100 plus unit, distance, radiated, loga and memo.
    Exec(QStringLiteral("insert into LimitHead (limitnr, LimitName) values (10, 'Dest')"));
    Exec(QStringLiteral("insert into limitdef values (10, 30, -1), (10, 230, -2)"));
    Exec(QStringLiteral("insert into LimitHead (limitnr, LimitName, limunit, Distance, Radiated, loga, Memo) "
                        "values (11, 'Src', 'dBmV', 3, -1, -1, 'memo')"));
    Exec(QStringLiteral("insert into limitdef values (11, 1000, -9), (11, 30, -7), (11, 100, -8)"));
    const ShownRecord dest = Head(DefKind::Limit, QStringLiteral("Dest"));
    ASSERT_TRUE(CopyDefinition(DefKind::Limit, Head(DefKind::Limit, QStringLiteral("Src")), dest));
    std::vector<std::pair<float, float>> got;
    for (const CurvePointRow& p : CurvePoints(DefKind::Limit, 10))
        got.push_back({p.frequency, p.level});
    // Dest keeps its own level at 30 (-1, not Src's -7) and gains 100 and 1000; the points come
    // back ordered by frequency.
    const std::vector<std::pair<float, float>> want{{30.f, -1.f}, {100.f, -8.f}, {230.f, -2.f}, {1000.f, -9.f}};
    EXPECT_EQ(got, want);
    // The settings come from Src while name and number stay Dest's; a Distance of 3 reads back as
    // "3.0".
    EXPECT_EQ(Scalar(QStringLiteral("select limunit || Distance || Radiated || loga || Memo || LimitName || limitnr "
                                    "from LimitHead where rowid = ?"),
                     {dest.rowid})
                  .toString(),
              QStringLiteral("dBmV3.0-1-1memoDest10"));

    // Onto itself: nothing added; from a source without points: nothing at all.
    EXPECT_TRUE(CopyDefinition(DefKind::Limit, dest, dest));
    // Copying onto itself still reports success but leaves the four points as they are.
    EXPECT_EQ(CurvePoints(DefKind::Limit, 10).size(), 4u);
    Exec(QStringLiteral("insert into LimitHead (limitnr, LimitName, Memo) values (12, 'Empty', 'other')"));
    // A source without points makes the copy fail and leaves the head untouched: Dest's memo stays
    // "memo", not Empty's "other".
    EXPECT_FALSE(CopyDefinition(DefKind::Limit, Head(DefKind::Limit, QStringLiteral("Empty")), dest));
    EXPECT_EQ(Scalar(QStringLiteral("select Memo from LimitHead where rowid = ?"), {dest.rowid}).toString(),
              QStringLiteral("memo"));
}

// "Copy" in the window copies the line chosen in the green list onto the one
// chosen in the red list, points and head settings, and nothing else.
TEST_F(DefinitionsTest, CopyButtonCopiesTheChosenSourceOntoTheChosenDestination)
{
    Exec(QStringLiteral("insert into LimitHead (limitnr, LimitName) values (10, 'Dest')"));
    Exec(QStringLiteral("insert into limitdef values (10, 30, -1)"));
    Exec(QStringLiteral("insert into LimitHead (limitnr, LimitName, limunit, Memo) values (11, 'Src', 'dBmV', 'memo')"));
    Exec(QStringLiteral("insert into limitdef values (11, 100, -8), (11, 1000, -9)"));
    // Points of all other lines, counted so that the copy can be shown to leave them alone.
    const int before = Count(QStringLiteral("select count(*) from limitdef where limitnr not in (10, 11)"));
    NewDefinitionDialog d(DefKind::Limit);
    ConnectNewDefinitionDialog(&d);
    d.show();
    // DBCombo1 picks the source, DBCombo2 the destination, and Command2 copies.
    PickItem(Control<QComboBox>(&d, "DBCombo1"), QStringLiteral("Src"));
    PickItem(Control<QComboBox>(&d, "DBCombo2"), QStringLiteral("Dest"));
    QTest::mouseClick(Control<QPushButton>(&d, "Command2"), Qt::LeftButton);
    std::vector<float> got;
    for (const CurvePointRow& p : CurvePoints(DefKind::Limit, 10))
        got.push_back(p.frequency);
    // Dest keeps its point at 30 and gains Src's 100 and 1000.
    EXPECT_EQ(got, (std::vector<float>{30.f, 100.f, 1000.f}));
    EXPECT_EQ(Scalar(QStringLiteral("select limunit || Memo from LimitHead where limitnr = 10")).toString(),
              QStringLiteral("dBmVmemo"));
    EXPECT_EQ(CurvePoints(DefKind::Limit, 11).size(), 2u) << "the source stays as it was";
    EXPECT_EQ(Count(QStringLiteral("select count(*) from limitdef where limitnr not in (10, 11)")), before);
}

TEST_F(DefinitionsTest, DeleteRemovesTheHeadAndItsPointsButNeverComponentZero)
{
    ASSERT_EQ(Count(QStringLiteral("select count(*) from limitdef where limitnr = 2")), 5);
    DeleteDefinitionDialog lim(DefKind::Limit);
    ConnectDeleteDefinitionDialog(&lim);
    lim.show();
    Control<QComboBox>(&lim, "DBCombo2")->setEditText(QStringLiteral("  CLASS B conducted qp "));
    QTest::mouseClick(Control<QPushButton>(&lim, "Command1"), Qt::LeftButton);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LimitHead where limitnr = 2")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from limitdef where limitnr = 2")), 0);
    // Nine points remain in all, those of the two other lines.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from limitdef")), 9);
    // After the delete, the box shows a remaining line and the list holds two heads.
    EXPECT_EQ(Control<QComboBox>(&lim, "DBCombo2")->currentText(), QStringLiteral("Class B radiated 10 m QP"));
    EXPECT_EQ(lim.heads().rowCount(), 2);

    // Unknown or empty names delete nothing and clear the text.
    for (const char* name : {"", "Class B%", "Class B radiated 10 m Q?"}) {
        Control<QComboBox>(&lim, "DBCombo2")->setEditText(QLatin1String(name));
        QTest::mouseClick(Control<QPushButton>(&lim, "Command1"), Qt::LeftButton);
        EXPECT_EQ(Count(QStringLiteral("select count(*) from LimitHead")), 2) << name;
        EXPECT_TRUE(Control<QComboBox>(&lim, "DBCombo2")->currentText().isEmpty());
    }

    // Components 0 and 5 both get points, so the delete can be seen to remove only those of 5.
    Exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp) values (0, 'Zero', 1), (5, 'Cable', 1)"));
    Exec(QStringLiteral("insert into losdef values (0, 10, 1), (5, 10, 2), (5, 20, 3)"));
    DeleteDefinitionDialog los(DefKind::LossGain);
    ConnectDeleteDefinitionDialog(&los);
    los.show();
    // Component 0 is left out of the delete list, and typing its name deletes nothing.
    EXPECT_EQ(Control<QComboBox>(&los, "DBCombo2")->findText(QStringLiteral("Zero")), -1);
    Control<QComboBox>(&los, "DBCombo2")->setEditText(QStringLiteral("zero"));
    QTest::mouseClick(Control<QPushButton>(&los, "Command1"), Qt::LeftButton);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from loshead where losnr = 0")), 1);
    // Called directly, the delete refuses component 0 as well.
    EXPECT_FALSE(DeleteDefinition(DefKind::LossGain, Head(DefKind::LossGain, QStringLiteral("Zero"))));
    Control<QComboBox>(&los, "DBCombo2")->setEditText(QStringLiteral("cable"));
    QTest::mouseClick(Control<QPushButton>(&los, "Command1"), Qt::LeftButton);
    // Cable and its two points are gone; Zero and its one point remain.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from loshead")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from losdef")), 1);
    // The last one gone: the list is empty and the text stays empty.
    EXPECT_TRUE(los.heads().isEmpty());
    EXPECT_TRUE(Control<QComboBox>(&los, "DBCombo2")->currentText().isEmpty());
}

// A name chosen in the delete window's list becomes its current one: the
// window shows it again when it comes back to the front, not the first name.
TEST_F(DefinitionsTest, ANameChosenInTheDeleteListIsShownWhenTheWindowComesBack)
{
    DeleteDefinitionDialog lim(DefKind::Limit);
    ConnectDeleteDefinitionDialog(&lim);
    lim.show();
    auto* box = Control<QComboBox>(&lim, "DBCombo2");
    const QString first = box->currentText();
    ASSERT_FALSE(first.isEmpty());
    QString chosen;
    // Takes the first name that differs from the one shown at the start.
    for (int i = 0; i < box->count() && chosen.isEmpty(); ++i)
        if (box->itemText(i) != first)
            chosen = box->itemText(i);
    ASSERT_FALSE(chosen.isEmpty()) << "the list holds one name only";
    PickItem(box, chosen);
    // Another window takes the front, so the delete window has to be activated again before its
    // box is checked.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other)) << "another window did not come to the front";
    lim.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&lim)) << "the delete window did not come back";
    EXPECT_EQ(box->currentText(), chosen);
}

TEST_F(DefinitionsTest, PointsAreStoredOncePerFrequencyWithOffsetAndSign)
{
    // An offset as given, and the whole number it is stored as.
    struct Offset {
        double unitoffset;
        int16_t whole;
    };
    // Offsets round to the nearest whole number, halves to the even one: 2.5 gives 2, 3.5 gives 4,
    // -0.5 gives 0.
    for (const Offset& c : {Offset{2.5, 2}, Offset{3.5, 4}, Offset{106.99, 107}, Offset{-0.5, 0}, Offset{47, 47}})
        EXPECT_EQ(LimitUnitOffset(c.unitoffset), c.whole) << c.unitoffset;
    // Types 0 and 1 give a sign of +1, type 2 gives -1, and any other type gives none.
    EXPECT_EQ(LossGainSign(0), int16_t(1));
    EXPECT_EQ(LossGainSign(1), int16_t(1));
    EXPECT_EQ(LossGainSign(2), int16_t(-1));
    EXPECT_FALSE(LossGainSign(3).has_value());

    // A limit level is stored less the unit offset, 67 - 107 = -40, and is shown again with the
    // offset added back.
    EXPECT_FLOAT_EQ(LimitStoredLevel(67, 107), -40.f);
    EXPECT_DOUBLE_EQ(LimitShownLevel(-40.f, 107), 67.0);
    // A loss level is stored times its sign: 3 * -1 = -3.
    EXPECT_FLOAT_EQ(LossStoredLevel(3, -1), -3.f);

    Exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp) values (7, 'Seven', 1)"));
    const ShownRecord seven = Head(DefKind::LossGain, QStringLiteral("Seven"));
    // Head is looked up after the insert, so the view finds component 7.
    ASSERT_TRUE(StorePoint(DefKind::LossGain, seven, 0.15f, 1));
    ASSERT_TRUE(StorePoint(DefKind::LossGain, seven, 30.f, 2));
    ASSERT_TRUE(StorePoint(DefKind::LossGain, seven, 0.15f, 5));  // same frequency: replaced
    const auto pts = CurvePoints(DefKind::LossGain, 7);
    ASSERT_EQ(pts.size(), 2u);
    // The first point, at 0.15, carries 5, the level of the later store.
    EXPECT_FLOAT_EQ(pts[0].level, 5.f);
    // A NaN frequency is refused.
    EXPECT_FALSE(StorePoint(DefKind::LossGain, seven, std::nanf(""), 1));

    struct Range {
        float first;
        float freqMin;
    };
    // A lowest frequency of 0.15 or 1 gives a range from 0, while one of 30 gives a range from 30;
    // the highest frequency and both levels come from all three points.
    for (const Range& r : {Range{0.15f, 0.f}, Range{1.0f, 0.f}, Range{30.f, 30.f}}) {
        const auto range = ComputeCurveRange({{1, r.first, -3}, {2, 200, 4}, {3, 100, -9}});
        ASSERT_TRUE(range);
        EXPECT_FLOAT_EQ(range->freqMin, r.freqMin);
        EXPECT_FLOAT_EQ(range->freqMax, 200.f);
        EXPECT_FLOAT_EQ(range->levelMin, -9.f);
        EXPECT_FLOAT_EQ(range->levelMax, 4.f);
    }
    // Without points there is no range.
    EXPECT_FALSE(ComputeCurveRange({}));
}

TEST_F(DefinitionsTest, EntryTextsAndKeys)
{
    // 44 is the code of ',', so comma is the decimal separator for the texts and keys below.
    G.ui.decimalSeparator = 44;
    EXPECT_EQ(GeneralNumber(0.15f), QStringLiteral("0,15"));
    EXPECT_EQ(GeneralNumber(30.f), QStringLiteral("30"));
    EXPECT_EQ(GeneralNumber(1234.567f), QStringLiteral("1234,567"));
    EXPECT_EQ(BoxNumber(QStringLiteral("1,5")), 1.5);
    // Only the set separator is read, and a sign or a separator alone is no number.
    for (const char* bad : {"", "-", ",", "1,2,3", "1.5"})
        EXPECT_FALSE(BoxNumber(QLatin1String(bad))) << bad;
    // A '.' key becomes the separator; a minus is taken only for levels, and a letter never.
    EXPECT_EQ(FilterNumericKey(QLatin1Char('.'), NumberKind::Unsigned), QChar(QLatin1Char(',')));
    EXPECT_EQ(FilterNumericKey(QLatin1Char('-'), NumberKind::Level), QChar(QLatin1Char('-')));
    EXPECT_FALSE(FilterNumericKey(QLatin1Char('-'), NumberKind::Unsigned));
    EXPECT_FALSE(FilterNumericKey(QLatin1Char('a'), NumberKind::Level));
    // Name boxes: 80 characters at most, Backspace always; a character
    // outside the Basic Multilingual Plane counts once and is refused as one.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    EXPECT_TRUE(NameBoxTakesKey(QString(79, QLatin1Char('x')), QLatin1Char('y')));
    EXPECT_FALSE(NameBoxTakesKey(QString(80, QLatin1Char('x')), QLatin1Char('y')));
    // Backspace (8) is taken even when the box is full.
    EXPECT_TRUE(NameBoxTakesKey(QString(80, QLatin1Char('x')), QChar(8)));
    // clef.at(0) is the first of the clef's two units; 79 clefs are 158 units but 79 characters,
    // so one more clef is still taken.
    EXPECT_TRUE(NameBoxTakesKey(clef.repeated(79), clef.at(0)));
    EXPECT_FALSE(NameBoxTakesKey(clef.repeated(80), clef.at(0)));
}

}  // namespace
