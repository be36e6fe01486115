#pragma once
// The report surface: pages in user coordinates with a text cursor, the way
// the report and its preview draw. A target supplies the pages (a printer, a
// PDF file, images); the surface holds the drawing state across them.
#include "display/ChartPaint.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QPdfWriter;

// Where the pages go.
class ReportTarget {
public:
    virtual ~ReportTarget() = default;
    // Opens the next page in the orientation (a new job when none is open);
    // nullptr when the device cannot be opened.
    virtual QPainter* beginPage(bool portrait) = 0;
    // The printable area of the open page in the painter's coordinates.
    virtual QRectF pageRect() const = 0;
    // Ends the job: the pages drawn since the last end are printed; with
    // nothing drawn since then it does nothing.
    virtual void endDoc() = 0;
    // The report is complete: everything still held is handed over.
    virtual void finish() {}
    // Device pixels per line dot: line widths are dots of the report's fixed
    // resolution, so they print alike on any printer or PDF.
    virtual double pixelsPerDot() const { return 1.0; }
    // A user stands at a printer and turns the sheet for the notes page. A
    // file, an image or a job the program started by itself has nobody to ask.
    virtual bool paperToTurn() const { return false; }
    // Device pixels per point where the target stands for paper of a known
    // resolution; 0 where it does not (the preview's picture), which keeps
    // the device's own line patterns.
    virtual double pixelsPerPoint() const { return 0; }
};

// Dashed and dotted lines on paper, in points: patterns in device dots of a
// 600-dpi line are a fraction of a point long and print solid.
namespace reportpen {
constexpr double DashPoints = 4.0;
constexpr double DashGapPoints = 2.0;
constexpr double DotPoints = 1.0;
constexpr double DotGapPoints = 2.0;
}  // namespace reportpen

// Line widths of the printed report are dots at this resolution.
constexpr int ReportDotsPerInch = 600;

// A PDF file written through the writer. Every page of one report goes into
// that one file: a second job would overwrite the first.
class PrinterTarget : public ReportTarget {
public:
    explicit PrinterTarget(QPdfWriter& writer);
    ~PrinterTarget() override;
    QPainter* beginPage(bool portrait) override;
    QRectF pageRect() const override;
    void endDoc() override;
    void finish() override;
    double pixelsPerDot() const override;
    double pixelsPerPoint() const override;
    // Pages drawn into the file so far.
    int pagesStarted() const { return pages_; }
    // A page could not be opened or the file not be ended.
    bool failed() const { return failed_; }

private:
    QPdfWriter& device_;
    QPainter painter_;
    bool jobEnded_ = false;  // the job is over but the file still open
    int pages_ = 0;
    bool failed_ = false;
};

// Paper: each job (each endDoc) is a PDF file of its own, handed to the print
// system as it ends, so that a landscape chart sheet comes out before the
// user is asked to turn the paper.
class PaperTarget : public ReportTarget {
public:
    // A sheet is written to sheetFile(n) (n = 1, 2, ...) in the layout, turned
    // to the orientation of its page; sheetEnded(file, portrait, written)
    // hands it over and says false when no sheet may follow.
    PaperTarget(const QPageLayout& layout, const QString& title, std::function<QString(int)> sheetFile,
                std::function<bool(const QString&, bool, bool)> sheetEnded);
    ~PaperTarget() override;
    QPainter* beginPage(bool portrait) override;
    QRectF pageRect() const override;
    void endDoc() override;
    void finish() override;
    double pixelsPerDot() const override;
    double pixelsPerPoint() const override;
    // A user at the printer turns the sheet, once the print system took the
    // sheet before it (which `sheetTaken` says, set for a print a user waits for).
    bool paperToTurn() const override;
    void setSheetTaken(std::function<bool()> taken) { sheetTaken_ = std::move(taken); }
    int pagesStarted() const { return pages_; }

private:
    QPageLayout layout_;
    QString title_;
    std::function<QString(int)> sheetFile_;
    std::function<bool(const QString&, bool, bool)> sheetEnded_;
    std::function<bool()> sheetTaken_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    QString file_;
    bool portrait_ = true;
    int sheets_ = 0;
    int pages_ = 0;
    mutable bool stopped_ = false;  // no sheet follows one not taken
};

// Pages as images (the preview's picture, tests): a new white image per page.
class ImageTarget : public ReportTarget {
public:
    // Page sizes in pixels and the resolution the fonts are measured at.
    explicit ImageTarget(QSize portrait = QSize(850, 1100), int dpi = 100);
    ~ImageTarget() override;
    QPainter* beginPage(bool portrait) override;
    QRectF pageRect() const override;
    void endDoc() override;
    double pixelsPerPoint() const override { return dpi_ / 72.0; }
    const std::vector<QImage>& pages() const { return pages_; }
    // How many times a job was ended with pages in it.
    int jobs() const { return jobs_; }

private:
    QSize portrait_;
    int dpi_;
    std::vector<QImage> pages_;
    std::unique_ptr<QPainter> painter_;
    int jobs_ = 0;
};

// A target that draws on a painter the caller already holds (a preview
// picture or any paint device); pages after the first are drawn over it.
class PainterTarget : public ReportTarget {
public:
    PainterTarget(QPainter& painter, const QRectF& rect) : painter_(painter), rect_(rect) {}
    QPainter* beginPage(bool) override { return painter_.isActive() ? &painter_ : nullptr; }
    QRectF pageRect() const override { return rect_; }
    void endDoc() override {}

private:
    QPainter& painter_;
    QRectF rect_;
};

class ReportSurface {
public:
    explicit ReportSurface(ReportTarget& target) : target_(target) {}

    // A new page in the orientation, then the user scale: left, top at the
    // top-left corner and right, bottom at the bottom-right corner of the
    // printable area. False when there is no page to draw on.
    bool beginPage(bool portrait);
    void setScale(double left, double top, double right, double bottom);
    void endDoc();
    void finish();
    bool hasPage() const { return painter_ != nullptr; }
    bool paperToTurn() const { return target_.paperToTurn(); }

    // Text: the cursor is the top-left corner of the next character.
    QString fontName = QStringLiteral("arial");
    double fontSize = 10;
    bool fontBold = false;
    bool fontUnderline = false;
    QColor foreColor = Qt::black;
    double currentX = 0;
    double currentY = 0;
    // Writes text at the cursor and moves the cursor right by its width.
    void print(const QString& text);
    // Moves the cursor to the left edge, one line of the current font down.
    void endLine();
    // Width of one average character of the current font in user units.
    double averageCharWidth() const;
    // Width of text in the current font in user units.
    double textWidth(const QString& text) const;
    // The largest size up to fontSize at which text fits between the cursor
    // and the right edge of the page.
    double sizeToFit(const QString& text) const;
    // Prints text from the cursor, going on one line down at the cursor's
    // x where it would pass the right edge of the page: between words where
    // it can, else inside a word too long for a line.
    void printWrapped(const QString& text);
    // Measuring: print and endLine move the cursor as they do on the page
    // but nothing is drawn.
    bool measureOnly = false;
    // The lowest bottom edge (device y) of the text boxes printed since the
    // last reset; a box runs from the cursor down by the font's height.
    void resetTextExtent();
    double textBottom() const { return textBottom_; }

    // Lines: width in device dots, style 0 solid, 1 dashed, 2 dotted, mode 10
    // the not-xor pen (on paper the pen's own colour), 13 the plain pen.
    int drawWidth = 1;
    int drawStyle = 0;
    int drawMode = 13;
    void line(double x1, double y1, double x2, double y2, const QColor& c);
    // The box form of a line: a filled rectangle.
    void box(double x1, double y1, double x2, double y2, const QColor& c);

    // The pen of the following lines: colour, drawWidth and drawStyle.
    QPen pen(const QColor& c) const;

    double scaleLeft() const { return left_; }
    double scaleRight() const { return right_; }
    const ChartFrame& frame() const { return frame_; }
    QPainter* painter() const { return painter_; }

private:
    QFont font() const;
    ReportTarget& target_;
    QPainter* painter_ = nullptr;
    ChartFrame frame_;
    double left_ = 0;
    double right_ = 0;
    double textBottom_ = -std::numeric_limits<double>::infinity();
};
