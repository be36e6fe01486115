#pragma once
// The "Notes" window (notesfrm): edits the measurement notes, or, opened from
// the about window, takes the question of a support request.
#include "Windows.h"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class NotesWindow : public QWidget {
    Q_OBJECT
public:
    static NotesWindow* instance();
    ~NotesWindow() override;

    // Question mode: caption "My question", "&OK" hidden, the support button
    // shown (Print/Fax or e-mail), the text emptied.
    void setQuestionMode(bool mail);
    // The box's whole text with CR LF line breaks.
    QString text() const;
    // Notes mode ("&OK" offered), not the question form.
    bool showsNotes() const;
    // The box shows these notes (line feeds), the caret at their end.
    void setNotesText(const QString& boxText);

signals:
    // Each carries the box's whole text with CR LF line breaks.
    void okClicked(const QString& text);
    void faxClicked(const QString& text);
    void mailClicked(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend NotesWindow* LoadNotesWindow();
    NotesWindow();
    void closeWindow();
    static void offer(QPushButton* b, bool on);

    QPlainTextEdit* textBox_ = nullptr;  // "Text1"
    QPushButton* clearButton_ = nullptr;  // "Command1": "&Clear"
    QPushButton* exitButton_ = nullptr;   // "Command2": "E&xit"
    QPushButton* okButton_ = nullptr;     // "Command3": "&OK"
    QPushButton* faxButton_ = nullptr;    // "Command4": "Print/Fax"
    QPushButton* mailButton_ = nullptr;   // "Command5": "Send as e-mail"
};
