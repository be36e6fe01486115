/*
 * Drives the limit-line, loss/gain and known-signals editors as a user would, with key events,
 * mouse clicks and list picks, then checks both the widgets and the rows stored in the fixture's
 * database. Key and Type send press/release pairs synchronously, so each character goes through
 * the widgets' own key handling; ClickCell and Column click and read grid cells. Each test builds
 * an editor, wires it with its Connect function and loads its data with ShowLimit, ShowLossGain,
 * showCurrent or ShowKnownSignal before it touches any control. Shared edit state in G.defEdit and
 * G.analyzer is set up as well as checked, so unit offsets, signs and ranges are part of what is
 * verified.
 */
#include "Controls.h"
#include "PickItem.h"
#include "TablesFixture.h"
#include "display/Surface.h"
#include "display/ui/Picture.h"
#include "tables/ui/CurveEditors.h"
#include "tables/ui/KnownSignals.h"
#include "tables/ui/Tables.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QApplication>
#include <QKeyEvent>

namespace {

// Key presses as a user types them, through the widgets' event filters.
void Key(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers at once, without the event loop, so the widget's text has changed by the
    // time the next statement checks it; the release follows so handlers that act on key-up also
    // run.
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}
void Type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        Key(w, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : int(c.unicode()), QString(c));
}

class EditorsTest : public TablesFixture {
protected:
    void SetUp() override
    {
        TablesFixture::SetUp();
        // Set after the fixture's SetUp so it overrides whatever the fixture leaves; the
        // typed-number results below depend on this separator.
        G.ui.decimalSeparator = 46;
    }
    // A click on a grid cell, as the mouse gives it.
    static void ClickCell(QTableWidget* g, int row, int column)
    {
        // Scrolling first keeps visualItemRect inside the viewport; for a row out of view the
        // click would land outside the grid.
        g->scrollToItem(g->item(row, column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, column)).center());
    }
    static QStringList Column(QTableWidget* g, int c)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << (g->item(r, c) ? g->item(r, c)->text() : QString());
        return out;
    }
};

TEST_F(EditorsTest, LimitLevelsAreShownAndEnteredInTheLineUnit)
{
    LimitEditor e;
    ConnectLimitEditor(&e);
    // A shown, sized editor gives the grid real cell rectangles, which ClickCell needs.
    e.resize(900, 500);
    e.show();
    e.ShowLimit();
    // Name order: the conducted AV line comes first; its unit dBµV is 107 dB above dBm.
    EXPECT_EQ(Control<QComboBox>(&e, "limDBCombo1")->currentText(), QStringLiteral("Class B conducted AV"));
    EXPECT_EQ(G.defEdit.limitUnitOffset, 107);
    EXPECT_EQ(Control<QComboBox>(&e, "limDBCombo2")->currentText(), QStringLiteral("dBµV"));
    // Frequencies come back as stored, levels with two decimals in the line's unit.
    EXPECT_EQ(Column(Control<QTableWidget>(&e, "limGrid1"), 0), (QStringList{"0.15", "0.5", "5", "5.001", "30"}));
    EXPECT_EQ(Column(Control<QTableWidget>(&e, "limGrid1"), 1), (QStringList{"56.00", "46.00", "46.00", "50.00", "50.00"}));
    // The range starts at 0, not at the first point's 0.15.
    EXPECT_FLOAT_EQ(G.defEdit.limitFreqMin, 0.f);
    EXPECT_FLOAT_EQ(G.defEdit.limitFreqMax, 30.f);
    // A conducted line keeps the logarithmic tick on and the distance field disabled.
    EXPECT_TRUE(Control<QCheckBox>(&e, "limCheck2")->isChecked());
    EXPECT_FALSE(Control<QLineEdit>(&e, "limText3")->isEnabled());

    // Enter 67 at 10 MHz: stored as -40 dBm, the grid stays in frequency order.
    Control<QLineEdit>(&e, "limText1")->setText(QStringLiteral("10"));
    Control<QLineEdit>(&e, "limText2")->setText(QStringLiteral("67"));
    QTest::keyClick(Control<QLineEdit>(&e, "limText2"), Qt::Key_Return);
    // 67 dBµV minus the 107 dB offset gives the stored -40 dBm.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select level_dbmw from limitdef where limitnr = 3 and frequency = 10")).toDouble(),
                     -40.0);
    EXPECT_EQ(Column(Control<QTableWidget>(&e, "limGrid1"), 0), (QStringList{"0.15", "0.5", "5", "5.001", "10", "30"}));
    // A stored point empties the frequency field for the next entry.
    EXPECT_TRUE(Control<QLineEdit>(&e, "limText1")->text().isEmpty());
    // Same frequency again: replaced, no new row.
    Control<QLineEdit>(&e, "limText1")->setText(QStringLiteral("10"));
    Control<QLineEdit>(&e, "limText2")->setText(QStringLiteral("-7.5"));
    QTest::keyClick(Control<QLineEdit>(&e, "limText2"), Qt::Key_Return);
    // Six rows: the five first points plus the one at 10 MHz, overwritten in place.
    EXPECT_EQ(Control<QTableWidget>(&e, "limGrid1")->rowCount(), 6);
    EXPECT_EQ(Control<QTableWidget>(&e, "limGrid1")->item(4, 1)->text(), QStringLiteral("-7.50"));
    // No number: nothing stored.
    Control<QLineEdit>(&e, "limText1")->setText(QStringLiteral("-"));
    Control<QLineEdit>(&e, "limText2")->setText(QStringLiteral("1"));
    QTest::keyClick(Control<QLineEdit>(&e, "limText2"), Qt::Key_Return);
    // A "-" frequency is rejected, so the count stays at the six rows above.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from limitdef where limitnr = 3")), 6);

    // Loading a row shows its point in full; Delete removes that very row.
    ClickCell(Control<QTableWidget>(&e, "limGrid1"), 3, 0);
    EXPECT_EQ(Control<QLineEdit>(&e, "limText1")->text(), QStringLiteral("5.001"));
    // The entry field shows the level without the grid's two fixed decimals.
    EXPECT_EQ(Control<QLineEdit>(&e, "limText2")->text(), QStringLiteral("50"));
    QTest::keyClick(Control<QTableWidget>(&e, "limGrid1"), Qt::Key_Delete);
    // The 5.001 row is gone, so the -7.50 point of 10 MHz moves up to index 3.
    EXPECT_EQ(Column(Control<QTableWidget>(&e, "limGrid1"), 1), (QStringList{"56.00", "46.00", "46.00", "-7.50", "50.00"}));

    // A unit choice changes the levels shown, not the stored ones.
    PickItem(Control<QComboBox>(&e, "limDBCombo2"), QStringLiteral("dBmV"));
    // The unit is saved on the line's head row.
    EXPECT_EQ(Scalar(QStringLiteral("select limunit from LimitHead where limitnr = 3")).toString(), QStringLiteral("dBmV"));
    // The first point is stored as 56 - 107 = -51 dBm, yet the grid now shows -4.00, so only the
    // display offset changed.
    EXPECT_EQ(Control<QTableWidget>(&e, "limGrid1")->item(0, 1)->text(), QStringLiteral("-4.00"));

    // Choosing another line fills both entry fields with "0".
    PickItem(Control<QComboBox>(&e, "limDBCombo1"), QStringLiteral("Class B radiated 10 m QP"));
    EXPECT_EQ(Control<QLineEdit>(&e, "limText1")->text(), QStringLiteral("0"));
    EXPECT_EQ(Control<QLineEdit>(&e, "limText2")->text(), QStringLiteral("0"));
    // The radiated line ticks radiated and enables its distance field, which shows 10.
    EXPECT_TRUE(Control<QCheckBox>(&e, "limCheck1")->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(&e, "limText3")->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(&e, "limText3")->text(), QStringLiteral("10"));
}

TEST_F(EditorsTest, LimitKeysAndBoundFields)
{
    LimitEditor e;
    ConnectLimitEditor(&e);
    e.ShowLimit();
    // The comma becomes the separator, the letter is dropped, and a minus after digits is refused,
    // so only "1.5" is left.
    Type(Control<QLineEdit>(&e, "limText1"), QStringLiteral("1,5a-"));
    EXPECT_EQ(Control<QLineEdit>(&e, "limText1")->text(), QStringLiteral("1.5"));
    // A leading minus is kept while the letter is dropped.
    Type(Control<QLineEdit>(&e, "limText2"), QStringLiteral("-4,x5"));
    EXPECT_EQ(Control<QLineEdit>(&e, "limText2")->text(), QStringLiteral("-4.5"));
    Key(Control<QLineEdit>(&e, "limText2"), Qt::Key_Return, QStringLiteral("\r"));
    // Return in the level field stores the point at the typed frequency.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from limitdef where limitnr = 3 and frequency = 1.5")), 1);

    // Typing into the chooser changes nothing.
    Type(Control<QComboBox>(&e, "limDBCombo1"), QStringLiteral("zz"));
    // The chooser shows the same first line, so no name was matched from the typed letters.
    EXPECT_EQ(Control<QComboBox>(&e, "limDBCombo1")->currentText(), QStringLiteral("Class B conducted AV"));

    // Memo and radiated tick are written into the shown head row.
    Control<QPlainTextEdit>(&e, "limText4")->setPlainText(QStringLiteral("note"));
    Control<QCheckBox>(&e, "limCheck1")->click();
    EXPECT_EQ(Scalar(QStringLiteral("select Memo from LimitHead where limitnr = 3")).toString(), QStringLiteral("note"));
    EXPECT_NE(Scalar(QStringLiteral("select Radiated from LimitHead where limitnr = 3")).toInt(), 0);
    EXPECT_TRUE(Control<QLineEdit>(&e, "limText3")->isEnabled());
    // The logarithmic tick is written into the shown head row too.
    Control<QCheckBox>(&e, "limCheck2")->click();
    // The tick starts checked for this line, so the first click stores 0 and the second a nonzero
    // value.
    EXPECT_EQ(Scalar(QStringLiteral("select loga from LimitHead where limitnr = 3")).toInt(), 0);
    Control<QCheckBox>(&e, "limCheck2")->click();
    EXPECT_NE(Scalar(QStringLiteral("select loga from LimitHead where limitnr = 3")).toInt(), 0);
}

// Both editors' choosers keep their text a listed name: a typed character is
// discarded, Down moves to the next name and chooses it, Enter chooses the
// name shown; a choice starts the entry fields again at "0".
TEST_F(EditorsTest, TheChoosersChooseByEnterAndDownAndDiscardWhatIsTyped)
{
    Exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp) values (1, 'Amp', 2), (2, 'Bicon', 0)"));
    LimitEditor limits;
    ConnectLimitEditor(&limits);
    limits.ShowLimit();
    LossGainEditor components;
    ConnectLossGainEditor(&components);
    components.ShowLossGain();
    struct Row {
        CurveEditor* editor;
        const char* chooser;
        const char* freqBox;
    };
    // Both editors share these rules, so the same steps run once per editor, with the chooser name
    // as the trace label.
    for (const Row& row : {Row{&limits, "limDBCombo1", "limText1"}, Row{&components, "LGDBCombo1", "LGText1"}}) {
        SCOPED_TRACE(row.chooser);
        QComboBox* chooser = Control<QComboBox>(row.editor, row.chooser);
        QLineEdit* freq = Control<QLineEdit>(row.editor, row.freqBox);
        const QString first = chooser->currentText();
        freq->setText(QStringLiteral("7"));
        // "b" would match "Bicon" if typing picked names; the chooser must stay on the first entry
        // and leave the field at "7".
        Type(chooser, QStringLiteral("b"));
        EXPECT_EQ(chooser->currentText(), first);
        EXPECT_EQ(freq->text(), QStringLiteral("7"));
        // Down selects item 1 and applies it at once, which resets the frequency field.
        Key(chooser, Qt::Key_Down);
        EXPECT_EQ(chooser->currentText(), chooser->itemText(1));
        EXPECT_EQ(freq->text(), QStringLiteral("0"));
        // Shown in the list but not chosen yet, as while the list is open.
        freq->setText(QStringLiteral("7"));
        // A programmatic index change alone does not apply the choice; the Return below does, and
        // it resets the field to "0".
        chooser->setCurrentIndex(0);
        Key(chooser, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(freq->text(), QStringLiteral("0"));
        EXPECT_EQ(chooser->currentText(), first);
    }

    // The unit chooser: a typed character shows the line's unit again and
    // stores nothing; Enter stores the unit shown.
    QComboBox* units = Control<QComboBox>(&limits, "limDBCombo2");
    const QString line = Control<QComboBox>(&limits, "limDBCombo1")->currentText();
    const QString stored = units->currentText();
    // The other unit is whichever of dBmV and dBmW is not stored, so a change can be seen whatever
    // the line started with.
    const QString other = stored == QStringLiteral("dBmV") ? QStringLiteral("dBmW") : QStringLiteral("dBmV");
    units->setCurrentIndex(units->findText(other));
    // A typed character brings back the stored unit, and the head row still holds it.
    Type(units, QStringLiteral("d"));
    EXPECT_EQ(units->currentText(), stored);
    EXPECT_EQ(Scalar(QStringLiteral("select limunit from LimitHead where LimitName = ?"), {line}).toString(), stored);
    units->setCurrentIndex(units->findText(other));
    // Enter stores the unit shown.
    Key(units, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(Scalar(QStringLiteral("select limunit from LimitHead where LimitName = ?"), {line}).toString(), other);
}

TEST_F(EditorsTest, LineWithoutPointsOrUnknownUnit)
{
    // The name sorts before the seeded lines, so it is the one shown first; its unit is not in the
    // unit list.
    Exec(QStringLiteral("insert into LimitHead (limitnr, LimitName, limunit) values (9, 'AAA empty', 'furlong')"));
    G.defEdit.limitFreqMax = 123;
    LimitEditor e;
    ConnectLimitEditor(&e);
    e.ShowLimit();
    EXPECT_EQ(Control<QComboBox>(&e, "limDBCombo1")->currentText(), QStringLiteral("AAA empty"));
    // An unknown unit falls back to dBmW with offset 0.
    EXPECT_EQ(Control<QComboBox>(&e, "limDBCombo2")->currentText(), QStringLiteral("dBmW"));
    EXPECT_EQ(G.defEdit.limitUnitOffset, 0);
    // A line with no points still gets one blank grid row.
    EXPECT_EQ(Control<QTableWidget>(&e, "limGrid1")->rowCount(), 1);
    EXPECT_TRUE(Control<QTableWidget>(&e, "limGrid1")->item(0, 0)->text().isEmpty());
    // The frequency range is not reset when there are no points.
    EXPECT_FLOAT_EQ(G.defEdit.limitFreqMax, 123.f);  // kept from before
    QTest::keyClick(Control<QTableWidget>(&e, "limGrid1"), Qt::Key_Delete);                  // nothing to delete

    // Without units, no line is listed at all.
    Exec(QStringLiteral("delete from unit"));
    LimitEditor noUnits;
    ConnectLimitEditor(&noUnits);
    noUnits.ShowLimit();
    EXPECT_EQ(Control<QComboBox>(&noUnits, "limDBCombo1")->count(), 0);
}

TEST_F(EditorsTest, GainLevelsAreStoredNegatedAndFollowTheType)
{
    // Amp is type 2 with distance 0; Bicon is type 0 with distance 3; Amp comes first by name.
    Exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values (1, 'Amp', 2, 0), (2, 'Bicon', 0, 3)"));
    LossGainEditor e;
    ConnectLossGainEditor(&e);
    e.resize(900, 500);
    e.show();
    e.ShowLossGain();
    EXPECT_EQ(Control<QComboBox>(&e, "LGDBCombo1")->currentText(), QStringLiteral("Amp"));
    // Type 2 gives sign -1, and the distance field is hidden.
    EXPECT_EQ(G.defEdit.lossGainSign, -1);
    EXPECT_TRUE(Control<QLineEdit>(&e, "LGText3")->isHidden());
    Control<QLineEdit>(&e, "LGText1")->setText(QStringLiteral("100"));
    Control<QLineEdit>(&e, "LGText2")->setText(QStringLiteral("3"));
    QTest::keyClick(Control<QLineEdit>(&e, "LGText2"), Qt::Key_Return);
    // The entered 3 times sign -1 is stored as -3, while the grid shows it as entered.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select level_dbmw from losdef where losnr = 1")).toDouble(), -3.0);
    EXPECT_EQ(Control<QTableWidget>(&e, "LGGrid1")->item(0, 1)->text(), QStringLiteral("3.00"));
    EXPECT_FLOAT_EQ(G.defEdit.lossFreqMin, 100.f);
    // The single point at -3 gives a range that is widened by 1 dB to -4.
    EXPECT_FLOAT_EQ(G.defEdit.lossLevelMin, -4.f);  // one point: widened by the preview

    // On the option's circle: a wide option takes clicks on its caption only.
    QRadioButton* loss = Control<QRadioButton>(&e, "lgOption1_1");
    QTest::mouseClick(loss, Qt::LeftButton, {}, QPoint(6, loss->height() / 2));
    // Count reads the one value the query returns, here the type that the loss option stores, 1.
    EXPECT_EQ(Count(QStringLiteral("select lostyp from loshead where losnr = 1")), 1);
    EXPECT_EQ(G.defEdit.lossGainSign, 1);
    // Sign 1 now shows the stored -3 unchanged, and the stored level is not rewritten.
    EXPECT_EQ(Control<QTableWidget>(&e, "LGGrid1")->item(0, 1)->text(), QStringLiteral("-3.00"));
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select level_dbmw from losdef where losnr = 1")).toDouble(), -3.0);

    PickItem(Control<QComboBox>(&e, "LGDBCombo1"), QStringLiteral("Bicon"));
    EXPECT_EQ(Control<QComboBox>(&e, "LGDBCombo1")->currentText(), QStringLiteral("Bicon"));
    EXPECT_FALSE(Control<QLineEdit>(&e, "LGText3")->isHidden());
    // Bicon shows its distance 3, and the level field restarts at "0".
    EXPECT_EQ(Control<QLineEdit>(&e, "LGText3")->text(), QStringLiteral("3"));
    EXPECT_EQ(Control<QLineEdit>(&e, "LGText2")->text(), QStringLiteral("0"));

    // A type outside 0..2 chooses no option and takes levels as entered: the
    // sign of the component shown before is not carried over.
    Exec(QStringLiteral("update loshead set lostyp = 7 where losnr = 1"));
    // The sign is forced to -1 first, so the expected 1 can only come from the new choice.
    G.defEdit.lossGainSign = -1;
    // The type is changed behind the editor, so the data is reloaded before Amp is chosen again.
    e.refreshData();
    PickItem(Control<QComboBox>(&e, "LGDBCombo1"), QStringLiteral("Amp"));
    EXPECT_EQ(G.defEdit.lossGainSign, 1);
    EXPECT_EQ(Control<QButtonGroup>(&e, "lgOption1")->checkedId(), -1);
}

// Each editor draws the curve shown in its colour on the preview, and draws
// it anew when the page is resized: a new size discards the picture.
TEST_F(EditorsTest, ThePreviewShowsTheCurveAndIsDrawnAgainOnResize)
{
    Exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp) values (1, 'Amp', 2)"));
    // Three points give the gain curve something to draw.
    Exec(QStringLiteral("insert into losdef values (1, 100, -3), (1, 300, -5), (1, 1000, -4)"));
    // The grid, limit and gain colours differ, so a pixel of the curve colour can only come from
    // the curve.
    G.colors.screen(ColorTable::Grid) = 0x808080;
    G.colors.screen(ColorTable::Limitline) = 0x0000FF;
    G.colors.screen(ColorTable::LosGain) = 0x00FF00;
    LimitEditor limits;
    ConnectLimitEditor(&limits);
    LossGainEditor components;
    ConnectLossGainEditor(&components);
    struct Row {
        CurveEditor* editor;
        const char* picture;
        ColorTable::Index curve;
    };
    for (const Row& row : {Row{&limits, "limPicture1", ColorTable::Limitline},
                           Row{&components, "LGPicture1", ColorTable::LosGain}}) {
        SCOPED_TRACE(row.picture);
        Picture* picture = Control<Picture>(row.editor, row.picture);
        // The stored screen value is turned into a QRgb to compare pixels exactly.
        const QRgb curve = FromRgbValue(G.colors.screen(row.curve)).rgb();
        auto curvePixels = [&] {
            // grab renders the widget as shown, so only the curve actually on screen is counted.
            const QImage shown = picture->grab().toImage();
            int n = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    n += shown.pixel(x, y) == curve;
            return n;
        };
        row.editor->resize(700, 400);
        row.editor->show();
        row.editor->showCurrent();
        // More than 20 pixels of the curve's colour: the curve was drawn, not just a stray dot.
        EXPECT_GT(curvePixels(), 20);
        const QSize before = picture->size();
        row.editor->resize(900, 500);
        // qWaitFor runs events until the layout gives the picture its new size, for at most 2000
        // ms, so the repaint after resize is what gets counted.
        ASSERT_TRUE(QTest::qWaitFor([&] { return picture->size() != before; }, 2000));
        EXPECT_GT(curvePixels(), 20);
    }
}

TEST_F(EditorsTest, KnownBandsNewEntryEditsAndDeletes)
{
    // Levels are shown with this offset added and stored with it taken off.
    G.analyzer.unitoffset = 7;
    G.analyzer.unitName = QStringLiteral("dBx");
    KnownSignalsEditor e;
    ConnectKnownSignalsEditor(&e);
    e.show();
    ShowKnownSignal(&e);
    // The three seeded bands fill the grid.
    EXPECT_EQ(Control<QTableWidget>(&e, "DBGrid1")->rowCount(), 3);
    EXPECT_EQ(Control<QLineEdit>(&e, "Text3_0")->text(), QStringLiteral("DAB"));
    EXPECT_EQ(Control<QLabel>(&e, "Label18_6")->text(), QStringLiteral("dBx"));
    EXPECT_EQ(Control<QLineEdit>(&e, "Text3_3")->text(), QStringLiteral("-23"));  // -30 stored + 7

    // A new band is added after each sort order, so the entry fields are tested whichever order is
    // active.
    for (int order : {1, 0}) {
        QTest::mouseClick(Control<QPushButton>(&e, QStringLiteral("Command5_%1").arg(order)), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(&e, "Command4_0"), Qt::LeftButton);
        // A new entry has no signal yet, and its name field starts empty.
        EXPECT_TRUE(e.known().field(QStringLiteral("signal")).isNull()) << order;
        EXPECT_TRUE(Control<QLineEdit>(&e, "Text3_0")->text().isEmpty());
        Control<QLineEdit>(&e, "Text3_0")->setText(QStringLiteral("Band %1").arg(order));
        QTest::keyClick(Control<QLineEdit>(&e, "Text3_0"), Qt::Key_Return);
        Control<QLineEdit>(&e, "Text3_1")->setText(QStringLiteral("100.5"));
        QTest::keyClick(Control<QLineEdit>(&e, "Text3_1"), Qt::Key_Return);
        // The frequency is redisplayed with three decimals.
        EXPECT_EQ(Control<QLineEdit>(&e, "Text3_1")->text(), QStringLiteral("100.500"));
        Control<QLineEdit>(&e, "Text3_3")->setText(QStringLiteral("40"));
        QTest::keyClick(Control<QLineEdit>(&e, "Text3_3"), Qt::Key_Return);
        // The level is redisplayed with one decimal.
        EXPECT_EQ(Control<QLineEdit>(&e, "Text3_3")->text(), QStringLiteral("40.0"));
    }
    // The 40 entered in the analyzer unit is stored as 40 - 7 = 33.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select \"max-level\" from knownsignals where signal = 'Band 1'")).toDouble(), 33.0);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select startfreq from knownsignals where signal = 'Band 0'")).toDouble(), 100.5);
    // Three seeded bands plus the two new ones.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from knownsignals")), 5);

    // A frequency that is no number stores nothing.
    Control<QLineEdit>(&e, "Text3_2")->setText(QStringLiteral("-"));
    QTest::keyClick(Control<QLineEdit>(&e, "Text3_2"), Qt::Key_Return);
    // The stop frequency of the new band was never set, and "-" does not set it.
    EXPECT_TRUE(Scalar(QStringLiteral("select stopfreq from knownsignals where signal = 'Band 0'")).isNull());

    // A level that is no number keeps the stored one, shown again in the
    // analyzer's unit, on Enter and on leaving the box.
    QLineEdit* maxLevel = Control<QLineEdit>(&e, "Text3_3");
    for (const bool enter : {true, false}) {
        // With all text selected, the minus replaces it, leaving only "-" in the field.
        maxLevel->selectAll();
        Key(maxLevel, Qt::Key_Minus, QStringLiteral("-"));
        ASSERT_EQ(maxLevel->text(), QStringLiteral("-"));
        if (enter) {
            QTest::keyClick(maxLevel, Qt::Key_Return);
        } else {
            // Leaving the field is simulated with a direct focus-out event, without moving focus
            // elsewhere.
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(maxLevel, &out);
        }
        EXPECT_EQ(maxLevel->text(), QStringLiteral("40.0")) << (enter ? "Enter" : "left");
    }
    // The stored 33 is untouched by both attempts.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select \"max-level\" from knownsignals where signal = 'Band 0'")).toDouble(), 33.0);

    // Colour, by the button: a cancelled dialog keeps what the band had (the
    // new band has no colour, not black), a chosen one is stored, and a
    // cancel then keeps that.
    const QString colour = QStringLiteral("select screencolor from knownsignals where signal = 'Band 0'");
    ASSERT_TRUE(Scalar(colour).isNull());
    e.show();
    QTest::mouseClick(Control<QPushButton>(&e, "Command6"), Qt::LeftButton);
    // With no colour answer queued, the recorded color dialog counts as cancelled.
    ASSERT_FALSE(home.dialogs().shown.empty());
    EXPECT_EQ(home.dialogs().shown.back().kind, QStringLiteral("color"));
    EXPECT_TRUE(Scalar(colour).isNull());
    // The next color dialog answers with this colour.
    home.dialogs().colorAnswers.push_back(QColor(1, 2, 3));
    QTest::mouseClick(Control<QPushButton>(&e, "Command6"), Qt::LeftButton);
    // Red 1, green 2, blue 3 is stored as 0x030201, with red in the lowest byte.
    EXPECT_EQ(Scalar(colour).toLongLong(), 0x030201);
    QTest::mouseClick(Control<QPushButton>(&e, "Command6"), Qt::LeftButton);
    // No answer is queued for this click, so the cancel keeps the stored colour.
    EXPECT_EQ(Scalar(colour).toLongLong(), 0x030201);

    // Deletes the current band, the new "Band 0".
    QTest::mouseClick(Control<QPushButton>(&e, "Command4_1"), Qt::LeftButton);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from knownsignals where signal = 'Band 0'")), 0);
    Exec(QStringLiteral("delete from knownsignals"));
    e.refreshData();
    // With an empty table, deleting must do nothing and leave the grid empty.
    QTest::mouseClick(Control<QPushButton>(&e, "Command4_1"), Qt::LeftButton);  // empty table: nothing
    EXPECT_EQ(Control<QTableWidget>(&e, "DBGrid1")->rowCount(), 0);
}

// The two sort buttons order the grid by frequency and by name; the band
// shown stays the one that was current.
TEST_F(EditorsTest, KnownBandsSortButtonsOrderTheGrid)
{
    KnownSignalsEditor e;
    ConnectKnownSignalsEditor(&e);
    e.show();
    ShowKnownSignal(&e);
    QTableWidget* grid = Control<QTableWidget>(&e, "DBGrid1");
    // Command5_1 gives the frequency order listed, and Command5_0 the alphabetical one.
    QTest::mouseClick(Control<QPushButton>(&e, "Command5_1"), Qt::LeftButton);
    EXPECT_EQ(Column(grid, 0), (QStringList{"FM broadcast", "DAB", "GSM 900 downlink"}));
    QTest::mouseClick(Control<QPushButton>(&e, "Command5_0"), Qt::LeftButton);
    EXPECT_EQ(Column(grid, 0), (QStringList{"DAB", "FM broadcast", "GSM 900 downlink"}));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from knownsignals")), 3) << "sorting stores nothing";
}

// Each condition tick is stored into the band shown, and only into its field.
TEST_F(EditorsTest, KnownBandConditionTicksAreStored)
{
    KnownSignalsEditor e;
    ConnectKnownSignalsEditor(&e);
    e.show();
    ShowKnownSignal(&e);
    ASSERT_TRUE(e.known().hasCurrent());
    // The rowid pins the queries to the band that is current when the test starts.
    const qint64 band = e.known().currentRowid();
    auto stored = [band](const char* field) {
        return Scalar(QStringLiteral("select %1 from knownsignals where rowid = %2").arg(QLatin1String(field)).arg(band)).toInt() != 0;
    };
    const struct {
        const char* box;
        const char* field;
        const char* other;
    } ticks[] = {{"Check3", "hor", "ver"}, {"Check4", "ver", "hor"}};
    for (const auto& t : ticks) {
        const bool before = stored(t.field), other = stored(t.other);
        QCheckBox* box = Control<QCheckBox>(&e, t.box);
        // The click at x = 6 hits the box itself, as for the option above.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_NE(stored(t.field), before) << t.box;
        // The opposite polarisation field must keep its value.
        EXPECT_EQ(stored(t.other), other) << t.box;
        // The box matches what was stored.
        EXPECT_EQ(box->isChecked(), stored(t.field)) << t.box;
    }
}

TEST_F(EditorsTest, KnownBandNameTakesFiftyCharacters)
{
    KnownSignalsEditor e;
    ConnectKnownSignalsEditor(&e);
    ShowKnownSignal(&e);
    // Fifty characters fill the field to its limit.
    Control<QLineEdit>(&e, "Text3_0")->setText(QString(50, QLatin1Char('n')));
    Key(Control<QLineEdit>(&e, "Text3_0"), Qt::Key_X, QStringLiteral("x"));
    // The extra "x" is refused.
    EXPECT_EQ(Control<QLineEdit>(&e, "Text3_0")->text().size(), 50);
    Key(Control<QLineEdit>(&e, "Text3_0"), Qt::Key_Backspace, QStringLiteral("\b"));
    // Backspace still works at the limit.
    EXPECT_EQ(Control<QLineEdit>(&e, "Text3_0")->text().size(), 49);
    // A blank at the end counts like any other character.
    Control<QLineEdit>(&e, "Text3_0")->setText(QString(49, QLatin1Char('n')) + QLatin1Char(' '));
    Key(Control<QLineEdit>(&e, "Text3_0"), Qt::Key_X, QStringLiteral("x"));
    // The trailing blank is kept and counted, so the "x" is refused again.
    EXPECT_EQ(Control<QLineEdit>(&e, "Text3_0")->text().size(), 50);
}

}  // namespace
