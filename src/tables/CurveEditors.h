#pragma once
// The limit line editor ("Limit definition") and the loss/gain editor
// ("Loss/Gain Components") of the definitions tab: a chooser of the
// definition, its head settings, a point grid with two entry fields and the
// preview. Thin windows over Definitions.h and Preview.h.
#include "Definitions.h"
#include "core/DataView.h"

#include <QWidget>
#include <optional>

class Picture;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

// What both editors share: the point grid, the entry fields and the preview.
class CurveEditor : public QWidget {
    Q_OBJECT
public:
    CurveEditor(DefKind kind, QWidget* parent);

    DataView& heads() { return heads_; }
    DataView& points() { return points_; }

    // Rebuilds the grid from the points, sets the ranges and draws the preview.
    void FillGrid();
    // Grid handlers: a click loads the row's point; Delete/Backspace deletes it.
    void Grid_Click();
    void Grid_KeyDown(int key);
    // Enter in the level field.
    void EnterPoint();

    QTableWidget* grid = nullptr;
    QLineEdit* text1 = nullptr;  // frequency
    QLineEdit* text2 = nullptr;  // level as shown
    Picture* picture1 = nullptr;
    Picture* picture2 = nullptr;
    Picture* picture3 = nullptr;

protected:
    virtual double shownLevel(float stored) const = 0;
    virtual float storedLevel(double entered) const = 0;
    virtual void storeRange(const CurveRange& r) = 0;
    virtual void drawPreview() = 0;
    // Point query of the current head row.
    void bindPoints();
    qint32 currentNr() const;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Bound head fields: written when changed, before another row is shown.
    virtual void commitBound() {}
    // The definition at row index of the chooser becomes current (the entry
    // fields start again at 0), then the editor shows it.
    void chooseDefinition(int index, bool byEnter);
    virtual void showCurrent() = 0;
    // Writes the head row's distance and memo where they differ from the row.
    // Nothing when the distance was taken; the stored distance's text when
    // the box holds no number, for the box to show again.
    std::optional<QString> commitHeadFields(const QString& distanceText, const QString& memo);
    // The entry area: labels, fields, grid and preview, for the subclass layout.
    QWidget* buildPointArea();
    void clearPictures();
    void redrawPreview();

    DefKind kind_;
    DataView heads_;
    DataView points_;
    qint64 boundRow_ = -1;  // the head row the bound fields show
    // The point the user loaded from the grid: two points may share a
    // frequency (a step from another database), and an edit goes to the one
    // the user pointed at.
    qint64 chosenPoint_ = -1;
};

class LimitEditor : public CurveEditor {
    Q_OBJECT
public:
    explicit LimitEditor(QWidget* parent = nullptr);

    void ShowLimit();
    void limDBCombo1_Choose(bool byEnter);
    void limDBCombo2_Choose();
    void refreshData();

    QComboBox* limDBCombo1 = nullptr;
    QComboBox* limDBCombo2 = nullptr;
    QFrame* limFrame2 = nullptr;
    QLineEdit* limText3 = nullptr;
    QCheckBox* limCheck1 = nullptr;
    QCheckBox* limCheck2 = nullptr;
    QPlainTextEdit* limText4 = nullptr;
    QLineEdit* limText5 = nullptr;
    QLineEdit* limText6 = nullptr;
    DataView& units() { return units_; }

protected:
    double shownLevel(float stored) const override;
    float storedLevel(double entered) const override;
    void storeRange(const CurveRange& r) override;
    void drawPreview() override;
    void commitBound() override;
    void showCurrent() override { ShowLimit(); }
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    DataView units_;
};

class LossGainEditor : public CurveEditor {
    Q_OBJECT
public:
    explicit LossGainEditor(QWidget* parent = nullptr);

    void ShowLossGain();
    void LGDBCombo1_Choose(bool byEnter);
    void lgOption1_MouseUp(int index);
    void refreshData();

    QComboBox* LGDBCombo1 = nullptr;
    QFrame* LGFrame2 = nullptr;
    QButtonGroup* lgOption1 = nullptr;
    QLabel* LGLabel3 = nullptr;
    QLineEdit* LGText3 = nullptr;
    QPlainTextEdit* LGText4 = nullptr;
    QLineEdit* LGText5 = nullptr;
    QLineEdit* LGText6 = nullptr;

protected:
    double shownLevel(float stored) const override;
    float storedLevel(double entered) const override;
    void storeRange(const CurveRange& r) override;
    void drawPreview() override;
    void commitBound() override;
    void showCurrent() override { ShowLossGain(); }
    bool eventFilter(QObject* watched, QEvent* e) override;
};
