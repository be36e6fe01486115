#pragma once
// The limit line editor ("Limit definition") and the loss/gain editor
// ("Loss/Gain Components") of the definitions tab: a chooser of the
// definition, its head settings, a point pointGrid_ with two entry fields and the
// preview. Thin windows over Definitions.h; the owner draws the preview.
#include "tables/Definitions.h"
#include "core/DataView.h"

#include <QWidget>
#include <optional>

class Picture;
class Surface;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QGridLayout;
class QTableWidget;

// What both editors share: the chooser of the definition, the point
// pointGrid_, the entry fields, the preview, the distance, the memo with
// date and time, and how the page is laid out and takes its keys.
class CurveEditor : public QWidget {
    Q_OBJECT
public:
    CurveEditor(DefKind kind, QWidget* parent);

    DefKind kind() const { return kind_; }
    DataView& heads() { return heads_; }
    DataView& points() { return points_; }

    // Rebuilds the pointGrid_ from the points, sets the ranges and draws the preview.
    void FillGrid();
    // The entry fields show a point's frequency and level texts.
    void showPointEntry(const QString& frequency, const QString& level);
    // The entry fields are emptied for the next point, the frequency first.
    void clearPointEntry();
    // The point the user loaded from the grid (-1 none): an edit goes to it.
    qint64 chosenPoint() const { return chosenPoint_; }
    void setChosenPoint(qint64 rowid) { chosenPoint_ = rowid; }
    // A stored level as the editor shows it, and an entered one as stored.
    virtual double shownLevel(float stored) const = 0;
    virtual float storedLevel(double entered) const = 0;
    // The head row the distance and memo boxes show (-1 none), and what they hold.
    qint64 boundRow() const { return boundRow_; }
    virtual QString enteredDistance() const = 0;
    virtual QString enteredMemo() const = 0;
    // The distance box shows text (a stored distance again).
    virtual void showDistance(const QString& text) = 0;
    // Shows the current head row.
    virtual void showCurrent() = 0;
    // The preview's picture, its level strip and its frequency strip, drawn on
    // by the owner when the preview is due.
    Surface& previewSurface();
    Surface& levelStripSurface();
    Surface& freqStripSurface();

signals:
    // A definition picked from the chooser's list, or confirmed with Enter (byEnter).
    void definitionChosen(int index, bool byEnter);
    // A row of the point list became current (clicked or moved to), with the
    // point's row (-1 for the empty row).
    void pointChosen(qint64 rowid);
    void pointDeleteKeyPressed(int key, qint64 rowid);
    // Enter in the level field, with the texts of both fields.
    void pointEntered(const QString& frequency, const QString& level);
    // The distance or memo box was left: what they hold is due to be stored.
    void headFieldsLeft();
    // The grid shows points spanning range (MHz, stored dB); the preview is drawn over it.
    void rangeShown(const CurveRange& range);
    // The preview, cleared, is to be drawn anew: points shown, or a picture resized.
    void previewDue();

protected:
    // The chooser of the definition, made first (the first Tab stop).
    void buildChooser(const QString& objectName, const QString& tip, const QString& accessibleName);
    // Point query of the current head row.
    void bindPoints();
    qint32 currentNr() const;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The point row of the grid's current row, -1 for none.
    qint64 currentPointRow() const;
    // The entry area: labels, fields, pointGrid_ and preview, for the subclass layout.
    QWidget* buildPointArea();
    // Makes the memo, date and time boxes and lays the page out: the chooser
    // (with beside at its right, if any) above the entry area, head below it
    // at the left and the memo with date and time beside head. The distance
    // box (made by the subclass in head) is filtered and tells when it is left.
    void layOut(QGridLayout* top, QWidget* beside, QWidget* area, QWidget* head);
    void clearPictures();
    void redrawPreview();

    QComboBox* definitionChooser_ = nullptr;
    // The entry area's controls, built by buildPointArea().
    QTableWidget* pointGrid_ = nullptr;
    QLineEdit* freqBox_ = nullptr;
    QLineEdit* levelBox_ = nullptr;  // the level as shown, in the editor's unit or sign
    Picture* previewPicture_ = nullptr;
    Picture* levelAxisPicture_ = nullptr;
    Picture* freqAxisPicture_ = nullptr;
    QLineEdit* distanceBox_ = nullptr;
    QPlainTextEdit* memoBox_ = nullptr;
    QLineEdit* dateBox_ = nullptr;
    QLineEdit* timeBox_ = nullptr;

    DefKind kind_;
    DataView heads_;
    DataView points_;
    qint64 boundRow_ = -1;  // the head row the bound fields show
    // The point the user loaded from the pointGrid_: two points may share a
    // frequency (a step from another database), and an edit goes to the one
    // the user pointed at.
    qint64 chosenPoint_ = -1;
};

class LimitEditor : public CurveEditor {
    Q_OBJECT
public:
    explicit LimitEditor(QWidget* parent = nullptr);

    void ShowLimit();
    void refreshData();
    DataView& units() { return units_; }
    double shownLevel(float stored) const override;
    float storedLevel(double entered) const override;
    QString enteredDistance() const override;
    QString enteredMemo() const override;
    void showDistance(const QString& text) override;
    void showCurrent() override { ShowLimit(); }
    // Whether the line's segments are shown interpolated in log f.
    bool logarithmicShown() const;

signals:
    // The unit list's choice, with the unit's name as the list shows it.
    void unitChosen(const QString& unitName);
    void radiatedToggled(bool on);
    void logarithmicToggled(bool on);
    // The line's levels are shown in a unit unitOffset whole dB above dBm.
    void unitShown(int16_t unitOffset);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QComboBox* unitChooser_ = nullptr;
    QFrame* headFrame_ = nullptr;
    QCheckBox* radiatedCheck_ = nullptr;
    QCheckBox* logarithmicCheck_ = nullptr;
    DataView units_;
    int16_t unitOffset_ = 0;  // of the unit the levels are shown in
};

class LossGainEditor : public CurveEditor {
    Q_OBJECT
public:
    explicit LossGainEditor(QWidget* parent = nullptr);

    void ShowLossGain();
    void refreshData();
    // The distance and its caption, which only an antenna has.
    void showDistanceField(bool shown);
    double shownLevel(float stored) const override;
    float storedLevel(double entered) const override;
    QString enteredDistance() const override;
    QString enteredMemo() const override;
    void showDistance(const QString& text) override;
    void showCurrent() override { ShowLossGain(); }

signals:
    // The type option chosen: 0 antenna, 1 loss, 2 gain component.
    void typeChosen(int index);
    // The component's levels are shown with this sign: -1 for a gain component, else 1.
    void signShown(int16_t sign);

private:
    QFrame* typeFrame_ = nullptr;
    QButtonGroup* typeButtons_ = nullptr;  // antenna, loss component, gain component
    QLabel* distanceLabel_ = nullptr;
    int16_t sign_ = 1;  // the levels as shown are the stored ones times this
};
