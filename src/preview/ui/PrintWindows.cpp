#include "PrintWindows.h"

#include "core/ChildWindow.h"
#include "platform/UserToggle.h"
#include "platform/ValueInUse.h"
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
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <algorithm>

namespace {

QPointer<PrintPreviewWindow> preview;
QPointer<PrinterSettingsWindow> settings;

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
    // The window may be closed while the print waits for the print system.
    const QPointer<PrinterSettingsWindow> window(w);
    // A print that did not happen keeps the windows, so the user can try again.
    if (!PrintReport(PrintJobKind::Interactive))
        return;
    ClosePrintPreview();
    if (window)
        CloseChildWindow(window);
}

void Command2_Click(PrinterSettingsWindow* w, const QString& headline)
{
    StoreHeadline(headline);
    ClosePrintPreview();
    CloseChildWindow(w);
}

// The top strip of a frame in the main window's area: its title bar.
QRect TitleBar(const QWidget* frame)
{
    QStyleOptionTitleBar opt;
    opt.initFrom(frame);
    return {frame->geometry().topLeft(),
            QSize(frame->width(), frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, frame))};
}

// The preview's place in twips suits the settings at the font of their
// design; grown for a larger font (or moved by the user, or the preview moved
// up into a short area), they would lie over the preview's title bar, or the
// preview over theirs. Then the preview starts below them, so both titles stay
// readable, and gives up height rather than reach past the area's bottom (the
// page is drawn to whatever size it has), down to half its own. Where the
// settings were dragged so low that less than that is left below them, the
// preview stands above them instead, ending before their title bar, rather
// than open out of sight.
void KeepTitleBarsFree(PrintPreviewWindow* w)
{
    QWidget* own = ChildFrame(w);
    QWidget* other = ChildFrame(settings);
    if (!other || own == w || other == settings || !other->isVisible())
        return;  // windows of the desktop: the window manager places them
    if (!other->geometry().intersects(TitleBar(own)) && !own->geometry().intersects(TitleBar(other)))
        return;
    const int gap = TwipsToPixels(60);
    const int least = std::min(own->height(), TwipsToPixels(5700) / 2);
    const int below = own->parentWidget()->height() - (other->geometry().bottom() + 1 + gap);
    const int above = other->y() - gap;
    if (below < least && above > std::max(below, 0)) {
        const int height = std::min(own->height(), above);
        own->setGeometry(own->x(), above - height, own->width(), height);
        return;
    }
    own->move(own->x(), other->geometry().bottom() + 1 + gap);
    if (own->height() > below)
        own->resize(own->width(), std::max(below, least));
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
}

PrintPreviewWindow::~PrintPreviewWindow()
{
    Form_Unload();
}

void PrintPreviewWindow::showPage(const QImage& page)
{
    page_ = page;
    update();
}

void PrintPreviewWindow::Form_Load()
{
    ShowChildWindowAt(this, 1000, 1600);
    QWidget* f = ChildFrame(this);
    f->resize(TwipsToPixels(8000), TwipsToPixels(5700));
    // At its full size on a small or scaled screen the window would reach
    // below the area: it moves up as far as it must (the settings' title bar
    // is kept free after this, KeepTitleBarsFree).
    KeepFrameInView(f);
}

void PrintPreviewWindow::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    emit closing();
    if (preview == this)
        preview = nullptr;
}

void PrintPreviewWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, page_);
}

void PrintPreviewWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    emit resized(size());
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
    PreviewSurface().setDpi(int(LogicalDpi()));
    // The page drawn last until the first resize draws it anew; then each new one.
    w->showPage(PreviewSurface().image());
    PreviewSurface().changed = [w] { w->showPage(PreviewSurface().image()); };
    QObject::connect(w, &PrintPreviewWindow::closing, [] {
        G.display.previewOpen = 0;
        PreviewSurface().changed = nullptr;
    });
    // The page is stretched over the whole inner area, whatever its shape.
    QObject::connect(w, &PrintPreviewWindow::resized, [](QSize size) {
        PreviewSurface().setSize(size);
        PreviewReport();
    });
    // Open before the first resize, which draws the page.
    G.display.previewOpen = 1;
    w->Form_Load();
    KeepTitleBarsFree(w);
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

    headlineCaption_ = new QLabel(QStringLiteral("Headline"), this);
    headlineCaption_->setObjectName(QStringLiteral("Label1"));
    headlineBox_ = new QLineEdit(this);
    headlineBox_->setObjectName(QStringLiteral("Text1"));
    headlineBox_->setToolTip(QStringLiteral("Set the headline"));
    headlineCaption_->setBuddy(headlineBox_);  // the box is heard by its caption
    headlineBox_->installEventFilter(this);
    // Left, the box stores the headline (closed with the window, not).
    TakeWhenLeft(headlineBox_, this, [this] { emit headlineEntered(headlineBox_->text()); });

    struct Box {
        QCheckBox*& box;
        const char* name;
        PrintOption option;
        const char* caption;
        const char* tip;
    } boxes[] = {
        {cursorBox_, "Check1", PrintOption::Cursor, "Print Cursor", "Print the cursor"},
        {dateBox_, "Check5", PrintOption::Date, "Date", "Print the date"},
        {colorBox_, "Check7", PrintOption::Color, "Color", "Print in color (If the printer support this funktion)"},
        {notesBox_, "Check6", PrintOption::Notes, "Notes", "Print the notes"},
        {verticalBox_, "Check2", PrintOption::Vertical, "Vertical", "Print in vertical direction"},
    };
    for (Box& b : boxes) {
        b.box = new QCheckBox(QString::fromLatin1(b.caption), this);
        b.box->setObjectName(QLatin1String(b.name));
        b.box->setToolTip(QString::fromLatin1(b.tip));
        const PrintOption option = b.option;
        // The user's change only: setting the box from the options stores nothing.
        OnUserToggle(b.box, this, [this, option](bool on) { emit optionToggled(option, on); });
    }

    printButton_ = new QPushButton(QStringLiteral("&Print"), this);
    printButton_->setObjectName(QStringLiteral("Command1"));
    connect(printButton_, &QPushButton::clicked, this, [this] { emit printClicked(headlineBox_->text()); });
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("Command2"));
    connect(cancelButton_, &QPushButton::clicked, this, [this] { emit cancelClicked(headlineBox_->text()); });
    arrange();
}

// The twips were chosen for another font. At the font they fit, the design
// stands as it is; where a text needs more, its control grows, and the
// controls right of it and below it move on by as much (the columns of the
// options, the rows, the buttons at the right), so nothing overlaps and the
// window grows to hold them.
void PrinterSettingsWindow::arrange()
{
    const auto px = [](double twips) { return TwipsToPixels(twips); };
    const auto line = [](const QWidget* w) { return w->fontMetrics().height(); };
    const auto framedLine = [](const QWidget* w) {
        return w->fontMetrics().height() + 2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    };
    int bottom = 0;
    const auto place = [&](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(left, top, width, height);
        bottom = std::max(bottom, top + height);
    };

    // The headline rows; what they grow moves everything below them down.
    const int captionHeight = std::max(px(255), line(headlineCaption_));
    int down = captionHeight - px(255);
    const int boxTop = px(300) + down;
    const int boxHeight = std::max(px(285), framedLine(headlineBox_));
    down += boxHeight - px(285);

    // The options in three columns and two rows, at their design places.
    struct Option {
        QCheckBox* box;
        int column, row;
        double left, top, width, height;
    } const options[] = {
        {cursorBox_, 0, 0, 60, 630, 1650, 195},  {dateBox_, 1, 0, 1755, 660, 1215, 225},
        {colorBox_, 2, 0, 3060, 660, 735, 195},  {notesBox_, 1, 1, 1755, 900, 1185, 210},
        {verticalBox_, 2, 1, 3060, 900, 1095, 195},
    };
    const double columnLefts[3] = {60, 1755, 3060};
    int left[3] = {};
    int right = 0;
    for (int c = 0; c < 3; ++c) {
        left[c] = c == 0 ? px(columnLefts[0]) : std::max(px(columnLefts[c]), right + px(45));
        for (const Option& o : options)
            if (o.column == c)
                right = std::max(right, left[c] + std::max(px(o.width), o.box->sizeHint().width()));
    }
    // The second row (and "Cancel" beside it) keeps below the first.
    int firstRowBottom = 0;
    for (const Option& o : options)
        if (o.row == 0)
            firstRowBottom = std::max(firstRowBottom, px(o.top) + down + std::max(px(o.height), line(o.box)));
    const int secondRowDown = down + std::max(0, firstRowBottom + px(15) - (px(900) + down));
    for (const Option& o : options)
        place(o.box, left[o.column], px(o.top) + (o.row == 0 ? down : secondRowDown),
              std::max(px(o.width), o.box->sizeHint().width()), std::max(px(o.height), line(o.box)));

    // The headline reaches over the options; the buttons stand right of both.
    const int headlineWidth = std::max({px(4155), right - px(60), headlineCaption_->sizeHint().width()});
    place(headlineCaption_, px(60), px(60), headlineWidth, captionHeight);
    place(headlineBox_, px(60), boxTop, headlineWidth, boxHeight);
    const int buttonsLeft = std::max(px(4335), px(60) + headlineWidth + px(120));
    int buttonsWidth = px(960);
    for (QPushButton* b : {printButton_, cancelButton_}) {
        const QFontMetrics fm = b->fontMetrics();
        buttonsWidth = std::max(buttonsWidth, fm.horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) +
                                                  2 * fm.averageCharWidth());
    }
    place(printButton_, buttonsLeft, px(45), buttonsWidth, std::max(px(570) + down, framedLine(printButton_)));
    place(cancelButton_, buttonsLeft, px(855) + secondRowDown, buttonsWidth,
          std::max(px(255), framedLine(cancelButton_)));
    setFixedSize(std::max(px(5370), buttonsLeft + buttonsWidth + px(75)), std::max(px(1155), bottom + px(45)));
}

void PrinterSettingsWindow::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        arrange();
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
