/*
 * RecordingTarget gives a new RecordingPage for each beginPage, with a QPainter on it. Everything
 * painted goes to that page's RecordingEngine, which keeps the current pen and brush from state
 * updates and appends one record for each text item, line segment or rectangle. Tests then search
 * a page's texts by exact string. A page is portrait when it is taller than wide, and it reports
 * 100 dpi, so font and page sizes convert to device pixels at that resolution.
 */
#pragma once
// A paint device that records what a report draws on it (texts with their
// position, colour and size; lines, polylines and filled rectangles with
// their pen), and a report target that gives one such page per page.
#include "report/ReportSurface.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <memory>
#include <vector>

struct RecText {
    QString text;
    QPointF at;  // baseline start, device pixels
    QColor color;
    double pointSize = 0;
    bool bold = false;
    QString family;
};
struct RecLine {
    QLineF line;
    QColor color;
    int width = 0;
    Qt::PenStyle style = Qt::SolidLine;
    QVector<qreal> dashes;  // in pen widths, for a custom pattern
    double widthF = 0;
};
struct RecRect {
    QRectF rect;
    QColor color;
};

class RecordingEngine : public QPaintEngine {
public:
    // Declaring every feature lets QPainter pass texts, lines and rectangles to the engine as they
    // are, instead of emulating them.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // State changes arrive before the drawing calls, so pen_ and brush_ hold the values in force
    // for the next draw.
    void updateState(const QPaintEngineState& s) override
    {
        if (s.state() & QPaintEngine::DirtyPen)
            pen_ = s.pen();
        if (s.state() & QPaintEngine::DirtyBrush)
            brush_ = s.brush();
    }
    // Pixmaps are drawn into nothing and leave no record.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawLines(const QLineF* lines, int n) override
    {
        for (int i = 0; i < n; ++i)
            this->lines.push_back({lines[i], pen_.color(), pen_.width(), pen_.style(), dashes(), pen_.widthF()});
    }
    // Only polylines are recorded, each as n-1 segments: three points give two lines.
    void drawPolygon(const QPointF* pts, int n, PolygonDrawMode mode) override
    {
        if (mode != PolylineMode)
            return;
        for (int i = 1; i < n; ++i)
            lines.push_back({QLineF(pts[i - 1], pts[i]), pen_.color(), pen_.width(), pen_.style(), dashes(),
                             pen_.widthF()});
    }
    // A rectangle's colour comes from the brush, that is, its fill.
    void drawRects(const QRectF* r, int n) override
    {
        for (int i = 0; i < n; ++i)
            rects.push_back({r[i], brush_.color()});
    }
    void drawTextItem(const QPointF& p, const QTextItem& ti) override
    {
        texts.push_back({ti.text(), p, pen_.color(), ti.font().pointSizeF(), ti.font().bold(), ti.font().family()});
    }

    std::vector<RecText> texts;
    std::vector<RecLine> lines;
    std::vector<RecRect> rects;

private:
    QVector<qreal> dashes() const
    {
        // Only a custom dash style keeps its pattern; standard styles record an empty one.
        return pen_.style() == Qt::CustomDashLine ? pen_.dashPattern() : QVector<qreal>();
    }
    QPen pen_;
    QBrush brush_;
};

class RecordingPage : public QPaintDevice {
public:
    explicit RecordingPage(QSize size) : size_(size) {}
    // The engine is mutable because paintEngine is const.
    QPaintEngine* paintEngine() const override { return &engine; }
    QSize size() const { return size_; }
    bool portrait() const { return size_.height() > size_.width(); }
    // Every text of the page in drawing order, joined.
    QString joined() const
    {
        QString s;
        for (const auto& t : engine.texts)
            s += t.text;
        return s;
    }
    const RecText* find(const QString& text) const
    {
        for (const auto& t : engine.texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        // Millimetres from pixels at 100 dpi: 850 pixels give int(215.9) = 215.
        case PdmWidthMM: return int(size_.width() * 25.4 / Dpi);
        case PdmHeightMM: return int(size_.height() * 25.4 / Dpi);
        case PdmNumColors: return 1 << 24;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return Dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    static constexpr int Dpi = 100;
    QSize size_;
};

class RecordingTarget : public ReportTarget {
public:
    static constexpr int ShortSide = 850;
    static constexpr int LongSide = 1100;
    QPainter* beginPage(bool portrait) override
    {
        // The painter on the previous page is ended before a new page begins.
        painter_.reset();
        pages.push_back(std::make_unique<RecordingPage>(portrait ? QSize(ShortSide, LongSide)
                                                                 : QSize(LongSide, ShortSide)));
        painter_ = std::make_unique<QPainter>(pages.back().get());
        return painter_.get();
    }
    // Requires that a page has been begun.
    QRectF pageRect() const override { return QRectF(QPointF(0, 0), QSizeF(pages.back()->size())); }
    // Pages on paper, with a user to turn the sheet.
    bool paperToTurn() const override { return paper; }
    void endDoc() override
    {
        // endDoc with no page open does nothing, so jobs counts only documents that drew
        // something.
        if (!painter_)
            return;
        painter_.reset();
        ++jobs;
    }
    std::vector<std::unique_ptr<RecordingPage>> pages;
    int jobs = 0;
    bool paper = true;

private:
    std::unique_ptr<QPainter> painter_;
};
