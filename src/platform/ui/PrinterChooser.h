#pragma once
// "Printer setup": the printers the print system named beforehand, a PDF file
// and the paper. It asks the print system nothing, so it opens at once
// whatever the print system does.
#include "platform/Dialogs.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PrinterChooser : public QDialog {
    Q_OBJECT
public:
    explicit PrinterChooser(QWidget* parent = nullptr);

    // Shows what is offered, the choice so far selected.
    void showOffer(const PrinterOffer& offer);
    void showPdfFile(const QString& path);
    // The offer with what the user chose now.
    PrinterOffer choice() const;

signals:
    // "&File..." was pressed: the owner asks for a file and shows it.
    void fileWanted(const QString& current);

private:
    void showTarget();
    PrinterOffer offer_;
    bool paperChosen_ = false;  // the user picked in the paper list
    QLabel* noteLabel_;
    QComboBox* printerBox_;
    QLineEdit* fileBox_;
    QPushButton* fileButton_;
    QComboBox* paperBox_;
    QDialogButtonBox* buttons_;
};

// Shows the chooser modal over parent, its file asked through dialogs().
bool RunPrinterChooser(PrinterOffer& offer, QWidget* parent);
