#pragma once
// The "AutoStore" window (autost): a thin window over the functions of
// Autostore.h.
#include "files/Autostore.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class AutostoreWindow : public QWidget {
    Q_OBJECT
public:
    explicit AutostoreWindow(QWidget* parent = nullptr);

    // A store wrote path: the label shows it and a failure shown goes.
    void showStoredFile(const QString& path);
    // A store failed: the line stands below the last stored file; a series
    // that stopped shows "Start" again.
    void showStoreFailed(const QString& line, bool seriesStopped);
    // The last store that failed, shown until one works; none hides the line.
    void setFailureText(const QString& line);
    void setPrintAfterStore(bool on);
    void setNextStoreText(const QString& text);
    void setFileText(const QString& text);
    void setIntervalText(const QString& text);
    void setStartCaption(autostore::ButtonCaption caption);

signals:
    void printAfterStoreToggled(bool on);
    void chooseFileClicked();
    void startClicked();
    void stopClicked();
    void exitClicked();
    // Enter and leaving the box
    void intervalEntered(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fitLines();

    QFrame* frame_ = nullptr;                  // "Frame1"
    QPushButton* fileButton_ = nullptr;        // "Command1": "Select &Filename"
    QLabel* fileLabel_ = nullptr;              // "Label1": the file name
    QLabel* intervalCaption_ = nullptr;        // "Label3": "Store every"
    QLineEdit* intervalBox_ = nullptr;         // "Text1": the interval
    QLabel* secondsLabel_ = nullptr;           // "Label2": "seconds"
    QCheckBox* printAfterStoreBox_ = nullptr;  // "Check1": "Print after storage"
    QLabel* nextCaption_ = nullptr;            // "Label5": "Next storage:"
    QLabel* nextLabel_ = nullptr;              // "Label4": time of the next store
    QLabel* failureLabel_ = nullptr;           // "Label6": the last store that failed, until one works
    QPushButton* startButton_ = nullptr;       // "Command2": "&Start" / "Pause" / "Start"
    QPushButton* stopButton_ = nullptr;        // "Command4": "S&top"
    QPushButton* exitButton_ = nullptr;        // "Command3": "E&xit"
};

// The one instance; nullptr while the window is closed.
AutostoreWindow* autost();

// Opens the "AutoStore" window (inside the main window) or brings it to the front.
void ShowAutostoreWindow();
