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
    // Open before the first resize, which draws the page.
    G.display.previewOpen = 1;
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
    G.display.previewOpen = 0;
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
        QCheckBox* box = b.box;
        // The user's change only: setting the box from the options stores nothing.
        OnUserToggle(box, this, [this, option](bool on) {
            if (StorePrintOption(option, on))
                Form_Paint();
        });
    }

    printButton_ = new QPushButton(QStringLiteral("&Print"), this);
    printButton_->setObjectName(QStringLiteral("Command1"));
    Place(printButton_, 4335, 45, 960, 570);
    connect(printButton_, &QPushButton::clicked, this, &PrinterSettingsWindow::printClicked);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("Command2"));
    Place(cancelButton_, 4335, 855, 960, 255);
    connect(cancelButton_, &QPushButton::clicked, this, &PrinterSettingsWindow::cancelClicked);
}

PrinterSettingsWindow::~PrinterSettingsWindow()
{
    Form_Unload();
}

void PrinterSettingsWindow::Form_Paint()
{
    headlineBox_->setText(HeadlineBoxText());
    // The caret where the text ends, as after typing it.
    headlineBox_->end(false);
    SetQuietly(notesBox_, PrintOptionValue(PrintOption::Notes));
    SetQuietly(dateBox_, PrintOptionValue(PrintOption::Date));
    SetQuietly(colorBox_, PrintOptionValue(PrintOption::Color));
    SetQuietly(cursorBox_, PrintOptionValue(PrintOption::Cursor));
    SetQuietly(verticalBox_, PrintOptionValue(PrintOption::Vertical));
    OpenPrintPreview();
    PreviewReport();
}

void PrinterSettingsWindow::storeHeadline()
{
    StoreHeadline(headlineBox_->text());
    Form_Paint();
}

bool PrinterSettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == headlineBox_) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                storeHeadline();
                return true;
            }
            const QString typed = key->text();
            if (!typed.isEmpty() && typed.at(0).isPrint() &&
                !TypedKeyAccepted(headlineBox_->text(), HeadlineTypingLimit, typed.at(0)))
                return true;
        } else if (event->type() == QEvent::FocusOut && !unloaded_) {
            storeHeadline();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PrinterSettingsWindow::Command1_Click()
{
    StoreHeadline(headlineBox_->text());
    // A print that did not happen keeps the windows, so the user can try again.
    if (!PrintReport(PrintJobKind::Interactive))
        return;
    ClosePrintPreview();
    CloseChildWindow(this);
}

void PrinterSettingsWindow::Command2_Click()
{
    StoreHeadline(headlineBox_->text());
    ClosePrintPreview();
    CloseChildWindow(this);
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
    ClosePrintPreview();
    if (settings == this)
        settings = nullptr;
}

void ConnectPrinterSettingsWindow(PrinterSettingsWindow* w)
{
    QObject::connect(w, &PrinterSettingsWindow::printClicked, w, [w] { w->Command1_Click(); });
    QObject::connect(w, &PrinterSettingsWindow::cancelClicked, w, [w] { w->Command2_Click(); });
}

void OpenPrinterSettings()
{
    if (!settings) {
        auto* w = new PrinterSettingsWindow;
        ConnectPrinterSettingsWindow(w);
        settings = w;
        ShowChildWindowAt(w, 0, 0);
        w->Form_Paint();
        // The preview opened beside it; the keys belong to the window the user asked for.
        RaiseChildWindow(w);
        return;
    }
    settings->Form_Paint();
}
