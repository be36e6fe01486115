#pragma once
// The EMC test tab of the measurement window ("Settings-EMC"): chooses a
// stored EMC test and edits it in place. Every control either shows a field
// of the current test or stores its new value at once (TestDefs.h).
#include "testdefs/TestDefs.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
enum class NumberKind;

class EmcTestTab : public QWidget {
    Q_OBJECT
public:
    explicit EmcTestTab(QWidget* parent = nullptr);
    ~EmcTestTab() override;

    // What ShowEmcTest shows.
    void showTest(const testdefs::EmcTestShow& s);
    // What a commit of an entry box leaves in the boxes.
    void showFrequencies(const testdefs::FreqCommit& r);
    void setRefLevelText(const QString& text);
    void setLevelDistanceText(const QString& text);
    void setSweepTimeText(const QString& text);
    void setStepTimeText(const QString& text);
    void setStepWidthText(const QString& text);
    // The Tab key goes from the test chooser and its memo at the top of the
    // page to pageControls (the page's controls beside the tab, in their
    // order), then through the tab's own fields.
    void setPageTabOrder(const QList<QWidget*>& pageControls);

signals:
    void testChosen(const QString& name);
    void itemChosen(testdefs::TestItem item, const QString& name);
    void itemCleared(testdefs::TestItem item);
    // A key other than Enter in a chooser with a list: the test is shown again.
    void chooserKeyPressed();
    void memoEdited(const QString& text);
    void flagToggled(testdefs::TestFlag flag, bool on);
    void methodChosen(int index);
    void bandwidthChosen(int index);
    void attenuatorChosen(int index);
    void detectorChosen(int index);
    void activeLimitChosen(int index);
    void startFrequencyEntered(const QString& text);
    void stopFrequencyEntered(const QString& text);
    void refLevelEntered(const QString& text);
    void levelDistanceEntered(const QString& text);
    void sweepTimeEntered(const QString& text);
    void stepTimeEntered(const QString& text);
    // bandwidthIndex: the chosen bandwidth, -1 when none is chosen.
    void stepWidthEntered(const QString& text, int bandwidthIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The constructor's groups, from the top of the tab down.
    void buildChoosers(QGridLayout* grid);
    void buildLimits(QGridLayout* grid);
    void buildEntries(QGridLayout* grid);
    void buildOptions(QGridLayout* grid);
    void nameControls();
    void connectControls();
    // Handlers.
    void testDBCombo1_MouseUp();
    void testDBCombo_MouseUp(testdefs::TestItem item);
    void commit(QLineEdit* box);
    NumberKind numberKind(const QLineEdit* box) const;
    bool chooserKey(QComboBox* box, QEvent* e);

    QComboBox* testBox_ = nullptr;  // test
    QComboBox* configBox_ = nullptr;  // configuration
    QComboBox* peakLimitBox_ = nullptr;  // peak / quasi-peak limit line
    QComboBox* averageLimitBox_ = nullptr;  // average limit line
    QComboBox* unitBox_ = nullptr;  // unit
    QLineEdit* memoBox_ = nullptr;  // memo
    QCheckBox* averageCheck_ = nullptr;  // "Average"
    QCheckBox* horizontalCheck_ = nullptr;  // "Horizontal / L"
    QCheckBox* verticalCheck_ = nullptr;  // "Vertical / N"
    QCheckBox* ambientCheck_ = nullptr;  // "Ambient"
    QLineEdit* startFreqBox_ = nullptr;  // start
    QLineEdit* stopFreqBox_ = nullptr;  // stop
    QLineEdit* refLevelBox_ = nullptr;  // reference level
    QLineEdit* levelDistanceBox_ = nullptr;  // limit distance
    QLineEdit* sweepTimeBox_ = nullptr;  // sweep time
    QLineEdit* stepTimeBox_ = nullptr;
    QLineEdit* stepWidthBox_ = nullptr;
    QButtonGroup* detectorGroup_ = nullptr;
    QButtonGroup* bandwidthGroup_ = nullptr;
    QButtonGroup* attenuatorGroup_ = nullptr;
    QButtonGroup* methodGroup_ = nullptr;
    QButtonGroup* activeLimitGroup_ = nullptr;
    QPushButton* clearAverageButton_ = nullptr;  // "Clear" average
    QPushButton* clearPeakButton_ = nullptr;  // "Clear" peak
    QPushButton* clearConfigButton_ = nullptr;  // "Clear" configuration
    // A message of a commit takes the focus: the box's focus-out must not
    // commit the same entry a second time inside it.
    bool committing_ = false;
};

// The one tab of the measurement window; nullptr while there is none.
EmcTestTab* EmcTestPage();

// Connects what the user does on the tab to the definition procedures, and
// the loaded-test and shown-test hooks to the tab; returns tab.
EmcTestTab* ConnectEmcTestTab(EmcTestTab* tab);
