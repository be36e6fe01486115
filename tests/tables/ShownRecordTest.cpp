// The curve editors, their create/copy dialog and the known bands write the
// record (and the point) on screen: a step's upper point, a copy of a stepped
// line, a new component, a band left with a typed name, pasted text.
#include "Controls.h"
#include "PickItem.h"
#include "TablesFixture.h"
#include "link/Trigger.h"
#include "core/KeyFilter.h"
#include "tables/ui/CurveEditors.h"
#include "tables/ui/DefinitionDialogs.h"
#include "tables/Definitions.h"
#include "tables/ui/KnownSignals.h"
#include "tables/ui/Tables.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QTest>
#include <QPushButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

namespace {

// Puts the text on the clipboard and sends a Ctrl+V press straight to the box, so the paste goes
// through the box's own key handling and any filter installed on it, not through setText.
void Paste(QWidget* box, const QString& text)
{
    QApplication::clipboard()->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(box, &press);
}

class ShownRecordTest : public TablesFixture {
protected:
    void SetUp() override
    {
        TablesFixture::SetUp();
        // Fixes the program's decimal separator before every test, so the paste cases below, which
        // accept "2.5" and refuse "2,5", do not depend on an earlier setting.
        G.ui.decimalSeparator = 46;
    }
    // Lists a line's points as (frequency, level) pairs in the order CurvePoints returns them; the
    // tests compare whole vectors, so that order is part of every check.
    static std::vector<std::pair<float, float>> Points(DefKind k, qint32 nr)
    {
        std::vector<std::pair<float, float>> out;
        for (const CurvePointRow& p : CurvePoints(k, nr))
            out.push_back({p.frequency, p.level});
        return out;
    }
    // Returns the grid row whose first cell carries the row id under Qt::UserRole, skipping rows
    // with no first cell; -1 when none matches, which the callers assert against.
    static int RowOf(QTableWidget* grid, qint64 rowid)
    {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->data(Qt::UserRole).toLongLong() == rowid)
                return r;
        return -1;
    }
};

TEST_F(ShownRecordTest, TheTemplateStoresEachStepAtTwoFrequencies)
{
    // A step is two points at neighbouring frequencies, here 230 and 230.001, rather than two
    // levels at one frequency.
    const std::vector<std::pair<float, float>> radiated{{30.f, -77.f}, {230.f, -77.f}, {230.001f, -70.f}, {1000.f, -70.f}};
    EXPECT_EQ(Points(DefKind::Limit, 1), radiated);
    EXPECT_EQ(Points(DefKind::Limit, 2)[2], std::make_pair(5.f, -51.f));
    EXPECT_EQ(Points(DefKind::Limit, 2)[3], std::make_pair(5.001f, -47.f));
    EXPECT_EQ(Points(DefKind::Limit, 3)[2], std::make_pair(5.f, -61.f));
    EXPECT_EQ(Points(DefKind::Limit, 3)[3], std::make_pair(5.001f, -57.f));
    for (int nr : {1, 2, 3})
        EXPECT_EQ(Count(QStringLiteral("select count(*) from (select frequency from limitdef where limitnr = ? "
                                       "group by frequency having count(*) > 1)"),
                        {nr}),
                  0)
            << "line " << nr << " holds at most one point per frequency";
}

TEST_F(ShownRecordTest, CopyOfASteppedLineKeepsEveryPoint)
{
    // The template's radiated line and a line from elsewhere with its step at one frequency.
    Exec(QStringLiteral("insert into LimitHead (limitnr, LimitName) values (20, 'Old step')"));
    Exec(QStringLiteral("insert into limitdef values (20, 30, -77), (20, 230, -77), (20, 230, -70), (20, 1000, -70)"));
    struct Case {
        const char* source;
        qint32 sourceNr;
    };
    // Each case adds an empty destination, finds the source among the heads offered for copying,
    // copies it and compares the full point lists; for "Old step" both points at 230 must arrive.
    for (const Case& c : {Case{"Class B radiated 10 m QP", 1}, Case{"Old step", 20}}) {
        const AddOutcome dest = AddNewDefinition(DefKind::Limit, QStringLiteral("Copy of ") + QLatin1String(c.source));
        ASSERT_EQ(dest.result, AddResult::Added);
        DataView src(defquery::SourceHeads(DefKind::Limit));
        src.refresh();
        ASSERT_TRUE(src.findFirst(QStringLiteral("LimitName"), QLatin1String(c.source)));
        ASSERT_TRUE(CopyDefinition(DefKind::Limit, ShownHead(DefKind::Limit, src),
                                   {TablesOf(DefKind::Limit).head, dest.rowid, dest.name}));
        EXPECT_EQ(Points(DefKind::Limit, dest.number), Points(DefKind::Limit, c.sourceNr)) << c.source;
    }
}

TEST_F(ShownRecordTest, EditingOneOfTwoPointsAtAFrequencyChangesThatPoint)
{
    Exec(QStringLiteral("insert into LimitHead (limitnr, LimitName, limunit) values (20, '0 Old step', 'dBmW')"));
    Exec(QStringLiteral("insert into limitdef values (20, 30, -77), (20, 230, -77), (20, 230, -70), (20, 1000, -70)"));
    // The two points at 230 differ only in level, so each is picked by its row id; an edit must
    // reach that very row, not just the first one at that frequency.
    const qint64 lower = Scalar(QStringLiteral("select rowid from limitdef where limitnr = 20 and level_dbmw = -77 "
                                               "and frequency = 230")).toLongLong();
    const qint64 upper = Scalar(QStringLiteral("select rowid from limitdef where limitnr = 20 and level_dbmw = -70 "
                                               "and frequency = 230")).toLongLong();
    LimitEditor e;
    ConnectLimitEditor(&e);
    e.resize(900, 500);
    e.show();
    e.ShowLimit();
    ASSERT_EQ(Control<QComboBox>(&e, "limDBCombo1")->currentText(), QStringLiteral("0 Old step"));
    // The upper point is edited first, to -60, then the lower, to -80; each pass clicks the row's
    // first cell, types the level, presses Return and reads the level back by row id.
    for (auto [row, level] : {std::pair{upper, -60.0}, std::pair{lower, -80.0}}) {
        const int r = RowOf(Control<QTableWidget>(&e, "limGrid1"), row);
        ASSERT_GE(r, 0);
        QTableWidget* grid = Control<QTableWidget>(&e, "limGrid1");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(r, 0)).center());
        Control<QLineEdit>(&e, "limText2")->setText(QString::number(level));
        QTest::keyClick(Control<QLineEdit>(&e, "limText2"), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select level_dbmw from limitdef where rowid = ?"), {row}).toDouble(),
                         level);
    }
    // Still four points: both edits replaced a point instead of adding one.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from limitdef where limitnr = 20")), 4);
    EXPECT_EQ(Points(DefKind::Limit, 20),
              (std::vector<std::pair<float, float>>{{30.f, -77.f}, {230.f, -80.f}, {230.f, -60.f}, {1000.f, -70.f}}));

    // A level beyond a single's range is refused like any entry that cannot be stored.
    Control<QLineEdit>(&e, "limText1")->setText(QStringLiteral("500"));
    // Forty-six nines make a value near 1e46, past the largest float of about 3.4e38, so the level
    // cannot be stored as a single.
    Control<QLineEdit>(&e, "limText2")->setText(QString(46, QLatin1Char('9')));
    QTest::keyClick(Control<QLineEdit>(&e, "limText2"), Qt::Key_Return);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from limitdef where limitnr = 20")), 4);
    EXPECT_EQ(Control<QLineEdit>(&e, "limText1")->text(), QStringLiteral("500")) << "the entry stays for the user to mend";
}

TEST_F(ShownRecordTest, AddNewNumbersAboveEveryNumberInUse)
{
    Exec(QStringLiteral("update MeasureCount set limitnr = 1, losnr = 0"));  // a counter left behind
    Exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp) values (7, 'Used', 1)"));
    Exec(QStringLiteral("insert into losdef values (7, 100, 1)"));
    const AddOutcome lim = AddNewDefinition(DefKind::Limit, QStringLiteral("Next line"));
    ASSERT_EQ(lim.result, AddResult::Added);
    EXPECT_EQ(lim.number, 4);
    EXPECT_TRUE(Points(DefKind::Limit, 4).empty());
    const AddOutcome los = AddNewDefinition(DefKind::LossGain, QStringLiteral("Next part"));
    ASSERT_EQ(los.result, AddResult::Added);
    EXPECT_EQ(los.number, 8);
    // Count reads the first column of the first row, so this checks the stored loss counter
    // itself: 8 after the add.
    EXPECT_EQ(Count(QStringLiteral("select losnr from MeasureCount")), 8);
    EXPECT_EQ(Points(DefKind::LossGain, 7).size(), 1u) << "the line in use keeps its points";
}

TEST_F(ShownRecordTest, AFailedAddOrCopySaysSoOnce)
{
    NewDefinitionDialog d(DefKind::Limit);
    ConnectNewDefinitionDialog(&d);
    d.show();
    d.Form_Activate();
    // Both triggers abort every insert and update on LimitHead, so the add behind Command1 and the
    // copy behind Command2 fail inside the database.
    Exec(QStringLiteral("create trigger no_add before insert on LimitHead begin select raise(abort, 'no'); end"));
    Exec(QStringLiteral("create trigger no_copy before update on LimitHead begin select raise(abort, 'no'); end"));
    Control<QLineEdit>(&d, "Text1")->setText(QStringLiteral("Refused"));
    QTest::mouseClick(Control<QPushButton>(&d, "Command1"), Qt::LeftButton);
    // Exactly one message per failed action; each recorded entry reads title|text.
    ASSERT_EQ(home.dialogs().messages().size(), 1);
    EXPECT_TRUE(home.dialogs().messages().front().startsWith(QStringLiteral("Add new|Refused could not be added")));
    home.dialogs().clear();
    QTest::mouseClick(Control<QPushButton>(&d, "Command2"), Qt::LeftButton);
    ASSERT_EQ(home.dialogs().messages().size(), 1);
    EXPECT_TRUE(home.dialogs().messages().front().startsWith(QStringLiteral("Copy|")));
    // Still three heads: the refused add left no row.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LimitHead")), 3);
}

TEST_F(ShownRecordTest, ANewComponentShowsNoTypeAndTakesNoOtherSign)
{
    // Amp, with lostyp 2, is shown first and leaves lossGainSign at -1; the checks after the add
    // prove that neither its option nor its sign carries over to the new component.
    Exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp) values (1, 'Amp', 2)"));
    QWidget page;
    LossGainEditor* e = InstallLossGainEditor(&page, nullptr, nullptr);
    ShowLossGain();
    ASSERT_EQ(Control<QComboBox>(e, "LGDBCombo1")->currentText(), QStringLiteral("Amp"));
    ASSERT_EQ(G.defEdit.lossGainSign, -1);

    NewDefinitionDialog d(DefKind::LossGain);
    ConnectNewDefinitionDialog(&d);
    d.show();
    d.Form_Activate();
    Control<QLineEdit>(&d, "Text1")->setText(QStringLiteral("Brand new"));
    QTest::mouseClick(Control<QPushButton>(&d, "Command1"), Qt::LeftButton);
    ASSERT_EQ(Control<QComboBox>(e, "LGDBCombo1")->currentText(), QStringLiteral("Brand new"));
    // No option button is checked for a component without a type, while the sign used for its
    // points is 1.
    EXPECT_EQ(Control<QButtonGroup>(e, "lgOption1")->checkedId(), -1);
    EXPECT_EQ(G.defEdit.lossGainSign, 1);
    Control<QLineEdit>(e, "LGText1")->setText(QStringLiteral("100"));
    Control<QLineEdit>(e, "LGText2")->setText(QStringLiteral("3"));
    // Return in the level box stores the point into the component the editor now shows; its lostyp
    // stays NULL because no type was chosen.
    QTest::keyClick(Control<QLineEdit>(e, "LGText2"), Qt::Key_Return);
    const qint32 nr = Scalar(QStringLiteral("select losnr from loshead where LosName = 'Brand new'")).toInt();
    EXPECT_EQ(Points(DefKind::LossGain, nr), (std::vector<std::pair<float, float>>{{100.f, 3.f}}));
    EXPECT_TRUE(Scalar(QStringLiteral("select lostyp from loshead where losnr = ?"), {nr}).isNull());
}

TEST_F(ShownRecordTest, ABandLeftOrChangedKeepsItsTypedName)
{
    KnownSignalsEditor e;
    ConnectKnownSignalsEditor(&e);
    ShowKnownSignal(&e);
    e.show();  // a box loses the focus only in a window on the screen
    const QString first = Control<QLineEdit>(&e, "Text3_0")->text();
    auto signal = [](const QString& name, const char* field) {
        return Scalar(QStringLiteral("select \"%1\" from knownsignals where signal = ?").arg(QLatin1String(field)),
                      {name});
    };
    // The second band's start frequency, read before any edit, lets the end of this part show it
    // was not overwritten.
    const double secondStart = Scalar(QStringLiteral("select startfreq from knownsignals order by signal limit 1 "
                                                     "offset 1")).toDouble();
    // Typed, then another band chosen: stored into the band it was typed for.
    Control<QLineEdit>(&e, "Text3_0")->setText(QString());
    // Key presses rather than setText, so the entry passes the box's key handling as typing does;
    // three presses leave ZZZ in the emptied name box.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("Z"));
    for (int i = 0; i < 3; ++i)
        QApplication::sendEvent(Control<QLineEdit>(&e, "Text3_0"), &key);
    Control<QLineEdit>(&e, "Text3_1")->setText(QString());
    QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QApplication::sendEvent(Control<QLineEdit>(&e, "Text3_1"), &one);
    // Choosing row 1 moves to another band; the name and start typed before must land in the first
    // band, so ZZZ starts at 1 and the old first name is gone.
    Control<QTableWidget>(&e, "DBGrid1")->setCurrentCell(1, 0);
    EXPECT_DOUBLE_EQ(signal(QStringLiteral("ZZZ"), "startfreq").toDouble(), 1.0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from knownsignals where signal = ?"), {first}), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from knownsignals where startfreq = ?"), {secondStart}), 1);

    // Typed, then left: stored into the shown band.
    const QString shown = Control<QLineEdit>(&e, "Text3_0")->text();
    QKeyEvent y(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QApplication::sendEvent(Control<QLineEdit>(&e, "Text3_0"), &y);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Control<QLineEdit>(&e, "Text3_0"), &out);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from knownsignals where signal = ?"), {shown + QLatin1Char('y')}),
              1);
    // Still three bands: both edits renamed a row, neither added one.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from knownsignals")), 3);
}

TEST_F(ShownRecordTest, PastedTextObeysTheKeyFilters)
{
    LimitEditor e;
    ConnectLimitEditor(&e);
    e.ShowLimit();
    struct Case {
        QLineEdit* box;
        const char* pasted;
        const char* shown;
    };
    // Each box is cleared before its paste, so the expected text is either the whole paste or
    // nothing.
    const Case cases[] = {
        // A paste is a number as a whole or nothing.
        {Control<QLineEdit>(&e, "limText1"), "-5", ""},         // no minus in a frequency
        {Control<QLineEdit>(&e, "limText1"), "1e3", ""},        // no exponent
        {Control<QLineEdit>(&e, "limText1"), "2,5", ""},        // not the program's separator
        {Control<QLineEdit>(&e, "limText1"), "2.5", "2.5"},
        {Control<QLineEdit>(&e, "limText2"), "-4.5 dB", ""},
        {Control<QLineEdit>(&e, "limText2"), "-4.5", "-4.5"},
        {Control<QLineEdit>(&e, "limText3"), "abc10", ""},
        {Control<QLineEdit>(&e, "limText3"), " 10 ", ""},       // disabled: no road in
    };
    for (const Case& c : cases) {
        c.box->clear();
        Paste(c.box, QLatin1String(c.pasted));
        EXPECT_EQ(c.box->text(), QLatin1String(c.shown)) << c.pasted;
    }
}

}  // namespace

// Closing a create/copy or delete window brings the editor up to date with
// what changed meanwhile, and the create/copy window opens again on the
// destination it showed last.
TEST_F(ShownRecordTest, ClosingADefinitionWindowUpdatesTheEditor)
{
    QWidget page;
    LimitEditor* e = InstallLimitEditor(&page, nullptr, nullptr);
    ShowLimit();
    QComboBox* lines = Control<QComboBox>(e, "limDBCombo1");
    // Closes the window, then delivers pending deferred deletes, so any deleteLater queued by the
    // close runs before the next check; the dialogs here are made with new and not deleted
    // otherwise.
    auto close = [](QWidget* w) {
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    auto* del = new DeleteDefinitionDialog(DefKind::Limit);
    ConnectDeleteDefinitionDialog(del);
    del->show();
    // The row goes in through SQL while the delete window is open; the assert shows the editor's
    // list lacks it, so finding it later is owed to the close.
    Exec(QStringLiteral("insert into LimitHead (limitnr, LimitName) values (30, 'Added elsewhere')"));
    ASSERT_EQ(lines->findText(QStringLiteral("Added elsewhere")), -1);
    close(del);
    EXPECT_GE(lines->findText(QStringLiteral("Added elsewhere")), 0) << "the delete window's close";

    auto* add = new NewDefinitionDialog(DefKind::Limit);
    ConnectNewDefinitionDialog(add);
    add->show();
    Exec(QStringLiteral("insert into LimitHead (limitnr, LimitName) values (31, 'Added later')"));
    // The destination picked before closing is kept in lastLimitName, and a window opened
    // afterwards starts on it.
    PickItem(Control<QComboBox>(add, "DBCombo2"), QStringLiteral("Added elsewhere"));
    close(add);
    EXPECT_GE(lines->findText(QStringLiteral("Added later")), 0) << "the create/copy window's close";
    EXPECT_EQ(G.defEdit.lastLimitName, QStringLiteral("Added elsewhere"));
    auto* again = new NewDefinitionDialog(DefKind::Limit);
    ConnectNewDefinitionDialog(again);
    again->show();
    EXPECT_EQ(Control<QComboBox>(again, "DBCombo2")->currentText(), QStringLiteral("Added elsewhere"));
    close(again);
}
