#pragma once
// The tab that edits the table of known frequency bands ("Known bands"), a
// thin window over KnownSignalsTable.h.
#include "core/DataView.h"
#include "tables/KnownSignalsTable.h"

#include <QWidget>
#include <optional>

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

    void ShowKnownSignal();
    // Rebuilds the grid from the bands, the current one chosen.
    void FillGrid();
    void refreshData();
    DataView& known() { return known_; }
    // Entry box index (0..5, 5 the notes) shows text, or takes the focus.
    void showEntryText(int index, const QString& text);
    void focusEntry(int index);
    // The boxes of the band they show are stored where the user changed
    // them; true when something was written.
    bool commitBound();
    // The band the boxes show (-1 none).
    qint64 shownRow() const { return shownRow_; }
    // What box index shows for the band's stored value ("" for none).
    QString storedText(int index);

signals:
    void newEntryClicked();
    void deleteEntryClicked();
    void sortClicked(int order);  // 0 by name, 1 by frequency
    void colorClicked();
    // Enter in entry box index (0..5, 5 the notes), with the box's text.
    void entryConfirmed(int index, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The five boxes of a band's row (name, bottom and top frequency, max and
    // min level) are stored into the band they show when they are left or
    // another band is chosen, not only on Enter.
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
