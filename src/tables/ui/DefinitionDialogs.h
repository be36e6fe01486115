#pragma once
// The create/copy windows ("New / Copy Limitdefinition", "New / Copy
// Loss/Gain Components") and the delete windows ("Delete limitdefinition",
// "Delete Loss/Gain Components"): modeless, one instance each, acting at once.
#include "tables/Definitions.h"
#include "core/DataView.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class NewDefinitionDialog : public QWidget {
    Q_OBJECT
public:
    explicit NewDefinitionDialog(DefKind kind, QWidget* parent = nullptr);

    void Form_Activate();
    void Form_Paint();
    void Form_Deactivate();
    void Form_Unload();

    DefKind kind() const { return kind_; }
    DataView& destinations() { return data2_; }
    DataView& sources() { return data3_; }

signals:
    // "Add New" with the name typed; "Copy" with the names the lists show.
    void addNewClicked(const QString& name);
    void copyClicked(const QString& from, const QString& to);
    // The row chosen in the source or destination list.
    void sourceChosen(int index);
    void destinationChosen(int index);
    // The window lost the focus, or closed, showing destination as the copy's destination.
    void deactivated(const QString& destination);
    void closing(const QString& destination);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QString& lastName() const;
    QLabel* captionLabel_ = nullptr;
    QLineEdit* nameBox_ = nullptr;
    QPushButton* addNewButton_ = nullptr;
    QComboBox* sourceChooser_ = nullptr;     // green: copied from
    QPushButton* copyButton_ = nullptr;
    QComboBox* destinationChooser_ = nullptr;  // red: copied to
    DefKind kind_;
    DataView data2_;  // destinations
    DataView data3_;  // sources
};

class DeleteDefinitionDialog : public QWidget {
    Q_OBJECT
public:
    explicit DeleteDefinitionDialog(DefKind kind, QWidget* parent = nullptr);

    void Form_Paint();
    void Form_Unload();
    // What the box shows after "Delete": the text cleared, and the list read
    // again from heads().
    void clearName();
    void showList();

    DefKind kind() const { return kind_; }
    DataView& heads() { return data2_; }

signals:
    // Picked from the list, or typed (each key released).
    void nameChosen(const QString& name);
    void deleteClicked(const QString& name);
    void closing();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QComboBox* nameChooser_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    DefKind kind_;
    DataView data2_;
};
