/*
 * A modal printer setup dialog that shows a PrinterOffer, lets the user pick a printer or a PDF
 * file and a paper, and hands back the changed offer. showOffer fills both lists, and the last
 * printer row always stands for printing to a file. showTarget then enables the file row and adds
 * or drops the printer's-own-paper row to suit that target. The File button only emits fileWanted;
 * RunPrinterChooser answers it with a save dialog and writes the path back through showPdfFile.
 * choice() builds the result from the kept offer, taking the paper only when the user picked one,
 * and an accessibility factory installed once makes both lists heard by their captions.
 */
#include "PrinterChooser.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The last printer row, with empty data; the code tells it by its position (count - 1), not by
// this text.
const QString ToFile = QStringLiteral("Print to File (PDF)");
// Its data is empty, so choosing it yields an empty paper; showTarget finds this row by its text
// to remove or restore it.
const QString OwnPaper = QStringLiteral("The printer's own paper");

// The chooser's two lists are heard by their captions, "Printer" and
// "Paper", with the item chosen as their value: on this desktop Qt names a
// list by the item it shows, which says nothing of what is being chosen.
// Otherwise as Qt's own list: its items as its child, opened and closed by
// the same actions.
class CaptionedList : public QAccessibleWidget {
public:
    explicit CaptionedList(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return box()->accessibleName();
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    // One child, the popup view, as Qt's own list has; indexOfChild answers 0 for that view only
    // and -1 for anything else.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // Expanded follows the popup view's visibility, so the state reads open exactly while the
        // list is shown.
        s.expanded = box()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    // Both action names toggle the popup, opening it when hidden and closing it when shown; any
    // other name does nothing.
    void doAction(const QString& name) override
    {
        if (name != showMenuAction() && name != pressAction())
            return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
};

QAccessibleInterface* ChooserLists(const QString& className, QObject* object)
{
    // Only combo boxes whose parent is a PrinterChooser and which carry an accessible name get
    // this interface; for every other object nullptr lets Qt use its own.
    if (className != QLatin1String("QComboBox") || !qobject_cast<PrinterChooser*>(object->parent()))
        return nullptr;
    auto* box = static_cast<QComboBox*>(object);
    return box->accessibleName().isEmpty() ? nullptr : new CaptionedList(box);
}
}  // namespace

PrinterChooser::PrinterChooser(QWidget* parent) : QDialog(parent)
{
    // The static's initializer runs once, so the factory is installed by the first chooser built
    // and never twice.
    static const bool heard = (QAccessible::installFactory(ChooserLists), true);
    Q_UNUSED(heard);
    setObjectName(QStringLiteral("printerChooser"));
    setWindowTitle(QStringLiteral("Printer setup"));
    auto* v = new QVBoxLayout(this);
    noteLabel_ = new QLabel(this);
    noteLabel_->setObjectName(QStringLiteral("noteLabel"));
    noteLabel_->setTextFormat(Qt::PlainText);  // a reason may quote the print system
    noteLabel_->setWordWrap(true);
    noteLabel_->hide();
    v->addWidget(noteLabel_);

    auto* form = new QFormLayout;
    printerBox_ = new QComboBox(this);
    printerBox_->setObjectName(QStringLiteral("printerBox"));
    // A print system allows names of over a hundred characters: the box keeps
    // a width of its own so that the window stays on the screen, and its list
    // shows the names whole.
    printerBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    printerBox_->setMinimumContentsLength(30);
    auto* printerLabel = new QLabel(QStringLiteral("&Printer:"), this);
    printerLabel->setBuddy(printerBox_);
    form->addRow(printerLabel, printerBox_);

    fileBox_ = new QLineEdit(this);
    fileBox_->setObjectName(QStringLiteral("fileBox"));
    fileBox_->setReadOnly(true);  // chosen through the file dialog, which checks it
    fileBox_->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    fileButton_ = new QPushButton(QStringLiteral("&File..."), this);
    fileButton_->setObjectName(QStringLiteral("fileButton"));
    // Not auto-default, so Enter in the dialog presses OK rather than opening the file dialog;
    // Cancel below is set the same way.
    fileButton_->setAutoDefault(false);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileBox_, 1);
    fileRow->addWidget(fileButton_);
    auto* fileLabel = new QLabel(QStringLiteral("PDF file:"), this);
    fileLabel->setBuddy(fileBox_);
    form->addRow(fileLabel, fileRow);

    paperBox_ = new QComboBox(this);
    paperBox_->setObjectName(QStringLiteral("paperBox"));
    auto* paperLabel = new QLabel(QStringLiteral("P&aper:"), this);
    paperLabel->setBuddy(paperBox_);
    form->addRow(paperLabel, paperBox_);
    v->addLayout(form);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons_->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons_->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    v->addWidget(buttons_);
    // Heard by their captions.
    printerBox_->setAccessibleName(QStringLiteral("Printer"));
    fileBox_->setAccessibleName(QStringLiteral("PDF file"));
    fileButton_->setAccessibleName(QStringLiteral("File..."));
    paperBox_->setAccessibleName(QStringLiteral("Paper"));
    ok->setAccessibleName(QStringLiteral("OK"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    // As the eye reads: top to bottom, then the buttons.
    setTabOrder(printerBox_, fileBox_);
    setTabOrder(fileBox_, fileButton_);
    setTabOrder(fileButton_, paperBox_);
    setTabOrder(paperBox_, ok);
    setTabOrder(ok, cancel);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Any change of printer, by the user or by the program, reruns showTarget; showOffer blocks
    // this while it refills the list and calls showTarget itself afterwards.
    connect(printerBox_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { showTarget(); });
    // activated comes only from the user's pick, not from setCurrentIndex, so paperChosen_ marks a
    // paper the user actually chose.
    connect(paperBox_, QOverload<int>::of(&QComboBox::activated), this, [this] { paperChosen_ = true; });
    // The dialog opens no file dialog itself; a receiver of fileWanted does, given the path as
    // shown, in native separators.
    connect(fileButton_, &QPushButton::clicked, this, [this] { emit fileWanted(fileBox_->text()); });
}

void PrinterChooser::showOffer(const PrinterOffer& offer)
{
    offer_ = offer;
    noteLabel_->setText(offer.note);
    noteLabel_->setVisible(!offer.note.isEmpty());
    {
        // Blocked so that clearing and refilling do not run showTarget while the paper list still
        // holds the previous offer's items.
        const QSignalBlocker quiet(printerBox_);
        printerBox_->clear();
        for (const QString& p : offer.printers)
            printerBox_->addItem(p, p);
        printerBox_->addItem(ToFile, QString());
        // The file row is the default; without toFile, a printer whose name matches wins. For
        // example, printers {A, B} with printer B give rows A, B, file and row 1, while an unknown
        // name leaves the file row.
        int row = printerBox_->count() - 1;
        if (!offer.toFile)
            for (int i = 0; i < int(offer.printers.size()); ++i)
                if (offer.printers[size_t(i)] == offer.printer)
                    row = i;
        printerBox_->setCurrentIndex(row);
    }
    // Reset here because refilling and setCurrentIndex never emit activated, so no earlier pick
    // carries over to a new offer.
    paperChosen_ = false;
    paperBox_->clear();
    paperBox_->addItem(OwnPaper, QString());
    for (const QString& p : offer.papers)
        paperBox_->addItem(p, p);
    // A paper not in the list gives -1 from findData, so row 0, the printer's own paper, is shown.
    paperBox_->setCurrentIndex(std::max(0, paperBox_->findData(offer.paper)));
    showPdfFile(offer.pdfFile);
    // Runs last, once both lists are full, so that for a file target it can drop the own-paper
    // row.
    showTarget();
}

void PrinterChooser::showPdfFile(const QString& path)
{
    offer_.pdfFile = path;
    fileBox_->setText(QDir::toNativeSeparators(path));
    // Shows the start of a long path rather than its end.
    fileBox_->setCursorPosition(0);
}

void PrinterChooser::showTarget()
{
    const bool toFile = printerBox_->currentIndex() == printerBox_->count() - 1;
    fileBox_->setEnabled(toFile);
    fileButton_->setEnabled(toFile);
    // A PDF has no paper of its own: it is written on A4 unless another is chosen.
    const int own = paperBox_->findText(OwnPaper);
    // When the own paper was showing, A4 is shown instead, found by its QPageSize key, or row 0 if
    // there is no A4. paperChosen_ stays false, so choice() still returns the offered paper.
    if (toFile && own >= 0) {
        const bool shown = paperBox_->currentIndex() == own;
        paperBox_->removeItem(own);
        if (shown)
            paperBox_->setCurrentIndex(std::max(0, paperBox_->findData(QPageSize(QPageSize::A4).key())));
    } else if (!toFile && own < 0) {
        // Put back at the top with empty data. It is selected again only if the user picked no
        // paper and the offer had none; for example, an empty paper shows A4 while the target is
        // PDF and the own paper again once a printer is chosen.
        paperBox_->insertItem(0, OwnPaper, QString());
        if (!paperChosen_ && offer_.paper.isEmpty())
            paperBox_->setCurrentIndex(0);
    }
}

PrinterOffer PrinterChooser::choice() const
{
    PrinterOffer c = offer_;
    c.toFile = printerBox_->currentIndex() == printerBox_->count() - 1;
    // With a file target the offered printer name is kept as it was.
    if (!c.toFile)
        c.printer = printerBox_->currentData().toString();
    // A paper not picked stays what it was, whatever the list shows for a PDF.
    if (paperChosen_)
        c.paper = paperBox_->currentData().toString();
    return c;
}

bool RunPrinterChooser(PrinterOffer& offer, QWidget* parent)
{
    // Lives on the stack for the one modal exec below.
    PrinterChooser chooser(parent);
    chooser.showOffer(offer);
    QObject::connect(&chooser, &PrinterChooser::fileWanted, &chooser, [&chooser](const QString& current) {
        FileDialogSpec spec;
        spec.title = QStringLiteral("Save the report as PDF");
        spec.filter = QStringLiteral("PDF (*.pdf)");
        spec.defaultSuffix = QStringLiteral("pdf");
        spec.mustExist = false;
        spec.initialPath = QDir::fromNativeSeparators(current);
        const auto chosen = dialogs().saveFile(spec);
        // A cancelled or blank answer leaves the shown path alone; a chosen one is made absolute
        // before it is kept.
        if (chosen && !chosen->trimmed().isEmpty())
            chooser.showPdfFile(QFileInfo(*chosen).absoluteFilePath());
    });
    // On Cancel or close, offer is left untouched and false is returned; only OK replaces it with
    // choice().
    if (chooser.exec() != QDialog::Accepted)
        return false;
    offer = chooser.choice();
    return true;
}
