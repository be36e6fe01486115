#pragma once
#include <QFrame>

class QPushButton;
class QTabWidget;

// The page "EMC-Definitions": the definition editors on their own tabs.
class DefinitionsPanel : public QFrame {
    Q_OBJECT
public:
    explicit DefinitionsPanel(QWidget* page);
    void setTabsSize(int width, int height);
    QSize tabsMinimumSizeHint() const;

signals:
    // Pages: 0 loss/gain, 1 limit lines, 2 workplace configurations.
    void newClicked(int page);
    void deleteClicked(int page);
    void tabChanged();

private:
    QTabWidget* definitionTabs_ = nullptr;
    QPushButton* newButtons_[3] = {};
    QPushButton* deleteButtons_[3] = {};
};
