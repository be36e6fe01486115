#pragma once
// The window "About/Support" (about): the program's name, the support
// contacts, the homepage link and the two support requests; and the small
// extraction progress window (Extract).
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The contact texts of the about window. They are read from "support.ini"
// in the program folder (keys notice, maker, phone, fax, email, homepage);
// a text that is not set there stays empty.
struct SupportContacts {
    QString notice;
    QString maker;
    QString phone;
    QString fax;
    QString email;
    QString homepage;
};
SupportContacts ReadSupportContacts();

class AboutWindow : public QWidget {
public:
    explicit AboutWindow(QWidget* parent = nullptr);

    QPushButton* Command1 = nullptr;  // "OK"
    QPushButton* Command2 = nullptr;  // "Fax support"
    QPushButton* Command3 = nullptr;  // "E-mail support"
    QLabel* Label1 = nullptr;         // "RK720N"
    QLabel* Label2 = nullptr;         // notice line
    QLabel* Label5 = nullptr;         // "Support:"
    QLabel* Label6 = nullptr;         // maker
    QLabel* Label7 = nullptr;         // telephone
    QLabel* Label8 = nullptr;         // telefax
    QLabel* Label13 = nullptr;        // e-mail address
    QLabel* Label14 = nullptr;        // homepage, opens it when clicked

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Label14_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString homepage_;
};

// The open about window, or nullptr.
AboutWindow* about();
// Opens the about window inside the main window, or repaints the open one.
void ShowAboutWindow();

// A text and a bar that fills by one per tick of its 100 ms timer. Nothing
// in this program extracts anything, so no command opens it.
class ExtractWindow : public QWidget {
public:
    explicit ExtractWindow(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;  // "Please wait. Extracting datas"
    QProgressBar* ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    void Form_Load();
    void Timer1_Timer();
    int16_t ticks() const { return ticks_; }

private:
    int16_t ticks_ = 0;
};
