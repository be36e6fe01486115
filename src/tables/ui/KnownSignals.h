#pragma once
// The tab that edits the table of known frequency bands ("Known bands"), a
// thin window over KnownSignalsTable.h.
#include "core/DataView.h"
#include "tables/KnownSignalsTable.h"

#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class KnownSignalsEditor : public QWidget {
    Q_OBJECT
public:
    explicit KnownSignalsEditor(QWidget* parent = nullptr);

    // Shows the current band, its levels in the unit named unitName, which
    // lies unitOffset dB above dBm.
    void showBand(const QString& unitName, double unitOffset);
    // Rebuilds the grid from the bands, the current one chosen.
    void FillGrid();
    void refreshData();
    DataView& known() { return known_; }
    // Entry box index (0..5, 5 the notes) shows text, or takes the focus.
    void showEntryText(int index, const QString& text);
    void focusEntry(int index);
    // The texts of the boxes 0..4 the user changed since they were last
    // taken (index and text); the boxes count as unchanged afterwards.
    std::vector<std::pair<int, QString>> takeEditedEntries();
    // The grid's current row follows the current band.
    void selectCurrentBand();
    // The band the boxes show (-1 none).
    qint64 shownRow() const { return shownRow_; }
    // What box index shows for the band's stored value ("" for none), levels
    // unitOffset dB above dBm.
    QString storedText(int index, double unitOffset);

signals:
    void newEntryClicked();
    void deleteEntryClicked();
    void sortClicked(int order);  // 0 by name, 1 by frequency
    void colorClicked();
    // Enter in entry box index (0..5, 5 the notes), with the box's text.
    void entryConfirmed(int index, const QString& text);
    // Box index (0..4), changed by the user, was left with text.
    void entryLeft(int index, const QString& text);
    // Another row of the grid was chosen (-1 none).
    void bandChosen(int row);
    void horizontalToggled(bool on);
    void verticalToggled(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QTableWidget* bandGrid_ = nullptr;
    QLineEdit* entryBoxes_[5] = {};  // name, bottom, top, max level, min level
    QPlainTextEdit* notesBox_ = nullptr;
    QLabel* captions_[11] = {};  // the last one is the band's colour patch
    QCheckBox* horizontalCheck_ = nullptr;
    QCheckBox* verticalCheck_ = nullptr;
    QPushButton* newEntryButton_ = nullptr;
    QPushButton* deleteEntryButton_ = nullptr;
    QPushButton* sortByNameButton_ = nullptr;
    QPushButton* sortByFreqButton_ = nullptr;
    QPushButton* colorButton_ = nullptr;
    DataView known_;
    qint64 shownRow_ = -1;  // the band the boxes show
};
