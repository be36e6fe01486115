#pragma once
// The EMC test tab of the measurement window ("Settings-EMC"): chooses a
// stored EMC test and edits it in place. Every control either shows a field
// of the current test or stores its new value at once (TestDefs.h).
#include "TestDefs.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class EmcTestTab : public QWidget {
    Q_OBJECT
public:
    explicit EmcTestTab(QWidget* parent = nullptr);
    ~EmcTestTab() override;

    // What ShowEmcTest shows.
    void showTest(const testdefs::EmcTestShow& s);

    // Handlers.
    void testDBCombo1_MouseUp();
    void testDBCombo_MouseUp(testdefs::TestItem item);
    void commit(QLineEdit* box);

    QComboBox* testDBCombo1 = nullptr;  // test
    QComboBox* testDBCombo2 = nullptr;  // configuration
    QComboBox* testDBCombo3 = nullptr;  // peak / quasi-peak limit line
    QComboBox* testDBCombo4 = nullptr;  // average limit line
    QComboBox* testDBCombo5 = nullptr;  // unit
    QLineEdit* Text1 = nullptr;         // memo
    QCheckBox* testCheck1 = nullptr;    // "Average"
    QCheckBox* testCheck2 = nullptr;    // "Horizontal / L"
    QCheckBox* testCheck3 = nullptr;    // "Vertical / N"
    QCheckBox* testCheck4 = nullptr;    // "Ambient"
    QLineEdit* testText1 = nullptr;     // start
    QLineEdit* testText2 = nullptr;     // stop
    QLineEdit* testText3 = nullptr;     // reference level
    QLineEdit* testText4 = nullptr;     // limit distance
    QLineEdit* testText5 = nullptr;     // sweep time
    QLineEdit* steptime = nullptr;
    QLineEdit* incwidth = nullptr;
    QButtonGroup* detect = nullptr;
    QButtonGroup* rbw = nullptr;
    QButtonGroup* att = nullptr;
    QButtonGroup* omode = nullptr;
    QButtonGroup* oactive = nullptr;
    QPushButton* testCommand1 = nullptr;  // "Clear" average
    QPushButton* testCommand2 = nullptr;  // "Clear" peak
    QPushButton* testCommand3 = nullptr;  // "Clear" configuration

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool chooserKey(QComboBox* box, QEvent* e);
    // A message of a commit takes the focus: the box's focus-out must not
    // commit the same entry a second time inside it.
    bool committing_ = false;
};

// The one tab of the measurement window; nullptr while there is none.
EmcTestTab* EmcTestPage();
