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
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);

    // Shows these contacts; the homepage underlined when there is one.
    void showContacts(const SupportContacts& c);

signals:
    void okClicked();                               // "OK"
    void faxSupportClicked();                       // "Fax support"
    void mailSupportClicked();                      // "E-mail support"
    void homepageClicked(const QString& homepage);  // the homepage's label

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The object names are the documented control names.
    QPushButton* okButton_ = nullptr;     // Command1 "OK"
    QPushButton* faxButton_ = nullptr;    // Command2 "Fax support"
    QPushButton* mailButton_ = nullptr;   // Command3 "E-mail support"
    QLabel* programLabel_ = nullptr;      // Label1 "RK720N"
    QLabel* noticeLabel_ = nullptr;       // Label2
    QLabel* supportLabel_ = nullptr;      // Label5 "Support:"
    QLabel* makerLabel_ = nullptr;        // Label6
    QLabel* phoneLabel_ = nullptr;        // Label7
    QLabel* faxLabel_ = nullptr;          // Label8
    QLabel* emailLabel_ = nullptr;        // Label13
    QLabel* homepageLabel_ = nullptr;     // Label14, opens the homepage when clicked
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

    void Form_Load();
    // One tick of the bar's timer; tests drive it by hand.
    void Timer1_Timer();
    int16_t ticks() const { return ticks_; }

private:
    // The object names are the documented control names.
    QLabel* messageLabel_ = nullptr;      // Label1 "Please wait. Extracting datas"
    QProgressBar* progressBar_ = nullptr;  // ProgressBar1
    QTimer* tickTimer_ = nullptr;          // Timer1
    int16_t ticks_ = 0;
};
