// A box that takes its entry when the user leaves it takes nothing from a
// panel that is taken down with the focus in the box: the panel's own part
// is gone by the time the box loses the focus.
#include "platform/ValueInUse.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class Owner : public QWidget {
public:
    Owner(int* taken, QWidget* parent) : QWidget(parent), taken_(taken)
    {
        auto* v = new QVBoxLayout(this);
        box = new QLineEdit(this);
        other = new QLineEdit(this);
        v->addWidget(box);
        v->addWidget(other);
        TakeWhenLeft(box, this, [this] { ++*taken_; });
    }
    QLineEdit* box = nullptr;
    QLineEdit* other = nullptr;

private:
    int* taken_;
};

TEST(ValueInUse, APanelTakenDownWithTheFocusInItsBoxTakesNothing)
{
    int taken = 0;
    QWidget window;
    auto* v = new QVBoxLayout(&window);
    auto* stays = new QLineEdit(&window);
    auto* panel = new Owner(&taken, &window);
    v->addWidget(stays);
    v->addWidget(panel);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    panel->box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(panel->box, QStringLiteral("12"));
    QTest::keyClick(panel->box, Qt::Key_Tab);
    ASSERT_EQ(taken, 1) << "Tab takes the entry";
    panel->box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(panel->box, QStringLiteral("3"));
    ASSERT_TRUE(panel->box->hasFocus());
    delete panel;
    EXPECT_EQ(taken, 1) << "taken as the panel went";
}

}  // namespace
