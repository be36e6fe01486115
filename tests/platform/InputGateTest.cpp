// The input gate on its own: while the line is in an exchange what the user
// does is held, and given once the line is free, in order, each as if done
// then; marked controls and the questions the exchange itself asks take
// their input at once.
#include "Controls.h"
#include "platform/HeldInput.h"
#include "platform/InactiveControls.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class InputGate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's own accessibility of buttons, as its windows have it.
        GuardAccessibleEntry();
        InstallInputGate(QCoreApplication::instance(), [this] { return busy; }, [this] { return !busy; });
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        for (const char* name : {"A", "B", "C", "Stop"}) {
            auto* b = new QPushButton(QString::fromLatin1(name), window.get());
            b->setObjectName(QString::fromLatin1(name));
            layout->addWidget(b);
            QObject::connect(b, &QPushButton::clicked, [this, name] { log << QString::fromLatin1(name); });
        }
        ActsAtOnce(Control<QPushButton>(window.get(), "Stop"));
        for (const char* name : {"first", "second"}) {
            auto* e = new QLineEdit(window.get());
            e->setObjectName(QString::fromLatin1(name));
            layout->addWidget(e);
        }
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        busy = false;
        RemoveInputGate();
        window.reset();
    }
    // An exchange: `inside` runs while the line is taken, as the window's
    // events run inside its waits.
    void Exchange(const std::function<void()>& inside)
    {
        busy = true;
        ExchangeBegins();
        inside();
        busy = false;
        ExchangeEnds();
    }
    void Click(const char* name) { QTest::mouseClick(Control<QPushButton>(window.get(), name), Qt::LeftButton); }
    void Given() { ASSERT_TRUE(QTest::qWaitFor([] { return HeldInputCount() == 0; }, 5000)); }

    bool busy = false;
    std::unique_ptr<QWidget> window;
    QStringList log;
};

TEST_F(InputGate, WhatIsDoneInsideIsGivenAfterInOrderAndOnlyStopActsAtOnce)
{
    QLineEdit* first = Control<QLineEdit>(window.get(), "first");
    first->setFocus();
    QStringList inside;
    Exchange([&] {
        QTest::keyClicks(first, QStringLiteral("xy"));
        Click("A");
        Click("B");
        Click("Stop");
        Click("C");
        // A control hidden before it is given does nothing.
        Control<QPushButton>(window.get(), "C")->hide();
        inside = log;
    });
    EXPECT_EQ(inside, QStringList{QStringLiteral("Stop")});
    EXPECT_TRUE(first->text().isEmpty());
    ASSERT_NO_FATAL_FAILURE(Given());
    EXPECT_EQ(log, (QStringList{QStringLiteral("Stop"), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(first->text(), QStringLiteral("xy"));
    // Free again: a click acts at once.
    log.clear();
    Click("A");
    EXPECT_EQ(log, QStringList{QStringLiteral("A")});
}

// Keys typed ahead go to the menu that held input before them has opened
// by the time they are given (Alt+F, then O); otherwise to where they were
// typed. Input given while held input waits is held behind it.
TEST_F(InputGate, KeysTypedAheadGoToTheMenuOpenedBeforeThemAndNothingOvertakes)
{
    QMainWindow main;
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("&File"));
    bool opened = false;
    QObject::connect(file->addAction(QStringLiteral("&Open")), &QAction::triggered, [&] { opened = true; });
    auto* box = new QLineEdit(&main);
    main.setCentralWidget(box);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    box->setFocus();
    Exchange([&] {
        QTest::keyClick(box, Qt::Key_F, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O);
        QTest::keyClicks(box, QStringLiteral("ab"));
    });
    EXPECT_FALSE(opened);
    EXPECT_FALSE(file->isVisible());
    ASSERT_NO_FATAL_FAILURE(Given());
    EXPECT_TRUE(opened);
    EXPECT_EQ(box->text(), QStringLiteral("ab"));

    // Held input waiting: a click now comes behind it.
    QLineEdit* first = Control<QLineEdit>(window.get(), "first");
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    first->setFocus();
    Exchange([&] { QTest::keyClicks(first, QStringLiteral("xy")); });
    Click("A");
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(first->text().isEmpty());
    ASSERT_NO_FATAL_FAILURE(Given());
    EXPECT_EQ(first->text(), QStringLiteral("xy"));
    EXPECT_EQ(log, QStringList{QStringLiteral("A")});
}

// Keys typed ahead act as if typed when they are given: once a Tab (or a
// click into a box) given before them has moved the focus on, they land in
// the box that has the focus then. A click held keeps the focus where it was
// until it is given, and stays with the control clicked.
TEST_F(InputGate, KeysTypedAheadGoWhereTheFocusIsWhenTheyAreGiven)
{
    QLineEdit* first = Control<QLineEdit>(window.get(), "first");
    QLineEdit* second = Control<QLineEdit>(window.get(), "second");
    first->setFocus();
    // Typed where the focus is, as the keyboard does.
    const auto type = [](Qt::Key key, const QString& text = QString()) {
        if (text.isEmpty())
            QTest::keyClick(QApplication::focusWidget(), key);
        else
            QTest::keyClicks(QApplication::focusWidget(), text);
    };
    QWidget* focusAfterClick = nullptr;
    Exchange([&] {
        type(Qt::Key_Tab);
        type(Qt::Key_unknown, QStringLiteral("xy"));
        type(Qt::Key_Backtab);
        QTest::mouseClick(second, Qt::LeftButton);
        focusAfterClick = QApplication::focusWidget();
        type(Qt::Key_unknown, QStringLiteral("z"));
        Click("B");
    });
    EXPECT_EQ(focusAfterClick, first) << "a click held took the focus";
    EXPECT_TRUE(first->text().isEmpty() && second->text().isEmpty());
    ASSERT_NO_FATAL_FAILURE(Given());
    EXPECT_EQ(second->text(), QStringLiteral("xyz"));
    EXPECT_EQ(first->text(), QString());
    EXPECT_EQ(log, QStringList{QStringLiteral("B")});
}

// Keys typed ahead, then a press on the frame of another child window, then
// keys: those before the press go where they were typed, those after it
// into the window it brought up. The frame takes its turn behind the keys
// (at once it would take their focus); with nothing held before it, it
// acts at once.
TEST_F(InputGate, KeysTypedBeforeAFramePressStayWhereTheyWereTyped)
{
    QMdiArea area;
    QLineEdit* boxes[2] = {new QLineEdit, new QLineEdit};
    QMdiSubWindow* frames[2];
    for (int i = 0; i < 2; ++i)
        frames[i] = area.addSubWindow(boxes[i]);
    area.resize(600, 400);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    frames[1]->move(300, 0);
    // On the title bar, away from its buttons.
    const auto pressFrame = [](QMdiSubWindow* f) {
        const QPoint title(f->width() / 3, f->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, f) / 2);
        QTest::mouseClick(f, Qt::LeftButton, {}, title);
    };
    area.setActiveSubWindow(frames[0]);
    boxes[0]->setFocus();
    QMdiSubWindow* activeInside = nullptr;
    Exchange([&] {
        QTest::keyClicks(boxes[0], QStringLiteral("ab"));
        pressFrame(frames[1]);
        activeInside = area.activeSubWindow();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cd"));
    });
    EXPECT_EQ(activeInside, frames[0]);
    ASSERT_NO_FATAL_FAILURE(Given());
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("ab"));
    EXPECT_EQ(boxes[1]->text(), QStringLiteral("cd"));
    EXPECT_EQ(area.activeSubWindow(), frames[1]);

    // Nothing held before it: the frame acts at once.
    Exchange([&] {
        pressFrame(frames[0]);
        activeInside = area.activeSubWindow();
    });
    EXPECT_EQ(activeInside, frames[0]);
    EXPECT_EQ(HeldInputCount(), 0);
}

// Keys typed ahead of a dialog that held input opens (a click, a key or an
// accessibility press on its button) reach the dialog once it has the
// focus: typed into its box, and Escape closes it; none is left for the
// window behind it.
TEST_F(InputGate, KeysTypedAheadReachTheDialogThatHeldInputOpens)
{
    auto* opener = new QPushButton(QStringLiteral("Dialog"), window.get());
    opener->setObjectName(QStringLiteral("opener"));
    window->layout()->addWidget(opener);
    opener->show();
    QString typed;
    bool putAwayByTest = false;
    bool activatedLate = false;
    QObject::connect(opener, &QPushButton::clicked, [&] {
        QDialog dialog(window.get());
        auto* box = new QLineEdit(&dialog);
        box->setObjectName(QStringLiteral("inDialog"));
        new QVBoxLayout(&dialog);
        dialog.layout()->addWidget(box);
        box->setFocus();
        if (activatedLate) {
            // A window manager that activates the new window a while after
            // it appeared: until then the window behind it stays active.
            QTimer::singleShot(0, window.get(), [&] { window->activateWindow(); });
            QTimer::singleShot(300, &dialog, [&] { dialog.activateWindow(); });
        }
        // Should the keys not come, the dialog is put away here and the test fails.
        QTimer::singleShot(3000, &dialog, [&] {
            putAwayByTest = true;
            dialog.reject();
        });
        dialog.exec();
        typed = box->text();
    });
    const struct Road {
        const char* what;
        std::function<void()> open;
        bool late;
    } roads[] = {
        {"a click", [&] { QTest::mouseClick(opener, Qt::LeftButton); }, false},
        {"Space on the button", [&] { QTest::keyClick(opener, Qt::Key_Space); }, false},
        {"the accessibility interface's press",
         [&] {
             QAccessibleInterface* a = QAccessible::queryAccessibleInterface(opener);
             ASSERT_TRUE(a && a->actionInterface());
             a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         },
         false},
        {"a click, the dialog made the active window late", [&] { QTest::mouseClick(opener, Qt::LeftButton); }, true},
        {"Space, the dialog made the active window late", [&] { QTest::keyClick(opener, Qt::Key_Space); }, true},
    };
    QLineEdit* first = Control<QLineEdit>(window.get(), "first");
    for (const Road& r : roads) {
        SCOPED_TRACE(r.what);
        activatedLate = r.late;
        typed.clear();
        putAwayByTest = false;
        first->clear();
        opener->setFocus();
        Exchange([&] {
            r.open();
            QTest::keyClicks(opener, QStringLiteral("xy"));
            QTest::keyClick(opener, Qt::Key_Escape);
        });
        ASSERT_NO_FATAL_FAILURE(Given());
        EXPECT_FALSE(putAwayByTest) << "the dialog did not take the keys";
        EXPECT_EQ(typed, QStringLiteral("xy"));
        EXPECT_EQ(first->text(), QString());
    }
}

// A question the exchange asks takes its answer at once, by the mouse, by
// its keys and through the accessibility interface (else the exchange would
// wait for ever); a notice that waits for nobody is put away at once; a
// dialog open before the exchange waits like the rest of the window.
TEST_F(InputGate, AQuestionOfTheExchangeTakesItsAnswerANoticeIsPutAwayAndADialogOpenBeforeWaits)
{
    const struct Road {
        const char* what;
        std::function<void(QMessageBox&)> answer;
    } roads[] = {
        {"the mouse", [](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton); }},
        {"Return", [](QMessageBox& box) { QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Return); }},
        {"the accessibility interface's press",
         [](QMessageBox& box) {
             QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box.button(QMessageBox::Ok));
             ASSERT_TRUE(a && a->actionInterface());
             a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         }},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.what);
        log.clear();
        bool asked = false;
        Exchange([&] {
            Click("A");
            QMessageBox box(QMessageBox::Question, QStringLiteral("Q"), QStringLiteral("?"), QMessageBox::Ok,
                            window.get());
            QTimer::singleShot(50, &box, Guarded([&] { r.answer(box); }));
            // Should the answer be held, the box is closed here and the test fails.
            QTimer::singleShot(3000, &box, [&box] { box.done(QMessageBox::Cancel); });
            asked = box.exec() == QMessageBox::Ok;
        });
        EXPECT_TRUE(asked);
        EXPECT_TRUE(log.isEmpty());
        ASSERT_NO_FATAL_FAILURE(Given());
        EXPECT_EQ(log, QStringList{QStringLiteral("A")});
    }

    // A notice that waits for nobody is put away at once.
    auto* notice = new QMessageBox(QMessageBox::Warning, QStringLiteral("N"), QStringLiteral("!"), QMessageBox::Ok,
                                   window.get());
    notice->setWindowModality(Qt::NonModal);
    notice->setAttribute(Qt::WA_DeleteOnClose, false);
    notice->show();
    bool putAway = false;
    Exchange([&] {
        QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
        putAway = !notice->isVisible();
    });
    EXPECT_TRUE(putAway);
    delete notice;

    // An exchange inside a dialog open before it: the dialog's button waits.
    QMessageBox before(QMessageBox::Question, QStringLiteral("Q"), QStringLiteral("?"), QMessageBox::Ok,
                       window.get());
    bool clickedInside = false, closedInside = false;
    QTimer::singleShot(50, Guarded([&] {
        Exchange([&] {
            QTest::mouseClick(before.button(QMessageBox::Ok), Qt::LeftButton);
            clickedInside = true;
            closedInside = !before.isVisible();
        });
    }));
    EXPECT_EQ(before.exec(), QMessageBox::Ok);
    EXPECT_TRUE(clickedInside);
    EXPECT_FALSE(closedInside);
}

// The accessibility interface's press brings no input event: it takes its
// turn among the clicks. What acted at once does its own work first, once
// the line is free.
TEST_F(InputGate, AnAccessiblePressTakesItsTurnAndWorkAfterTheExchangeComesFirst)
{
    const auto press = [this](const char* name) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Control<QPushButton>(window.get(), name));
        ASSERT_TRUE(a && a->actionInterface());
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    Exchange([&] {
        press("A");
        Click("B");
        AfterExchange(window.get(), [this] { log << QStringLiteral("after"); });
    });
    EXPECT_TRUE(log.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Given());
    EXPECT_EQ(log, (QStringList{QStringLiteral("after"), QStringLiteral("A"), QStringLiteral("B")}));
}

// What acted at once does its own work once the line is free, but never
// behind a question that has appeared since: it waits for the answer.
TEST_F(InputGate, WorkAfterTheExchangeWaitsForAQuestionThatAppearedSince)
{
    QMessageBox question(QMessageBox::Question, QStringLiteral("Q"), QStringLiteral("?"), QMessageBox::Ok,
                         window.get());
    question.setWindowModality(Qt::ApplicationModal);
    QObject::connect(&question, &QDialog::finished, [this] { log << QStringLiteral("answered"); });
    Exchange([&] {
        AfterExchange(window.get(), [this] { log << QStringLiteral("after"); });
        question.show();
    });
    QTimer::singleShot(50, &question,
                       Guarded([&] { QTest::mouseClick(question.button(QMessageBox::Ok), Qt::LeftButton); }));
    ASSERT_NO_FATAL_FAILURE(Given());
    EXPECT_EQ(log, (QStringList{QStringLiteral("answered"), QStringLiteral("after")}));
}

}  // namespace
