#include "DefinitionsPanel.h"

#include "tables/Tables.h"
#include "testdefs/ConfigTab.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

DefinitionsPanel::DefinitionsPanel(QWidget* page) : QFrame(page)
{
    setObjectName(QStringLiteral("fEquip"));
    equTab = new QTabWidget(this);
    const char* tabs[4] = {"Loss/Gain Components", "Limit definition", "Workplace configuration", "Known bands"};
    for (int i = 0; i < 4; ++i) {
        auto* p = new QWidget;
        equTab->addTab(p, QLatin1String(tabs[i]));
        if (i < 3) {
            auto* v = new QVBoxLayout(p);
            New[i] = new QPushButton(QStringLiteral("New/Copy"), p);
            Delete[i] = new QPushButton(QStringLiteral("Delete"), p);
            v->addWidget(New[i]);
            v->addWidget(Delete[i]);
            v->addStretch(1);
        }
    }
    // The workplace configuration page.
    static_cast<QVBoxLayout*>(equTab->widget(2)->layout())->insertWidget(0, new ConfigTab(equTab->widget(2)));
    // The definition editors stand in front of their pages' buttons.
    InstallLossGainEditor(equTab->widget(0), New[0], Delete[0]);
    InstallLimitEditor(equTab->widget(1), New[1], Delete[1]);
    InstallKnownSignalsEditor(equTab->widget(3));

    // The names tests find the controls by.
    equTab->setObjectName(QStringLiteral("equTab"));
    for (int i = 0; i < 3; ++i) {
        New[i]->setObjectName(QStringLiteral("New%1").arg(i));
        Delete[i]->setObjectName(QStringLiteral("Delete%1").arg(i));
    }

    connect(equTab, &QTabWidget::currentChanged, this, &DefinitionsPanel::tabChanged);
    for (int i = 0; i < 3; ++i) {
        connect(New[i], &QPushButton::clicked, this, [this, i] { emit newClicked(i); });
        connect(Delete[i], &QPushButton::clicked, this, [this, i] { emit deleteClicked(i); });
    }
}

void DefinitionsPanel::setTabsSize(int width, int height)
{
    equTab->setGeometry(equTab->x(), equTab->y(), width, height);
}

QSize DefinitionsPanel::tabsMinimumSizeHint() const
{
    return equTab->minimumSizeHint();
}
