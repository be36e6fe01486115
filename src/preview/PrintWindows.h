#pragma once
// The "Printer settings" window (setprn) and the "Print Preview" window
// (printe). The settings window holds the print options and prints; the
// preview window only shows the picture the preview draws.
#include "Windows.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PrintPreviewWindow : public QWidget {
public:
    static PrintPreviewWindow* instance();
    ~PrintPreviewWindow() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend void OpenPrintPreview();
    PrintPreviewWindow();
    void Form_Load();
    void Form_Unload();
    bool unloaded_ = false;
};

class PrinterSettingsWindow : public QWidget {
public:
    static PrinterSettingsWindow* instance();
    ~PrinterSettingsWindow() override;

    // Shows the stored options, then redraws the preview (loading it first).
    void Form_Paint();

    QLineEdit* Text1 = nullptr;
    QCheckBox* Check1 = nullptr;  // "Print Cursor"
    QCheckBox* Check2 = nullptr;  // "Vertical"
    QCheckBox* Check5 = nullptr;  // "Date"
    QCheckBox* Check6 = nullptr;  // "Notes"
    QCheckBox* Check7 = nullptr;  // "Color"
    QPushButton* Command1 = nullptr;  // "&Print"
    QPushButton* Command2 = nullptr;  // "&Cancel"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend void OpenPrinterSettings();
    PrinterSettingsWindow();
    void Form_Unload();
    void storeHeadline();
    void Command1_Click();
    void Command2_Click();
    QLabel* label1_ = nullptr;
    bool unloaded_ = false;
};
