/*
 * Three report targets hand out one QPainter per page. PrinterTarget draws every page into a
 * single QPdfWriter it is given and keeps it open across jobs. PaperTarget opens a new PDF sheet
 * file at the first page of each job and reports each finished sheet through a callback.
 * ImageTarget keeps each page as a white QImage. ReportSurface sits on a target: beginPage fetches
 * the painter, setScale maps user coordinates onto the page rectangle, and text, lines and boxes
 * are then placed through that frame from a current position in user units; after endDoc or
 * finish, drawing does nothing until the next beginPage.
 */
#include "ReportSurface.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPdfWriter>
#include <cmath>
#include <algorithm>
#include <limits>

namespace {
QPageLayout::Orientation OrientationOf(bool portrait)
{
    return portrait ? QPageLayout::Portrait : QPageLayout::Landscape;
}

// The resolution of a sheet handed to the print system.
constexpr int PaperDotsPerInch = 1200;

bool Finite(double v)
{
    return std::isfinite(v);
}
}  // namespace

// PrinterTarget ---------------------------------------------------------------

PrinterTarget::PrinterTarget(QPdfWriter& writer) : device_(writer) {}

PrinterTarget::~PrinterTarget()
{
    // Ending the painter here closes the file even if finish was never called.
    finish();
}

QPainter* PrinterTarget::beginPage(bool portrait)
{
    // The orientation is set before newPage or begin so that the coming page takes it.
    device_.setPageOrientation(OrientationOf(portrait));
    // An active painter means this file already holds pages, so the next page is appended with
    // newPage rather than a second begin.
    if (painter_.isActive()) {
        // A file still open after its job ended gets the next page appended.
        if (!device_.newPage()) {
            failed_ = true;
            return nullptr;
        }
        // endDoc only marks the job ended, so a later job continues in the same open file.
        jobEnded_ = false;
        ++pages_;
        return &painter_;
    }
    if (!painter_.begin(&device_)) {
        failed_ = true;
        return nullptr;
    }
    jobEnded_ = false;
    ++pages_;
    return &painter_;
}

QRectF PrinterTarget::pageRect() const
{
    return QRectF(0, 0, device_.width(), device_.height());
}

void PrinterTarget::endDoc()
{
    // The painter is not ended here; the file stays open until finish or destruction.
    if (painter_.isActive())
        jobEnded_ = true;
}

void PrinterTarget::finish()
{
    if (painter_.isActive() && !painter_.end())
        failed_ = true;
    jobEnded_ = false;
}

double PrinterTarget::pixelsPerDot() const
{
    const int dpi = device_.logicalDpiX();
    // Device dpi over report dots gives pixels per report dot; an unknown dpi falls back to 1.0.
    return dpi > 0 ? double(dpi) / ReportDotsPerInch : 1.0;
}

double PrinterTarget::pixelsPerPoint() const
{
    const int dpi = device_.logicalDpiX();
    // A dpi of zero or less yields 0, which makes pen() skip dash patterns.
    return dpi > 0 ? dpi / 72.0 : 0.0;
}

// PaperTarget -----------------------------------------------------------------

PaperTarget::PaperTarget(const QPageLayout& layout, const QString& title, std::function<QString(int)> sheetFile,
                         std::function<bool(const QString&, bool, bool)> sheetEnded)
    : layout_(layout), title_(title), sheetFile_(std::move(sheetFile)), sheetEnded_(std::move(sheetEnded))
{
}

PaperTarget::~PaperTarget()
{
    finish();
}

QPainter* PaperTarget::beginPage(bool portrait)
{
    // Once a sheet failed to open, or the sheetEnded_ callback refused to go on, no further pages
    // are handed out.
    if (stopped_)
        return nullptr;
    // Within an open sheet each page is appended with its own orientation; a failed newPage
    // returns null but does not stop the target.
    if (painter_.isActive()) {
        writer_->setPageOrientation(OrientationOf(portrait));
        if (!writer_->newPage())
            return nullptr;
        ++pages_;
        return &painter_;
    }
    // The pre-increment numbers the first sheet 1.
    file_ = sheetFile_(++sheets_);
    writer_ = std::make_unique<QPdfWriter>(file_);
    writer_->setResolution(PaperDotsPerInch);
    writer_->setTitle(title_);
    writer_->setCreator(QStringLiteral("RK720N"));
    // An invalid layout leaves the writer's default page; the orientation is set afterwards so the
    // layout cannot override it.
    if (layout_.isValid())
        writer_->setPageLayout(layout_);
    writer_->setPageOrientation(OrientationOf(portrait));
    portrait_ = portrait;
    // If the painter cannot start, the callback hears of the sheet with written false and the
    // target stops.
    if (!painter_.begin(writer_.get())) {
        writer_.reset();
        sheetEnded_(file_, portrait_, false);
        stopped_ = true;
        return nullptr;
    }
    ++pages_;
    return &painter_;
}

QRectF PaperTarget::pageRect() const
{
    return writer_ ? QRectF(0, 0, writer_->width(), writer_->height()) : QRectF();
}

void PaperTarget::endDoc()
{
    if (!painter_.isActive())
        return;
    const bool written = painter_.end();
    // The writer is released before the callback, so the file is closed when the callback sees it.
    writer_.reset();
    // The callback's answer decides whether later sheets may be started.
    if (!sheetEnded_(file_, portrait_, written))
        stopped_ = true;
}

void PaperTarget::finish()
{
    endDoc();
}

double PaperTarget::pixelsPerDot() const
{
    // Pixels come from the fixed sheet resolution, not from the device; for example, 1200 / 72
    // gives about 16.67 pixels per point.
    return double(PaperDotsPerInch) / ReportDotsPerInch;
}

double PaperTarget::pixelsPerPoint() const
{
    return PaperDotsPerInch / 72.0;
}

bool PaperTarget::paperToTurn() const
{
    // Without a sheetTaken_ callback the answer is false; a false answer from the callback also
    // stops the target.
    if (stopped_ || !sheetTaken_)
        return false;
    if (!sheetTaken_())
        stopped_ = true;
    return !stopped_;
}

// ImageTarget -----------------------------------------------------------------

ImageTarget::ImageTarget(QSize portrait, int dpi) : portrait_(portrait), dpi_(dpi > 0 ? dpi : 96) {}

ImageTarget::~ImageTarget() = default;

QPainter* ImageTarget::beginPage(bool portrait)
{
    // The previous page's painter is ended before pages_ grows, because it paints into the last
    // stored image.
    if (painter_)
        painter_->end();
    // Landscape swaps the width and height of the portrait size.
    const QSize size = portrait ? portrait_ : portrait_.transposed();
    QImage page(size, QImage::Format_RGB32);
    if (page.isNull())
        return nullptr;
    // Dots per metre follow from dpi; for example, 96 / 0.0254 = 3779.5, rounded to 3780.
    const int dpm = int(std::lround(dpi_ / 0.0254));
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    // Format_RGB32 images start uninitialised, so each page is filled white first.
    page.fill(Qt::white);
    pages_.push_back(page);
    painter_ = std::make_unique<QPainter>(&pages_.back());
    return painter_->isActive() ? painter_.get() : nullptr;
}

QRectF ImageTarget::pageRect() const
{
    if (pages_.empty())
        return QRectF();
    return QRectF(QPointF(0, 0), QSizeF(pages_.back().size()));
}

void ImageTarget::endDoc()
{
    if (!painter_)
        return;
    painter_->end();
    painter_.reset();
    // jobs_ counts finished documents; their pages stay in pages_.
    ++jobs_;
}

// ReportSurface ---------------------------------------------------------------

bool ReportSurface::beginPage(bool portrait)
{
    painter_ = target_.beginPage(portrait);
    // Antialiasing is switched off, so lines and text edges are drawn aliased.
    if (painter_)
        painter_->setRenderHint(QPainter::Antialiasing, false);
    return painter_ != nullptr;
}

void ReportSurface::setScale(double left, double top, double right, double bottom)
{
    // A non-finite left becomes 0 and a non-finite right falls back to left, which leaves no width
    // for wrapping; the frame itself is still built from the raw values.
    left_ = Finite(left) ? left : 0.0;
    right_ = Finite(right) ? right : left_;
    // Without a painter, a unit rectangle stands in for the page.
    frame_ = ChartFrame::Make(painter_ ? target_.pageRect() : QRectF(0, 0, 1, 1), left, top,
                              right - left, bottom - top);
}

void ReportSurface::endDoc()
{
    target_.endDoc();
    // Clearing painter_ makes every drawing call a no-op until the next beginPage.
    painter_ = nullptr;
}

void ReportSurface::finish()
{
    target_.finish();
    painter_ = nullptr;
}

QFont ReportSurface::font() const
{
    QFont f(fontName);
    // A size of zero or less is replaced by 1 point.
    f.setPointSizeF(fontSize > 0 ? fontSize : 1.0);
    f.setBold(fontBold);
    f.setUnderline(fontUnderline);
    // Ligature glyphs would make the words of a PDF unsearchable.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

void ReportSurface::print(const QString& text)
{
    if (!painter_ || text.isEmpty())
        return;
    const QFont f = font();
    const QFontMetricsF fm(f, painter_->device());
    const QPointF at = frame_.map(currentX, currentY);
    // m11 is pixels per user x unit; advances are divided by it to move currentX in user units.
    const double sx = frame_.toPixels.m11();
    const double width = fm.horizontalAdvance(text);
    // textBottom_ tracks the lowest pixel bottom of text since resetTextExtent, measured text
    // included.
    if (Finite(at.y()))
        textBottom_ = std::max(textBottom_, at.y() + fm.height());
    if (measureOnly) {
        if (sx != 0)
            currentX += width / sx;
        return;
    }
    // Far off the page nothing can be seen and text engines may misbehave.
    if (Finite(at.x()) && Finite(at.y()) && std::fabs(at.x()) < 1e7 && std::fabs(at.y()) < 1e7) {
        painter_->setFont(f);
        // A pen equal to the painter's own is not passed on to the device,
        // whose colour may still be that of other drawing: always pass it.
        painter_->setPen(Qt::NoPen);
        painter_->setPen(foreColor);
        // The baseline sits one ascent below the mapped point, so currentY marks the top of the
        // line.
        painter_->drawText(QPointF(at.x(), at.y() + fm.ascent()), text);
    }
    // The position advances even when the text was too far off the page to draw.
    if (sx != 0)
        currentX += width / sx;
}

void ReportSurface::endLine()
{
    // The return goes to the left scale edge; the line height is divided by m22, so on a flipped y
    // axis the step is negative.
    currentX = left_;
    if (!painter_)
        return;
    const QFontMetricsF fm(font(), painter_->device());
    const double sy = frame_.toPixels.m22();
    if (sy != 0)
        currentY += fm.height() / sy;
}

void ReportSurface::resetTextExtent()
{
    // Minus infinity lets the first printed text set the extent.
    textBottom_ = -std::numeric_limits<double>::infinity();
}

double ReportSurface::averageCharWidth() const
{
    if (!painter_)
        return 0;
    const QFontMetricsF fm(font(), painter_->device());
    const double sx = frame_.toPixels.m11();
    return sx != 0 ? fm.averageCharWidth() / sx : 0.0;
}

double ReportSurface::textWidth(const QString& text) const
{
    if (!painter_ || text.isEmpty())
        return 0;
    const QFontMetricsF fm(font(), painter_->device());
    const double sx = frame_.toPixels.m11();
    return sx != 0 ? fm.horizontalAdvance(text) / sx : 0.0;
}

double ReportSurface::sizeToFit(const QString& text) const
{
    const double room = right_ - currentX;
    // The copy lets smaller sizes be tried without touching this surface's font.
    ReportSurface probe = *this;
    const double width = textWidth(text);
    // The size is kept when the text fits, or when there is no room to the right of currentX.
    if (!(room > 0) || !(width > room))
        return fontSize;
    // Advances are not quite proportional to the size (hinting, rounding):
    // scale down by the ratio, then step until the text fits.
    probe.fontSize = fontSize * room / width;
    for (int round = 0; round < 40 && probe.textWidth(text) > room && probe.fontSize > 1; ++round)
        probe.fontSize *= 0.98;
    return probe.fontSize;
}

void ReportSurface::printWrapped(const QString& text)
{
    const double indent = currentX;
    // With no room right of the indent, everything counts as fitting and goes on one line.
    auto fits = [&](const QString& piece) { return currentX + textWidth(piece) <= right_ || !(right_ > indent); };
    QString rest = text;
    while (!rest.isEmpty()) {
        if (fits(rest)) {
            print(rest);
            return;
        }
        // The longest start of rest that fits, ending before a blank if one does.
        qsizetype take = 0;
        for (qsizetype n = 1; n <= rest.size(); ++n) {
            // A cut never falls between the halves of a surrogate pair.
            if (n < rest.size() && rest.at(n - 1).isHighSurrogate())
                continue;
            if (!fits(rest.left(n)))
                break;
            take = n;
        }
        // Looking one character past the fit lets a blank right after the fitting part serve as
        // the break.
        const qsizetype blank = rest.left(take + 1).lastIndexOf(QLatin1Char(' '));
        if (blank > 0)
            take = blank;
        // Taking one character guarantees progress, so the loop cannot spin on a piece too wide
        // for any line.
        if (take == 0 && currentX <= indent)
            take = rest.at(0).isHighSurrogate() && rest.size() > 1 ? 2 : 1;  // not one character fits: print it anyway
        print(rest.left(take));
        endLine();
        currentX = indent;
        rest = rest.mid(take);
        // The blank at the break is not carried to the next line.
        while (rest.startsWith(QLatin1Char(' ')))
            rest.remove(0, 1);
    }
}

void ReportSurface::line(double x1, double y1, double x2, double y2, const QColor& c)
{
    if (!painter_)
        return;
    // Draw mode 10 becomes a NOT XOR raster op, but only when the paint engine supports raster
    // ops; otherwise lines draw normally.
    const bool notXor = drawMode == 10 &&
                        painter_->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    if (notXor)
        painter_->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter_->setPen(Qt::NoPen);
    PaintLine(*painter_, frame_, ChartLine{x1, y1, x2, y2}, pen(c));
    // Source-over is restored so that later drawing is not XORed.
    if (notXor)
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QPen ReportSurface::pen(const QColor& c) const
{
    QPen p = ChartPen(c, drawWidth, drawStyle);
    // The width is in report dots, at least 1, converted to device pixels.
    const double dots = drawWidth > 1 ? drawWidth : 1;
    p.setWidthF(dots * target_.pixelsPerDot());
    // Dashes and dots measured on the paper, so they survive any resolution.
    const double perPoint = target_.pixelsPerPoint();
    if ((drawStyle == 1 || drawStyle == 2) && perPoint > 0 && p.widthF() > 0) {
        // Qt counts dash lengths in pen widths; for example, a 3-point dash at 16.67 pixels per
        // point with a 5-pixel pen becomes 10 units.
        const double unit = p.widthF();  // a pattern counts in pen widths
        using namespace reportpen;
        const double on = drawStyle == 1 ? DashPoints : DotPoints;
        const double off = drawStyle == 1 ? DashGapPoints : DotGapPoints;
        p.setDashPattern({on * perPoint / unit, off * perPoint / unit});
    }
    return p;
}

void ReportSurface::box(double x1, double y1, double x2, double y2, const QColor& c)
{
    if (!painter_)
        return;
    // The box corners are in user coordinates and are mapped through the current frame.
    PaintBox(*painter_, frame_, ChartBox{x1, y1, x2, y2}, c);
}
