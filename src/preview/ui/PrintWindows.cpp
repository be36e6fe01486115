#include "PrintWindows.h"

#include "core/ChildWindow.h"
#include "platform/UserToggle.h"
#include "preview/Preview.h"
#include "preview/PrintSettings.h"
#include "core/State.h"
#include "report/Report.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

QPointer<PrintPreviewWindow> preview;
QPointer<PrinterSettingsWindow> settings;

// Places a control by its design position and size in twips.
void Place(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

// Shows the stored options, then redraws the preview (loading it first).
void Form_Paint(PrinterSettingsWindow* w)
{
    w->showHeadline(HeadlineBoxText());
    for (PrintOption o : {PrintOption::Notes, PrintOption::Date, PrintOption::Color, PrintOption::Cursor,
                          PrintOption::Vertical})
        w->showOption(o, PrintOptionValue(o));
    OpenPrintPreview();
    PreviewReport();
}

void Command1_Click(PrinterSettingsWindow* w, const QString& headline)
{
    StoreHeadline(headline);
    // A print that did not happen keeps the windows, so the user can try again.
    if (!PrintReport(PrintJobKind::Interactive))
        return;
    ClosePrintPreview();
    CloseChildWindow(w);
}

void Command2_Click(PrinterSettingsWindow* w, const QString& headline)
{
    StoreHeadline(headline);
    ClosePrintPreview();
    CloseChildWindow(w);
}

}  // namespace

// Print Preview -----------------------------------------------------------------

PrintPreviewWindow* PrintPreviewWindow::instance()
{
    return preview;
}

PrintPreviewWindow::PrintPreviewWindow()
{
    setWindowTitle(QStringLiteral("Print Preview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    PreviewSurface().changed = [this] { update(); };
}

PrintPreviewWindow::~PrintPreviewWindow()
{
    Form_Unload();
}

void PrintPreviewWindow::Form_Load()
{
    PreviewSurface().setDpi(int(LogicalDpi()));
    ShowChildWindowAt(this, 1000, 1600);
    QWidget* f = ChildFrame(this);
    f->resize(TwipsToPixels(8000), TwipsToPixels(5700));
}

void PrintPreviewWindow::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    emit closing();
    PreviewSurface().changed = nullptr;
    if (preview == this)
        preview = nullptr;
}

void PrintPreviewWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, PreviewSurface().image());
}

void PrintPreviewWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The page is stretched over the whole inner area, whatever its shape.
    PreviewSurface().setSize(size());
    PreviewReport();
}

void PrintPreviewWindow::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

void OpenPrintPreview()
{
    if (preview)
        return;
    auto* w = new PrintPreviewWindow;
    preview = w;
    QObject::connect(w, &PrintPreviewWindow::closing, [] { G.display.previewOpen = 0; });
    // Open before the first resize, which draws the page.
    G.display.previewOpen = 1;
    w->Form_Load();
}

void ClosePrintPreview()
{
    if (preview)
        CloseChildWindow(preview);
}

// Printer settings -------------------------------------------------------------

PrinterSettingsWindow* PrinterSettingsWindow::instance()
{
    return settings;
}

PrinterSettingsWindow::PrinterSettingsWindow()
{
    setWindowTitle(QStringLiteral("Printer settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(TwipsToPixels(5370), TwipsToPixels(1155));

    headlineCaption_ = new QLabel(QStringLiteral("Headline"), this);
    headlineCaption_->setObjectName(QStringLiteral("Label1"));
    Place(headlineCaption_, 60, 60, 4155, 255);
    headlineBox_ = new QLineEdit(this);
    headlineBox_->setObjectName(QStringLiteral("Text1"));
    headlineBox_->setToolTip(QStringLiteral("Set the headline"));
    headlineCaption_->setBuddy(headlineBox_);  // the box is heard by its caption
    Place(headlineBox_, 60, 300, 4155, 285);
    headlineBox_->installEventFilter(this);

    struct Box {
        QCheckBox*& box;
        const char* name;
        PrintOption option;
        const char* caption;
        const char* tip;
        double left, top, width, height;
    } boxes[] = {
        // "Print Cursor" is wider than its design width: the caption needs it.
        {cursorBox_, "Check1", PrintOption::Cursor, "Print Cursor", "Print the cursor", 60, 630, 1650, 195},
        {dateBox_, "Check5", PrintOption::Date, "Date", "Print the date", 1755, 660, 1215, 225},
        {colorBox_, "Check7", PrintOption::Color, "Color",
         "Print in color (If the printer support this funktion)", 3060, 660, 735, 195},
        {notesBox_, "Check6", PrintOption::Notes, "Notes", "Print the notes", 1755, 900, 1185, 210},
        {verticalBox_, "Check2", PrintOption::Vertical, "Vertical", "Print in vertical direction", 3060, 900, 1095,
         195},
    };
    for (Box& b : boxes) {
        b.box = new QCheckBox(QString::fromLatin1(b.caption), this);
        b.box->setObjectName(QLatin1String(b.name));
        b.box->setToolTip(QString::fromLatin1(b.tip));
        Place(b.box, b.left, b.top, b.width, b.height);
        // The twips were chosen for another font: the box grows to its caption.
        b.box->resize(b.box->size().expandedTo(QSize(b.box->sizeHint().width(), b.box->fontMetrics().height())));
        const PrintOption option = b.option;
        // The user's change only: setting the box from the options stores nothing.
        OnUserToggle(b.box, this, [this, option](bool on) { emit optionToggled(option, on); });
    }

    printButton_ = new QPushButton(QStringLiteral("&Print"), this);
    printButton_->setObjectName(QStringLiteral("Command1"));
    Place(printButton_, 4335, 45, 960, 570);
    connect(printButton_, &QPushButton::clicked, this, [this] { emit printClicked(headlineBox_->text()); });
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("Command2"));
    Place(cancelButton_, 4335, 855, 960, 255);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { emit cancelClicked(headlineBox_->text()); });
}

PrinterSettingsWindow::~PrinterSettingsWindow()
{
    Form_Unload();
}

void PrinterSettingsWindow::showHeadline(const QString& text)
{
    headlineBox_->setText(text);
    // The caret where the text ends, as after typing it.
    headlineBox_->end(false);
}

QCheckBox* PrinterSettingsWindow::optionBox(PrintOption option) const
{
    switch (option) {
    case PrintOption::Cursor: return cursorBox_;
    case PrintOption::Vertical: return verticalBox_;
    case PrintOption::Date: return dateBox_;
    case PrintOption::Notes: return notesBox_;
    case PrintOption::Color: return colorBox_;
    }
    return nullptr;
}

void PrinterSettingsWindow::showOption(PrintOption option, bool on)
{
    SetQuietly(optionBox(option), on);
}

bool PrinterSettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == headlineBox_) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                emit headlineEntered(headlineBox_->text());
                return true;
            }
            const QString typed = key->text();
            if (!typed.isEmpty() && typed.at(0).isPrint() &&
                !TypedKeyAccepted(headlineBox_->text(), HeadlineTypingLimit, typed.at(0)))
                return true;
        } else if (event->type() == QEvent::FocusOut && !unloaded_) {
            emit headlineEntered(headlineBox_->text());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PrinterSettingsWindow::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

void PrinterSettingsWindow::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    headlineBox_->removeEventFilter(this);
    emit closing();
}

void ConnectPrinterSettingsWindow(PrinterSettingsWindow* w)
{
    QObject::connect(w, &PrinterSettingsWindow::printClicked, w,
                     [w](const QString& headline) { Command1_Click(w, headline); });
    QObject::connect(w, &PrinterSettingsWindow::cancelClicked, w,
                     [w](const QString& headline) { Command2_Click(w, headline); });
    QObject::connect(w, &PrinterSettingsWindow::headlineEntered, w, [w](const QString& headline) {
        StoreHeadline(headline);
        Form_Paint(w);
    });
    QObject::connect(w, &PrinterSettingsWindow::optionToggled, w, [w](PrintOption option, bool on) {
        if (StorePrintOption(option, on))
            Form_Paint(w);
    });
    QObject::connect(w, &PrinterSettingsWindow::closing, w, [w] {
        ClosePrintPreview();
        if (settings == w)
            settings = nullptr;
    });
}

void OpenPrinterSettings()
{
    if (!settings) {
        auto* w = new PrinterSettingsWindow;
        ConnectPrinterSettingsWindow(w);
        settings = w;
        ShowChildWindowAt(w, 0, 0);
        Form_Paint(w);
        // The preview opened beside it; the keys belong to the window the user asked for.
        RaiseChildWindow(w);
        return;
    }
    Form_Paint(settings);
}
