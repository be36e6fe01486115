#pragma once
// The "Notes" window (notesfrm): edits the measurement notes, or, opened from
// the about window, takes the question of a support request.
#include "Windows.h"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class NotesWindow : public QWidget {
public:
    static NotesWindow* instance();
    ~NotesWindow() override;

    // Question mode: caption "My question", "&OK" hidden, the support button
    // shown (Print/Fax or e-mail), the text emptied.
    void setQuestionMode(bool mail);
    // The box's whole text with CR LF line breaks.
    QString text() const;

    QPlainTextEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;  // "&Clear"
    QPushButton* Command2 = nullptr;  // "E&xit"
    QPushButton* Command3 = nullptr;  // "&OK"
    QPushButton* Command4 = nullptr;  // "Print/Fax"
    QPushButton* Command5 = nullptr;  // "Send as e-mail"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend NotesWindow* LoadNotesWindow();
    NotesWindow();
    void closeWindow();
};
