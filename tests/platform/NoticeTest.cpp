// The notices the program shows by itself, in the real message boxes: a
// later notice never takes the place of one the user has not read yet.
#include "platform/Dialogs.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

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

// The user puts a notice away while a wait lets the window's events run (a
// sweep read), and the next notice of its kind comes inside a wait within
// that one: it is shown in a box of its own, never added to the box put
// away, which goes once that wait is over.
TEST_F(Notices, OnePutAwayInsideAWaitTakesNoMore)
{
    dialogs().notify(QStringLiteral("Print"), QStringLiteral("first"), QStringLiteral("series"));
    QPointer<QMessageBox> first = NoticeTitled(QStringLiteral("Print"));
    ASSERT_TRUE(first);
    QEventLoop read;
    QTimer::singleShot(0, first, [&] {
        QTest::mouseClick(first->button(QMessageBox::Ok), Qt::LeftButton);
        EXPECT_FALSE(dialogs().noticeShown(QStringLiteral("Print"), QStringLiteral("series")));
        QEventLoop inner;
        QTimer::singleShot(0, &inner, [&] {
            dialogs().notify(QStringLiteral("Print"), QStringLiteral("second"), QStringLiteral("series"));
            inner.quit();
        });
        inner.exec();
        read.quit();
    });
    read.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the box put away stays";
    QMessageBox* shown = NoticeTitled(QStringLiteral("Print"));
    ASSERT_TRUE(shown) << "the second notice went with the box put away";
    EXPECT_EQ(shown->text(), QStringLiteral("second"));
    EXPECT_TRUE(dialogs().noticeShown(QStringLiteral("Print"), QStringLiteral("series")));
}

}  // namespace
