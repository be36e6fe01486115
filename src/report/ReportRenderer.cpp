/*
 * Draws one report from the program state onto a ReportSurface: the chart page (header, known
 * bands, frame and grid, limit lines, live or stored traces, cursors), then the notes, either
 * below a portrait chart or on a sheet of their own after a prompt for landscape. A Renderer is
 * built for one report and run once. Its Facts snapshot the header and notes data from G at
 * construction, so both sheets describe one measurement while timers go on during the prompt.
 * Chart positions go through the one ChartMapping taken in run, and the page scale comes from
 * ReportPageLayout, whose sizes the profile varies between printed page and preview.
 */
#include "ReportRenderer.h"

#include "ReportSurface.h"
#include "core/DefinitionsDb.h"
#include "core/State.h"
#include "display/ChartFormat.h"
#include "display/ChartGeometry.h"
#include "display/ChartView.h"
#include "display/Display.h"
#include "display/KnownBands.h"
#include "display/LimitLines.h"
#include "display/StoredTraces.h"
#include "display/Surface.h"
#include "files/MeasurementFile.h"
#include "platform/Dialogs.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Black is the ink of frame and text and of every colour in a monochrome print; DarkMagenta
// colours the unit line in colour prints, and BandGrey fills known bands when not printing in
// colour.
const QColor Black(0, 0, 0);
const QColor DarkMagenta(128, 0, 128);
const QColor BandGrey(128, 128, 128);

// Mode 0 with no span has no frequency axis: the grid then gets a zero-span caption instead of
// frequency lines.
bool ZeroSpanAxis()
{
    return G.modeState.mode == 0 && G.analyzer.span <= 0;
}

// Modes 1 and 2 are taken as EMC modes; limit lines in these modes keep a frequency axis even with
// no span.
bool EmcMode()
{
    return G.modeState.mode == 1 || G.modeState.mode == 2;
}

class Renderer {
public:
    Renderer(ReportTarget& target, const ReportProfile& profile, const ShownResultData* stored)
        : s_(target), p_(profile)
    {
        // The surface takes the profile's font before anything is measured or printed.
        s_.fontName = p_.fontName;
        // The shown result is read once, and only while it still is the one
        // loaded: its limit lines and traces come from one state of that file.
        if (G.display.displayFromFile != 0)
            stored_ = stored ? *stored : ReadShownResult();
    }

    // What the header lines, the settings block and the notes describe, taken
    // when the report starts: a landscape report's notes sheet follows a prompt
    // while the timers go on storing and reading, and both sheets of one
    // report describe one measurement.
    struct Facts {
        PrintOptions print = G.print;
        ViewFlags view = G.view;
        QDateTime sampleTime = G.traces.sampleTime, averageTime = G.traces.averageTime,
                  maxholdTime = G.traces.maxholdTime, memoryTime = G.traces.memoryTime;
        // Decides whether the legend carries dates: only live sweeps get them.
        uint8_t displayFromFile = G.display.displayFromFile;
        AnalyzerSettings analyzer = G.analyzer;
        float configdist = G.workplace.configdist;
        uint8_t correctionon = G.workplace.correctionon;
        uint8_t mode = G.modeState.mode;
        QString testName = G.emcTest.testName.trimmed();
        uint8_t autostoreOn = G.autostore.autostoreOn;
        QString measFilePath = G.paths.measFilePath.trimmed();
        // After a failed store the sweep shown is in no file: the page says
        // so rather than name the last file that was stored.
        QString notStored = G.autostore.failureLine.section(QLatin1Char('\n'), 0, 0);
        uint8_t uncal = G.link.uncal;
        // The notes sheet is laid out from these heights, not from G.scale, which may change while
        // the turn-the-paper prompt waits.
        int16_t grafikmin = G.scale.grafikmin, grafikmax = G.scale.grafikmax;
        QDateTime printedAt = QDateTime::currentDateTime();
        bool emcMode() const { return mode == 1 || mode == 2; }
    };

    // Paint order matters: header and bands first, so frame, grid, limit lines and traces are
    // drawn over them, and cursors last.
    void run()
    {
        const bool portrait = f_.print.printVertical == 1;
        // With setsOrientation off the page is begun with true, whatever printVertical says; the
        // layout and scale are set only when the surface reports a page begun.
        if (s_.beginPage(portrait || !p_.setsOrientation)) {
            page_ = ReportPageLayout(p_, portrait);
            s_.setScale(page_.left, page_.top, page_.right, page_.bottom);
        }
        // All frequency-to-chart conversions of this report use this one mapping.
        m_ = CurrentChartMapping();
        chartHeader();
        if (G.displayOptions.knownBandsVisible != 0)
            knownBands();
        frameAndGrid();
        limitLines();
        if (G.display.displayFromFile == 0)
            liveTraces();
        else
            storedTraces();
        if (f_.print.printCursor == 1)
            cursors();
        // A landscape chart ends its document here, so the notes that follow go on a sheet of
        // their own; a portrait report ends once, after the notes below its chart.
        if (!portrait)
            s_.endDoc();
        if (f_.print.printNotes == 1)
            notes(portrait);
        s_.endDoc();
    }

private:
    // Colour prints take each colour value as stored; monochrome prints draw every ink black.
    QColor ink(uint32_t color) const
    {
        return f_.print.printColor == 1 ? FromRgbValue(color) : Black;
    }
    QColor printerInk(ColorTable::Index i) const { return ink(G.colors.printer(i)); }

    // Primitives ------------------------------------------------------------

    void freqLine(float f1, double y1, float f2, double y2, uint32_t color)
    {
        // FreqLine gives nothing for a segment the mapping cannot place, and then nothing is
        // drawn.
        if (const auto l = FreqLine(m_, f1, y1, f2, y2))
            s_.line(l->x1, l->y1, l->x2, l->y2, ink(color));
    }
    // A stick at the start or the stop of the axis stands beside the frame
    // line, a gap of two stick widths away, so it cannot be taken for the frame.
    void freqStick(float f, double y1, double y2, uint32_t color)
    {
        // Both pen widths are in pixels: the frame's is measured by setting its draw width for a
        // moment and restoring the caller's, so the stick keeps its own width.
        const double stickPx = s_.pen(ink(color)).widthF();
        const int width = s_.drawWidth;
        s_.drawWidth = p_.frameWidth;
        const double framePx = s_.pen(Black).widthF();
        s_.drawWidth = width;
        // The inset is found from the horizontal pixels per chart unit, both pen widths and a gap
        // of twice the stick width.
        const double inset = StickEdgeInset(s_.frame().toPixels.m11(), framePx, stickPx, 2 * stickPx);
        if (const auto l = FreqStick(m_, f, y1, y2, inset))
            s_.line(l->x1, l->y1, l->x2, l->y2, ink(color));
    }
    void freqBox(double f1, double f2, double y1, double y2, uint32_t color)
    {
        // In monochrome each band is filled grey rather than black, so the traces drawn over it
        // stay visible.
        if (const auto b = FreqBox(m_, f1, f2, float(y1), float(y2)))
            s_.box(b->x1, b->y1, b->x2, b->y2,
                   f_.print.printColor == 1 ? FromRgbValue(color) : BandGrey);
    }
    void freqLabel(float f, uint32_t color)
    {
        const auto x = FreqLabelX(m_, f);
        if (!x)
            return;
        s_.foreColor = ink(color);
        // Labels stand just below the chart's lower edge; when that falls below the 16-bit range
        // (grafikmin -32768 with drop 1 gives -32769) the current line is kept.
        const int y = int(G.scale.grafikmin) - p_.freqLabelDrop;
        if (y >= std::numeric_limits<int16_t>::min())
            s_.currentY = y;
        s_.currentX = *x;
        s_.print(FormatFreqLabel(f));
        s_.endLine();
    }
    void levelLabel(float y, uint32_t color)
    {
        s_.foreColor = ink(color);
        s_.currentY = y;
        // A fifteenth of the chart width left of the frame, rounded to single precision as the
        // chart's own coordinates are.
        s_.currentX = double(float(-chart::Width / 15.0));
        // Chart levels run 2.5 units per dB: y = -100 gives -40 plus the unit offset.
        s_.print(FormatLevel(double(y) / 2.5 + double(G.analyzer.unitoffset)));
        s_.endLine();
    }
    void limitLabel(float f, int level, const QString& text, uint32_t color)
    {
        // A NaN or negative frequency, or one the mapping puts left of the chart, gets no label.
        if (!(f >= 0))
            return;
        const double x = m_.xFirst(f);
        if (!(x >= 0))
            return;
        // The label stands 10000 units right of and 10 above the line's point, joined to it by a
        // thin leader; a level too near the 16-bit top keeps the current line instead.
        s_.currentX = x + 10000;
        if (level + 10 <= std::numeric_limits<int16_t>::max())
            s_.currentY = level + 10;
        s_.foreColor = ink(color);
        s_.print(text.trimmed());
        s_.drawWidth = 1;
        s_.line(x, level, x + 10000, level + 8, ink(color));
        // Leaves the width at the after-label width for the rest of this limit line.
        s_.drawWidth = p_.limitWidthAfterLabel;
    }

    // Headline, legend, print date and information line ---------------------

    // The header of the chart page never reaches the chart, whatever the
    // heights of the installed font: the lines stand at their place where
    // they fit, else move up towards the page's top edge, else get smaller
    // type (in the ratio of the headline's size to the legend's).
    void chartHeader()
    {
        const double startPx = s_.frame().map(0, page_.headlineY).y();
        const double topPx = s_.frame().map(0, page_.top).y();
        const double chartPx = std::min(s_.frame().map(0, G.scale.grafikmax).y(),
                                        s_.frame().map(0, G.scale.grafikmin).y());
        const double perUnit = s_.frame().toPixels.m22();
        // Without a page, with pixel positions that are not finite, or with the chart not below
        // the top edge (pixel y grows downward), the header is drawn at its place unfitted.
        if (!s_.hasPage() || !std::isfinite(startPx) || !std::isfinite(topPx) || !std::isfinite(chartPx) ||
            perUnit == 0 || !(chartPx > topPx)) {
            header(p_.headlineSize, p_.textSize, true, page_.headlineY);
            return;
        }
        s_.drawWidth = p_.frameWidth;
        const double framePen = s_.pen(Black).widthF();
        s_.drawWidth = 1;
        // The lowest a text box may reach: clear of the frame's line by a dot.
        const double limitPx = chartPx - framePen / 2 - s_.pen(Black).widthF();

        // Draws the header in measure-only mode at y with sizes scaled by k, marking nothing, and
        // returns the lowest pixel its text reaches.
        auto bottomAt = [&](double y, double k) {
            s_.measureOnly = true;
            s_.resetTextExtent();
            header(p_.headlineSize * k, p_.textSize * k, true, y);
            s_.measureOnly = false;
            return s_.textBottom();
        };
        double y = page_.headlineY;
        double k = 1;
        double bottom = bottomAt(y, k);
        if (bottom > limitPx) {
            // Moves up by the overshoot, but not above the page's top edge, and not at all when
            // the start already lies above it; perUnit turns the pixel shift back into chart
            // units.
            const double upPx = std::max(startPx - (bottom - limitPx), std::min(topPx, startPx));
            y = page_.headlineY + (upPx - startPx) / perUnit;
            bottom = bottomAt(y, k);
            const double startAt = s_.frame().map(0, y).y();
            // Heights grow about with the size; a few rounds settle the rest.
            for (int round = 0; bottom > limitPx && round < 40; ++round) {
                // The ratio is the room over the text's height from its start: start 100, limit
                // 400, bottom 500 gives 0.75. The clamp shrinks by 2% at least and by half at most
                // per round.
                const double ratio = (limitPx - startAt) / (bottom - startAt);
                k *= std::clamp(ratio, 0.5, 0.98);
                bottom = bottomAt(y, k);
            }
        }
        // The place and sizes found are drawn for real.
        header(p_.headlineSize * k, p_.textSize * k, true, y);
    }

    // Only UNCAL ends the information line; the caller goes on from there.
    void header(double headlineSize, double legendSize, bool withBandwidth, double startY)
    {
        s_.fontSize = headlineSize;
        s_.fontBold = true;
        s_.foreColor = Black;
        s_.currentY = startY;
        s_.currentX = 0;
        // A headline wider than the page is set smaller, never cut; the
        // line keeps the height of the headline's own size.
        const QString headline = f_.print.headline.trimmed();
        s_.fontSize = s_.sizeToFit(headline);
        s_.print(headline);
        s_.fontSize = headlineSize;
        s_.endLine();

        s_.fontSize = legendSize;
        s_.fontBold = false;
        // Legend dates appear only for live sweeps with the print date on.
        const bool dates = f_.displayFromFile == 0 && f_.print.printDate == 1;
        const auto& v = f_.view;
        auto entry = [&](ColorTable::Index c, const QString& text) {
            s_.foreColor = printerInk(c);
            s_.print(text);
        };
        auto dated = [&](const QString& tag, const QDateTime& when) {
            return dates ? tag + QStringLiteral(": ") + FormatGeneralDate(when) + QStringLiteral("   ")
                         : tag + QStringLiteral("   ");
        };
        if (v.viewsample == 1)
            entry(ColorTable::Sample, dated(QStringLiteral("Sam"), f_.sampleTime));
        if (v.viewaverage == 1)
            entry(ColorTable::Average, dated(QStringLiteral("Ave"), f_.averageTime));
        if (v.viewmaxhold == 1)
            entry(ColorTable::Maxhold,
                  dated(f_.emcMode() ? QStringLiteral("Peak") : QStringLiteral("Max.HLD"), f_.maxholdTime));
        if (v.viewqpeak == 1 && f_.emcMode())
            entry(ColorTable::Qpeak, QStringLiteral("QPeak   "));
        // Memory reads dated when dates apply, "Mem" when live, "Sweep" for a file in an EMC mode,
        // and empty for a file in mode 0.
        if (v.viewb == 1) {
            QString text;
            if (dates)
                text = QStringLiteral("Mem: ") + FormatGeneralDate(f_.memoryTime);
            else if (f_.displayFromFile == 0)
                text = QStringLiteral("Mem   ");
            else if (f_.emcMode())
                text = QStringLiteral("Sweep   ");
            entry(ColorTable::Memory, text);
        }
        if (v.viewab == 1)
            entry(ColorTable::Memory, dates ? QStringLiteral("A-B: ") + FormatGeneralDate(f_.memoryTime)
                                            : QStringLiteral("A-B   "));
        s_.foreColor = Black;
        if (withBandwidth)
            s_.print(p_.rbwText + QString::number(f_.analyzer.bandwith) + QStringLiteral("kHz"));

        // The print date goes on a line of its own after the legend and RBW.
        if (f_.print.printDate == 1) {
            s_.foreColor = Black;
            s_.endLine();
            s_.print(QStringLiteral("Print date: ") + FormatGeneralDate(f_.printedAt));
        }

        // The information line: unit, distance, test name, stored file and UNCAL, in that order.
        s_.endLine();
        s_.foreColor = f_.print.printColor == 1 ? DarkMagenta : Black;
        s_.print(QStringLiteral("Unit: ") + f_.analyzer.unitName.trimmed());
        // The distance is printed only when positive and the correction is on.
        if (f_.configdist > 0 && f_.correctionon == 1)
            s_.print(QStringLiteral("    Distance from DUT: ") + BasicStr(f_.configdist) +
                     QStringLiteral("m      "));
        // The preview names the test only in mode 1 and ends the line after it; the printed page
        // names it in any mode above 0.
        if (p_.testNameOnlyStepped ? f_.mode == 1 : f_.mode > 0) {
            s_.print(QStringLiteral("    ") + f_.testName);
            if (p_.testNameOnlyStepped)
                s_.endLine();
        }
        if (f_.autostoreOn == 1 && p_.printsAutostoreName)
            s_.print(QStringLiteral("    ") + (f_.notStored.isEmpty() ? f_.measFilePath : f_.notStored));
        if (f_.uncal == 1) {
            s_.print(QStringLiteral("    UNCAL"));
            s_.endLine();
        }
    }

    // Chart background --------------------------------------------------------

    void knownBands()
    {
        const ChartMapping& sc = m_;
        // Bands are read up to the mapping's stop frequency; a failed read leaves the chart
        // without bands and says nothing.
        const KnownBandRead read = ReadKnownBands(MainDb(), sc.stopfreq);
        if (!read.ok)
            return;
        for (const BandBox& b : KnownBandBoxes(read.rows, sc.startfreq, sc.stopfreq, sc.grafikmin,
                                               sc.grafikmax, G.displayOptions.paintMode)) {
            // A band that starts on the stop frequency has no width on paper.
            if (!(float(b.f1) < sc.stopfreq))
                continue;
            freqBox(b.f1, b.f2, b.y1, b.y2, b.color);
        }
    }

    void frameAndGrid()
    {
        const ChartMapping& sc = m_;
        const double lo = sc.grafikmin, hi = sc.grafikmax;
        s_.drawWidth = p_.frameWidth;
        // The frame takes the profile's frame width; everything after it starts at width 1.
        s_.line(0, lo, 0, hi, Black);
        s_.line(chart::Width, lo, chart::Width, hi, Black);
        s_.line(0, lo, chart::Width, lo, Black);
        s_.line(0, hi, chart::Width, hi, Black);
        s_.drawWidth = 1;

        // Without gridInGridColor the grid gets colour value 0, passed through ink like every
        // other colour.
        const uint32_t grid = p_.gridInGridColor ? G.colors.printer(ColorTable::Grid) : 0u;
        if (ZeroSpanAxis()) {
            s_.foreColor = Black;
            s_.currentY = sc.grafikmin;
            s_.currentX = 1000;
            s_.print(QStringLiteral("Zerospan / Freq: ") + FormatZeroSpanFreq(sc.startfreq));
            s_.endLine();
        } else {
            for (const FreqGridMark& k : FrequencyGridMarks(sc)) {
                switch (k.kind) {
                case FreqGridMark::ZeroLine:
                    s_.drawWidth = 2;
                    // The zero line is drawn twice as wide as the grid lines.
                    freqLine(0, sc.grafikmin, 0, sc.grafikmax, 0);
                    s_.drawWidth = 1;
                    break;
                case FreqGridMark::Line:
                case FreqGridMark::DecadeLine:  // the printer's decade colour is not drawn
                    freqLine(k.f, sc.grafikmin, k.f, sc.grafikmax, grid);
                    break;
                case FreqGridMark::Label:
                    freqLabel(k.f, 0);
                    break;
                }
            }
        }

        // Reference level plus attenuation in chart units, 2.5 per dB: reflevel -20 with
        // attenuator 10 gives -25, and 10 dB/div gives a step of 25 units.
        const float rl = float(double(G.analyzer.reflevel + G.analyzer.attenuator) * 2.5);
        const double step = 2.5 * G.analyzer.dbPerDiv;
        const QColor gridInk = ink(grid);
        // Each level grid line gets its level label left of the frame.
        for (float y : LevelGridLevels(rl, step, sc.grafikmin, sc.grafikmax, true)) {
            s_.line(0, y, chart::Width, y, gridInk);
            levelLabel(y, 0);
        }
    }

    // Limit lines -------------------------------------------------------------

    void limitLines()
    {
        struct Line {
            int nr;
            bool shown;
            int32_t limitnr;
            bool log;
            QString name;
            ColorTable::Index color;
        };
        const Line lines[] = {
            {1, G.view.viewlimitmax != 0, G.limits.maxholdLimitNr, G.limits.lmaxlog != 0,
             G.limits.maxholdname.value(), ColorTable::Maxhold},
            {2, G.view.viewlimitave != 0, G.limits.averageLimitNr, G.limits.lavelog != 0,
             G.limits.averagename.value(), ColorTable::Average},
        };
        // Set once, the width is later left at limitWidthAfterLabel by limitLabel, and the second
        // line is drawn at that width.
        if (p_.limitWidthOnceForBoth)
            s_.drawWidth = p_.limitWidth;
        const LimitAxis axis{m_.startfreq, m_.stopfreq, m_.logAxis,
                             !EmcMode() && G.analyzer.span <= 0};
        for (const Line& line : lines) {
            if (!line.shown)
                continue;
            if (!p_.limitWidthOnceForBoth)
                s_.drawWidth = p_.limitWidth;
            // Reset per line, so each limit line is labelled once: at its first piece, or near the
            // chart's start for a flat line.
            G.display.limitLabelPrinted = 0;
            std::vector<CurvePoint> points;
            if (G.display.displayFromFile == 0) {
                points = LimitPoints(line.limitnr);
            } else {
                // From a file the limit lines are those stored with the result: nr 1 for max hold,
                // 2 for average.
                points = line.nr == 1 ? stored_.limitLine1 : stored_.limitLine2;
            }
            if (points.empty())
                continue;
            const uint32_t color = G.colors.printer(line.color);
            const LimitDrawing d = ComputeReportLimitLine(points, axis, line.log, p_.limitSubSteps);
            // A flat limit is one full-width line, labelled at frequency 100 at its truncated
            // level.
            if (d.horizontalY) {
                s_.line(0, *d.horizontalY, chart::Width, *d.horizontalY, ink(color));
                if (G.display.limitLabelPrinted == 0) {
                    limitLabel(100, int(std::trunc(*d.horizontalY)), line.name, color);
                    G.display.limitLabelPrinted = 1;
                }
                continue;
            }
            for (const LimitPiece& piece : d.pieces) {
                freqLine(piece.f1, piece.y1, piece.f2, piece.y2, color);
                if (G.display.limitLabelPrinted == 0) {
                    limitLabel(piece.f1, piece.y1, line.name, color);
                    G.display.limitLabelPrinted = 1;
                }
            }
        }
    }

    // Traces ----------------------------------------------------------------

    void liveTraces()
    {
        s_.drawWidth = p_.liveTraceWidth;
        QPainter* painter = s_.painter();
        // Nothing is drawn when the surface gives no painter.
        if (!painter)
            return;
        // Traces run by frequency in mode 1 or with a span; otherwise TracePolyline is told the
        // axis is not by frequency.
        const bool byFrequency = G.modeState.mode == 1 || G.analyzer.span > 0;
        const auto& t = G.traces;
        const auto& v = G.view;
        // The memory trace is drawn when either B or A-B is shown.
        const struct {
            const TraceArray* levels;
            bool shown;
            ColorTable::Index color;
        } traces[] = {
            {&t.sampleTrace, v.viewsample == 1, ColorTable::Sample},
            {&t.averageTrace, v.viewaverage == 1, ColorTable::Average},
            {&t.maxholdTrace, v.viewmaxhold == 1, ColorTable::Maxhold},
            {&t.memoryTrace, v.viewb == 1 || v.viewab == 1, ColorTable::Memory},
        };
        for (const auto& tr : traces) {
            if (!tr.shown)
                continue;
            const ChartPolyline runs = TracePolyline(tr.levels->data(), t.pointCount, m_, !byFrequency);
            // The painter's own pen is cleared; PaintPolyline is handed the printer pen of the
            // trace's colour.
            painter->setPen(Qt::NoPen);
            PaintPolyline(*painter, s_.frame(), runs, s_.pen(printerInk(tr.color)));
        }
    }

    void storedTraces()
    {
        s_.drawWidth = p_.storedTraceWidth;
        if (!stored_.read)
            return;
        StoredParams params = StoredParamsFromState();
        // The stored traces take the stop frequency of this report's mapping, so they line up with
        // the grid drawn from it.
        params.stopfreq = m_.stopfreq;
        const StoredDrawing d = ComputeStoredTraces(stored_.rows, params);
        for (const StoredLine& l : d.lines) {
            const uint32_t color = G.colors.printer(ColorTable::Index(l.colorIndex));
            // Lines already in chart x are drawn directly; the others go through the frequency
            // mapping.
            if (d.byChartX)
                s_.line(l.x1, l.y1, l.x2, l.y2, ink(color));
            else
                freqLine(l.x1, l.y1, l.x2, l.y2, color);
        }
        for (const StoredStick& st : d.sticks)
            freqStick(st.f, st.y1, st.y2, G.colors.printer(ColorTable::Index(st.colorIndex)));
    }

    // Cursors -----------------------------------------------------------------

    void cursors()
    {
        ChartView* view = CurrentChartView();
        // The chart's draw mode is kept to be restored at the end; CopyPen is used when there is
        // no chart view.
        const int chartMode = view && view->chart() ? view->chart()->drawMode : drawmode::CopyPen;
        s_.drawMode = drawmode::NotXorPen;
        s_.drawWidth = 1;
        s_.drawStyle = drawstyle::Dash;
        auto& c = G.cursor;
        const auto& sc = G.scale;
        // Clamping writes the cursor x and the stored y back into G.cursor, so the program's
        // cursors are moved too; the y drawn is clamped on its own.
        c.cursorAX = ClampCursorX(c.cursorAX);
        const int32_t ay = ClampCursorY(c.cursorAY, sc.grafikmin, sc.grafikmax);
        c.cursorAY = StoredCursorY(c.cursorAY, sc.grafikmin, sc.grafikmax);
        c.cursorBX = ClampCursorX(c.cursorBX);
        const int32_t by = ClampCursorY(c.cursorBY, sc.grafikmin, sc.grafikmax);
        c.cursorBY = StoredCursorY(c.cursorBY, sc.grafikmin, sc.grafikmax);
        const QColor colorA = ink(G.colors.screen(ColorTable::CursorA));
        const QColor colorB = ink(G.colors.screen(ColorTable::CursorB));

        // A cursor is a vertical line over the chart's full height, a horizontal line from the
        // left edge to end, and its label at end.
        auto cross = [&](int32_t x, int32_t y, double end, const QString& label, const QColor& col) {
            s_.line(x, sc.grafikmin, x, sc.grafikmax, col);
            s_.line(0, y, end, y, col);
            s_.currentX = end;
            s_.currentY = y;
            s_.foreColor = col;
            s_.print(label);
            s_.endLine();
        };
        cross(c.cursorAX, ay, p_.cursorALineEnd, p_.cursorALabel, colorA);
        s_.drawStyle = drawstyle::Dot;
        // Cursor B is dotted, and its line ends at 1010000 in both profiles.
        cross(c.cursorBX, by, 1010000, p_.cursorBLabel, colorB);
        s_.drawStyle = drawstyle::Dash;

        // Readouts come from the chart view; with no view every text is empty.
        const CursorTexts r = view ? view->readouts() : CursorTexts{};
        const QString unit = G.analyzer.unitName.trimmed();
        const QString lev = QStringLiteral("   Lev.:");
        s_.fontSize = p_.readoutSize;
        s_.foreColor = colorA;
        s_.currentX = 1000;
        s_.currentY = sc.grafikmax;
        s_.print(p_.readoutA + r.freqa.trimmed() + lev + r.leva.trimmed() + unit);
        s_.endLine();
        s_.foreColor = colorB;
        s_.currentX = 1000;
        s_.print(p_.readoutB + r.freqb.trimmed() + lev + r.levb.trimmed() + unit);
        s_.endLine();
        s_.foreColor = Black;
        s_.currentX = 1000;
        s_.print(p_.readoutAB + r.freqab.trimmed() + lev + r.levab.trimmed() + QStringLiteral("dB"));
        s_.endLine();

        // Mode, width and style go back to the chart's mode, width 1 and solid for whatever is
        // drawn next.
        s_.drawMode = chartMode;
        s_.drawWidth = 1;
        s_.drawStyle = drawstyle::Solid;
    }

    // Notes -----------------------------------------------------------------

    void notes(bool portrait)
    {
        if (!portrait) {
            // The preview profile has no notes sheet, so a landscape preview shows no notes.
            if (!p_.notesPage)
                return;
            // Only a user at a printer has a sheet to turn; nothing else waits here.
            if (s_.paperToTurn())
                dialogs().message(QStringLiteral("Print"),
                                  QStringLiteral("Ready to print notes? (Turn the paper)"), MsgButtons::Ok);
            if (s_.beginPage(true)) {
                // The notes page is laid out from the chart heights in Facts, with the fixed
                // notes-page factors.
                page_ = ReportPageLayout(p_, true, true, f_.grafikmin, f_.grafikmax);
                s_.setScale(page_.left, page_.top, page_.right, page_.bottom);
            }
            // The notes sheet repeats the header with legend size 12 and no RBW, then leaves two
            // line breaks.
            header(p_.headlineSize, 12, false, page_.headlineY);
            s_.endLine();
            s_.endLine();
            // The settings block is printed only in mode 0.
            if (f_.mode == 0)
                settingsBlock();
        } else {
            // Portrait notes start at the chart's bottom edge as the snapshot has it.
            s_.currentY = f_.grafikmin;
            s_.currentX = 0;
        }
        if (p_.notesBlack)
            s_.foreColor = Black;
        s_.endLine();
        s_.endLine();
        s_.fontSize = p_.notesTitleSize;
        s_.fontBold = true;
        s_.fontUnderline = true;
        s_.print(QStringLiteral("Notes:"));
        s_.endLine();
        s_.fontUnderline = false;
        s_.fontSize = p_.notesTextSize;
        s_.fontBold = false;
        s_.endLine();

        QString note = f_.print.note.value();
        // Trailing spaces are cut; each CR is skipped and each LF ends a wrapped run and starts
        // the next at the left margin, so CR LF and LF both break the line once.
        int end = int(note.size());
        while (end > 0 && note.at(end - 1) == QLatin1Char(' '))
            --end;
        note.truncate(end);
        QString run;
        for (const QChar ch : note) {
            if (ch == QChar(13))
                continue;
            if (ch == QChar(10)) {
                s_.printWrapped(run);
                run.clear();
                s_.endLine();
                s_.currentX = 0;
                continue;
            }
            run += ch;
        }
        s_.printWrapped(run);
    }

    void settingsBlock()
    {
        const auto& a = f_.analyzer;
        s_.fontSize = 10;
        // The right column starts 39 average character widths from the left edge: the 40th column
        // of the current font.
        const double column40 = s_.scaleLeft() + 39 * s_.averageCharWidth();
        auto twoColumns = [&](const QString& left, const QString& right) {
            s_.print(left);
            if (!right.isEmpty()) {
                // Past the column the text goes on at the column of the next line.
                if (s_.currentX > column40)
                    s_.endLine();
                s_.currentX = column40;
                s_.print(right);
            }
            s_.endLine();
        };
        const QString unit = a.unitName.value();
        twoColumns(QStringLiteral("CF: ") + FormatFixed(a.centerfreq, 3) + QStringLiteral("MHz"),
                   QStringLiteral("SPAN: ") + FormatFixed(a.span, 1) + QStringLiteral("MHz"));
        twoColumns(QStringLiteral("RBW: ") + FormatFixed(a.bandwith, 2) + QStringLiteral("kHz"),
                   QStringLiteral("ATTN.: ") + FormatFixed(a.attenuator, 1) + QStringLiteral("dB"));
        // REF shows reference level plus unit offset plus attenuation, in the unit's name.
        twoColumns(QStringLiteral("REF: ") + FormatFixed(a.reflevel + a.unitoffset + a.attenuator, 1) + unit,
                   FormatFixed(a.dbPerDiv, 0) + QStringLiteral("dB/div"));
        twoColumns(QStringLiteral("Videofilter: ") +
                       (a.videofilter == 1 ? QStringLiteral("On") : QStringLiteral("Off")),
                   QString());
        twoColumns(a.tgon == 1 ? QStringLiteral("TG: ") + FormatFixed(a.tglevel + a.unitoffset, 1) + unit
                               : QStringLiteral("TG: OFF"),
                   QString());
    }

    // Declared first, so the facts are taken before the surface is built.
    const Facts f_;
    ShownResultData stored_;
    ReportSurface s_;
    const ReportProfile& p_;
    // Set when the surface begins a page; the notes sheet replaces the chart page's layout.
    ReportPage page_;
    ChartMapping m_;
};

}  // namespace

ReportPage ReportPageLayout(const ReportProfile& profile, bool portrait, bool notesPage)
{
    // Takes the chart heights from the current scale.
    return ReportPageLayout(profile, portrait, notesPage, G.scale.grafikmin, G.scale.grafikmax);
}

ReportPage ReportPageLayout(const ReportProfile& profile, bool portrait, bool notesPage, int16_t grafikmin,
                            int16_t grafikmax)
{
    // The height from the 16-bit difference, in double precision.
    const double r = -(double(grafikmin) - double(grafikmax));
    // Worked case: grafikmin 0, grafikmax 500 give r 500 and top 600; a portrait page with factor
    // 2.1 ends at -450, and the headline stands near 571.4.
    ReportPage p;
    p.top = double(grafikmax) + r / 5;
    // A notes page always uses factor 1.3 and width 1.15, whatever the profile.
    const double factor = notesPage ? 1.3 : portrait ? profile.portraitBottomFactor
                                                    : profile.landscapeBottomFactor;
    p.bottom = p.top - factor * r;
    // The left edge is a tenth of the chart width left of the frame; the float casts round the
    // edges to single precision.
    p.left = double(float(-chart::Width / 10));
    const double width = notesPage ? 1.15 : profile.rightEdgeFactor;
    p.right = double(float(p.left + chart::Width * width));
    p.headlineY = profile.headlineAtTopEdge ? p.top : double(float(double(grafikmax) + r / 7));
    return p;
}

void RenderReport(ReportTarget& target, const ReportProfile& profile, const ShownResultData* stored)
{
    // A Renderer is built for each report, so its facts are those of this call.
    Renderer(target, profile, stored).run();
}
