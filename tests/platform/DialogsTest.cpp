// The GUI dialogs as the program wires them.
#include "platform/Dialogs.h"
#include "Controls.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// "Printer setup" is a window above the dialogs, given to them with their
// parent: asked before it was given, they stop the program with the reason
// instead of reporting that the user chose nothing.
TEST(GuiDialogsDeathTest, PrinterSetupWithoutAChooserStopsWithTheReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SetDialogs(nullptr);
            PrinterOffer offer;
            offer.printers = {QStringLiteral("Temp")};
            dialogs().choosePrinter(offer);
        },
        "\"Printer setup\" has no chooser: SetDialogParent was never given one");
}

// A wait the user sees: it shows what it waits for as that changes, ends by
// itself once that is over, and at once when the user presses its button,
// presses Escape or closes its box.
TEST(GuiWait, ShowsWhatItWaitsForAndEndsAtOnceOnRequest)
{
    SetDialogs(nullptr);
    const struct Case {
        const char* what;
        std::function<void(QMessageBox*)> act;  // none: what it waits for is over
        bool ended;
    } cases[] = {
        {"its button", [](QMessageBox* b) { QTest::mouseClick(Control<QPushButton>(b, "endWaitButton"), Qt::LeftButton); },
         true},
        {"Escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, true},
        {"its box closed", [](QMessageBox* b) { b->close(); }, true},
        {"Enter", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, true},
        {"its button pressed through the accessibility interface",
         [](QMessageBox* b) {
             QAccessibleInterface* a =
                 QAccessible::queryAccessibleInterface(Control<QPushButton>(b, "endWaitButton"));
             ASSERT_TRUE(a && a->actionInterface());
             a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         },
         true},
        {"over by itself", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int left = 3;
        bool over = false;
        QStringList seen;
        QObject scope;
        QElapsedTimer clock;
        const auto box = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); };
        QTimer::singleShot(200, &scope, [&] {
            ASSERT_TRUE(box());
            seen << box()->text();
            left = 2;
            QTimer::singleShot(300, &scope, [&] {
                ASSERT_TRUE(box());
                seen << box()->text() << Control<QPushButton>(box(), "endWaitButton")->text();
                clock.start();
                if (c.act)
                    c.act(box());
                else
                    over = true;
            });
        });
        const bool ended = dialogs().waitOrEnd(
            QStringLiteral("Exit Program"), [&] { return QStringLiteral("%1 reports left.").arg(left); },
            [&] { return over; }, 5000, QStringLiteral("Close now"));
        EXPECT_EQ(ended, c.ended);
        EXPECT_LT(clock.elapsed(), 500) << "the wait went on after it was ended";
        EXPECT_EQ(seen, (QStringList{QStringLiteral("3 reports left."), QStringLiteral("2 reports left."),
                                     QStringLiteral("Close now")}));
        EXPECT_EQ(box(), nullptr);
    }
}
