#pragma once
// The create / copy window and the delete window of a family of stored
// definitions (EMC tests, workplace configurations, limit lines, loss/gain
// components): one window each, shaped by the family's profile. The window
// shows names and tells what the user did; the family's owner keeps the
// views of its table and acts.
#include <QColor>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct NewCopyProfile {
    enum class Layout {
        Stacked,     // source, copy and destination one below the other, drawn chevrons between
        SideBySide,  // source, copy and destination in a row, ">>>" between
    };
    QString objectName;  // empty: none
    QString title;
    Layout layout = Layout::Stacked;
    QColor sourceMark, destinationMark;  // the chevrons
    QColor sourceList, destinationList;  // the lists' background; invalid: the usual one
    bool editableLists = true;           // a name may be typed into the lists
    int listNameLength = 20;             // characters a list shows at least
    bool listsKeepNameLength = false;    // the lists never grow past listNameLength
    bool chooserKeys = false;            // the lists take the chooser keys (ChooserKeys.h); else their own
    bool activateOnShow = false;  // showing the window counts as activating it
};

class DefinitionNewCopyDialog : public QWidget {
    Q_OBJECT
public:
    DefinitionNewCopyDialog(const NewCopyProfile& profile, QWidget* parent = nullptr);

    // Each list's names; the shown one kept, quietly.
    void showSourceList(const QStringList& names);
    void showDestinationList(const QStringList& names);
    // The name a list shows, by row or by name, quietly.
    void showSourceRow(int row);
    void showDestinationRow(int row);
    void showSourceName(const QString& name);
    void showDestination(const QString& name);
    // The window brought up for a new name (its family's New/Copy pressed,
    // also while it is open): the name box empty, with the keyboard focus,
    // so that the last name made is not typed on.
    void clearNewName();

    void Form_Activate();
    void Form_Deactivate();
    void Form_Unload();

signals:
    // The window came to the front (or was shown, where the profile says
    // so): the family's owner reads the lists again and shows them.
    void activated();
    // "Add New" with the name typed; "Copy" with the names the two lists show.
    void addNewClicked(const QString& name);
    void copyClicked(const QString& source, const QString& destination);
    // A name chosen in the source or destination list (or typed and
    // entered), with its row (-1: not in the list).
    void sourceChosen(const QString& name, int row);
    void destinationChosen(const QString& name, int row);
    // The window lost the focus, or closed, showing destination as the copy's destination.
    void deactivated(const QString& destination);
    void closing(const QString& destination);

protected:
    // Whether the source (or destination) list has names to choose from.
    virtual bool choosable(bool /*source*/) const { return true; }
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* captionLabel_ = nullptr;  // "New definition"
    QLineEdit* nameBox_ = nullptr;    // the new name
    QPushButton* addButton_ = nullptr;
    QComboBox* sourceBox_ = nullptr;  // copied from
    QPushButton* copyButton_ = nullptr;
    QComboBox* destinationBox_ = nullptr;  // copied to
    bool activateOnShow_ = false;
    bool unloaded_ = false;
};

struct DeleteProfile {
    QString objectName;  // empty: none
    QString title;
    QString buttonCaption, buttonTip;
    int listNameLength = 0;  // characters the list shows at least
    bool activateOnShow = false;
};

class DefinitionDeleteDialog : public QWidget {
    Q_OBJECT
public:
    DefinitionDeleteDialog(const DeleteProfile& profile, QWidget* parent = nullptr);

    // The names to choose from, keeping the shown one; with the one shown
    // (empty: none). Quietly.
    void showNameList(const QStringList& names);
    void showNames(const QStringList& names, const QString& shown);
    void showName(const QString& name);
    void clearName();
    QString shownName() const;

    void Form_Unload();

signals:
    // "Delete" with the name the box shows.
    void deleteClicked(const QString& name);
    // A name chosen in the list, or typed (each key released).
    void nameChosen(const QString& name);
    // The window lost the focus, or closed.
    void deactivated();
    void closing();

protected:
    // The window came to the front: the family shows its current name.
    virtual void Form_Paint() {}
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QComboBox* nameBox_ = nullptr;  // the definition to delete
    QPushButton* deleteButton_ = nullptr;
    bool activateOnShow_ = false;
    bool unloaded_ = false;
};
