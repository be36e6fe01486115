// The notices the program shows by itself, in the real message boxes: a
// later notice never takes the place of one the user has not read yet.
#include "HeardEvents.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

QList<QMessageBox*> ShownNotices()
{
    QList<QMessageBox*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            shown.append(box);
    return shown;
}

QMessageBox* NoticeTitled(const QString& title)
{
    for (QMessageBox* box : ShownNotices())
        if (box->windowTitle() == title)
            return box;
    return nullptr;
}

class Notices : public ::testing::Test {
protected:
    void SetUp() override { SetDialogs(nullptr); }
    void TearDown() override
    {
        for (QMessageBox* box : ShownNotices())
            box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(Notices, ASecondNoticeJoinsTheShownOneAndAnUpdateReplacesItsOwn)
{
    dialogs().notify(QStringLiteral("Print"), QStringLiteral("The report was not printed: the printer Temp is gone."));
    dialogs().notify(QStringLiteral("Print"), QStringLiteral("The report was not printed:\rAutomess1.mes"),
                     QStringLiteral("waiting"));
    dialogs().notify(QStringLiteral("Print"),
                     QStringLiteral("These reports were not printed:\rAutomess1.mes, Automess2.mes"),
                     QStringLiteral("waiting"));
    dialogs().notify(QStringLiteral("Print"), QStringLiteral("The report was not printed: the printer Temp is gone."));
    QMessageBox* box = NoticeTitled(QStringLiteral("Print"));
    ASSERT_TRUE(box);
    EXPECT_EQ(ShownNotices().size(), 1);
    EXPECT_EQ(box->text(), QStringLiteral("The report was not printed: the printer Temp is gone.\n\n"
                                          "These reports were not printed:\nAutomess1.mes, Automess2.mes"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

TEST_F(Notices, AnotherTitleHasItsOwnBoxAndAClosedBoxStartsAfresh)
{
    dialogs().notify(QStringLiteral("Print"), QStringLiteral("first"));
    dialogs().notify(QStringLiteral("Auto Save"), QStringLiteral("full disk"));
    ASSERT_TRUE(NoticeTitled(QStringLiteral("Print")));
    ASSERT_TRUE(NoticeTitled(QStringLiteral("Auto Save")));
    EXPECT_EQ(NoticeTitled(QStringLiteral("Print"))->text(), QStringLiteral("first"));
    EXPECT_EQ(NoticeTitled(QStringLiteral("Auto Save"))->text(), QStringLiteral("full disk"));

    QPointer<QMessageBox> print = NoticeTitled(QStringLiteral("Print"));
    print->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(print);
    dialogs().notify(QStringLiteral("Print"), QStringLiteral("second"));
    ASSERT_TRUE(NoticeTitled(QStringLiteral("Print")));
    EXPECT_EQ(NoticeTitled(QStringLiteral("Print"))->text(), QStringLiteral("second"));
}

// A notice is heard as a screen reader hears a desktop notification, the
// moment it appears, with its title and text, while the keyboard stays with
// the box the user types in. A box already shown is heard again when what it
// says changes, never for a notice it holds word for word.
TEST_F(Notices, ANoticeIsHeardWhenItSaysSomethingNewAndTheKeyboardStaysWhereTheUserIs)
{
    TellFocusOnce();  // as the main window does: what is heard passes through it
    QWidget work;
    auto* layout = new QVBoxLayout(&work);
    auto* typing = new QLineEdit(QStringLiteral("-20.0"), &work);
    layout->addWidget(typing);
    layout->addWidget(new QLineEdit(&work));
    work.show();
    work.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&work));
    typing->setFocus(Qt::TabFocusReason);
    typing->setCursorPosition(1);
    QCoreApplication::processEvents();
    const struct {
        const char* step;
        const char* title;
        const char* text;
        const char* key;
        const char* heard;  // what the box is heard saying; nullptr: nothing heard
    } steps[] = {
        {"a first notice", "Auto Save", "Bad Filename\rrun.mes: No such file or directory", "", 
         "Bad Filename\nrun.mes: No such file or directory"},
        {"the same again", "Auto Save", "Bad Filename\rrun.mes: No such file or directory", "", nullptr},
        {"its cause changed", "Auto Save", "Bad Filename\rrun.mes: Permission denied", "",
         "Bad Filename\nrun.mes: Permission denied"},
        {"another joins it", "Auto Save", "The measurement could not be stored:\rdisk full", "",
         "Bad Filename\nrun.mes: Permission denied\n\nThe measurement could not be stored:\ndisk full"},
        {"an update of a keyed one", "Print", "These reports were not printed:\rrun.mes", "waiting",
         "These reports were not printed:\nrun.mes"},
        {"updated with one more", "Print", "These reports were not printed:\rrun.mes, run1.mes", "waiting",
         "These reports were not printed:\nrun.mes, run1.mes"},
        {"updated word for word", "Print", "These reports were not printed:\rrun.mes, run1.mes", "waiting", nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        HeardEvents events;
        ASSERT_TRUE(events.active());
        dialogs().notify(QString::fromUtf8(step.title), QString::fromUtf8(step.text), QString::fromUtf8(step.key));
        ASSERT_TRUE(QTest::qWaitFor([] { return NoticeTitled(QStringLiteral("Auto Save")); }, 5000));
        // The moment the box appears in, and the window system's answer, are over.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        std::vector<std::string> heard;
        for (const HeardEvents::Heard& e : events.events)
            if (e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification) {
                EXPECT_EQ(e.name.toStdString(), step.title);
                heard.push_back(e.value.toStdString());
            }
        EXPECT_EQ(heard, step.heard ? std::vector<std::string>{step.heard} : std::vector<std::string>{});
        for (const HeardEvents::Heard& e : events.events)
            EXPECT_NE(e.type, QAccessible::Focus) << "the focus is not moved: " << e.name.toStdString();
        EXPECT_EQ(QApplication::activeWindow(), &work);
        EXPECT_EQ(QApplication::focusWidget(), typing);
        EXPECT_EQ(typing->cursorPosition(), 1);
    }
    // The user turns to the notice: it keeps the keyboard.
    QMessageBox* box = NoticeTitled(QStringLiteral("Auto Save"));
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), box);
}

}  // namespace
