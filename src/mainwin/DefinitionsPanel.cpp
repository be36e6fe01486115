/*
 * Builds a four-tab definitions page, puts New/Copy and Delete buttons under the first three tabs,
 * and hands each page to its editor. The panel itself reports only the button clicks, by page
 * index, and tab changes.
 */
#include "DefinitionsPanel.h"

#include "tables/ui/Tables.h"
#include "testdefs/ui/ConfigTab.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

DefinitionsPanel::DefinitionsPanel(QWidget* page) : QFrame(page)
{
    setObjectName(QStringLiteral("fEquip"));
    definitionTabs_ = new QTabWidget(this);
    const char* tabs[4] = {"Loss/Gain Components", "Limit definition", "Workplace configuration", "Known bands"};
    for (int i = 0; i < 4; ++i) {
        auto* p = new QWidget;
        definitionTabs_->addTab(p, QLatin1String(tabs[i]));
        // The fourth page, known bands, gets no buttons and no layout from here.
        if (i < 3) {
            auto* v = new QVBoxLayout(p);
            newButtons_[i] = new QPushButton(QStringLiteral("New/Copy"), p);
            deleteButtons_[i] = new QPushButton(QStringLiteral("Delete"), p);
            v->addWidget(newButtons_[i]);
            v->addWidget(deleteButtons_[i]);
            v->addStretch(1);
        }
    }
    // The workplace configuration page.
    static_cast<QVBoxLayout*>(definitionTabs_->widget(2)->layout())->insertWidget(0, ConnectConfigTab(new ConfigTab(definitionTabs_->widget(2))));
    // The definition editors stand in front of their pages' buttons.
    InstallLossGainEditor(definitionTabs_->widget(0), newButtons_[0], deleteButtons_[0]);
    InstallLimitEditor(definitionTabs_->widget(1), newButtons_[1], deleteButtons_[1]);
    InstallKnownSignalsEditor(definitionTabs_->widget(3));
    // The buttons stand below what the page shows: Tab reaches them last.
    for (int i = 0; i < 3; ++i) {
        QWidget* page = definitionTabs_->widget(i);
        QWidget* last = nullptr;
        // Walks the focus chain and keeps the last tab-reachable widget on this page that is not
        // one of its two buttons; the buttons are then chained after it, New before Delete. A page
        // with no such widget keeps its default order.
        for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain())
            if (page->isAncestorOf(w) && w != newButtons_[i] && w != deleteButtons_[i] && (w->focusPolicy() & Qt::TabFocus))
                last = w;
        if (last) {
            setTabOrder(last, newButtons_[i]);
            setTabOrder(newButtons_[i], deleteButtons_[i]);
        }
    }

    // The names tests find the controls by.
    definitionTabs_->setObjectName(QStringLiteral("equTab"));
    for (int i = 0; i < 3; ++i) {
        // Pages 0..2 give New0..New2 and Delete0..Delete2; the test page in EmcViewPanel carries
        // the numbering on with New3 and Delete3.
        newButtons_[i]->setObjectName(QStringLiteral("New%1").arg(i));
        deleteButtons_[i]->setObjectName(QStringLiteral("Delete%1").arg(i));
    }

    connect(definitionTabs_, &QTabWidget::currentChanged, this, &DefinitionsPanel::tabChanged);
    for (int i = 0; i < 3; ++i) {
        connect(newButtons_[i], &QPushButton::clicked, this, [this, i] { emit newClicked(i); });
        connect(deleteButtons_[i], &QPushButton::clicked, this, [this, i] { emit deleteClicked(i); });
    }
}

void DefinitionsPanel::setTabsSize(int width, int height)
{
    // Keeps the tabs' current position and changes only their size.
    definitionTabs_->setGeometry(definitionTabs_->x(), definitionTabs_->y(), width, height);
}

QSize DefinitionsPanel::tabsMinimumSizeHint() const
{
    return definitionTabs_->minimumSizeHint();
}
