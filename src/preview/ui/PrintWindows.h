#pragma once
// The "Printer settings" window (setprn) and the "Print Preview" window
// (printe). The settings window holds the print options and prints; the
// preview window only shows the picture the preview draws.
#include "Windows.h"
#include "preview/PrintSettings.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PrintPreviewWindow : public QWidget {
    Q_OBJECT
public:
    static PrintPreviewWindow* instance();
    ~PrintPreviewWindow() override;

    // Shows page from the top left corner, at its own size.
    void showPage(const QImage& page);

signals:
    // The inner size the page is to be drawn at.
    void resized(QSize size);
    void closing();  // closed or deleted; told once

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend void OpenPrintPreview();
    PrintPreviewWindow();
    void Form_Load();
    void Form_Unload();
    QImage page_;
    bool unloaded_ = false;
};

class PrinterSettingsWindow : public QWidget {
    Q_OBJECT
public:
    static PrinterSettingsWindow* instance();
    ~PrinterSettingsWindow() override;

    // The headline box shows text, the caret at its end.
    void showHeadline(const QString& text);
    // The option's box shows on; nothing is told.
    void showOption(PrintOption option, bool on);

signals:
    // Each carries the headline as it stands in the box.
    void printClicked(const QString& headline);   // "&Print"
    void cancelClicked(const QString& headline);  // "&Cancel"
    void headlineEntered(const QString& headline);  // Enter, or the box left
    void optionToggled(PrintOption option, bool on);  // the user's change of a box
    void closing();  // closed or deleted; told once

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    friend void OpenPrinterSettings();
    PrinterSettingsWindow();
    void Form_Unload();
    // Places the controls by their design twips, each grown to what its text
    // needs in the window's font, and sizes the window to hold them.
    void arrange();
    QCheckBox* optionBox(PrintOption option) const;
    QLabel* headlineCaption_ = nullptr;  // "Label1": "Headline"
    QLineEdit* headlineBox_ = nullptr;   // "Text1"
    QCheckBox* cursorBox_ = nullptr;     // "Check1": "Print Cursor"
    QCheckBox* verticalBox_ = nullptr;   // "Check2": "Vertical"
    QCheckBox* dateBox_ = nullptr;       // "Check5": "Date"
    QCheckBox* notesBox_ = nullptr;      // "Check6": "Notes"
    QCheckBox* colorBox_ = nullptr;      // "Check7": "Color"
    QPushButton* printButton_ = nullptr;   // "Command1": "&Print"
    QPushButton* cancelButton_ = nullptr;  // "Command2": "&Cancel"
    bool unloaded_ = false;
};

// Connects what the user does in the settings window to its procedures;
// OpenPrinterSettings does this for the window it creates.
void ConnectPrinterSettingsWindow(PrinterSettingsWindow* w);
