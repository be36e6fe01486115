/*
 * Turns stored measurement rows into coloured polylines and result sticks for the chart. ReadRow
 * folds each row into a Held record of frequency and per-trace levels, and ColumnFor picks each
 * trace's column for the paint mode. ComputeStoredTraces walks consecutive rows and emits one line
 * per shown trace between the previous and the current record. Zero span spaces rows by their
 * index across the chart width, and other files stop at stopfreq. Mode 2 draws only memory and
 * ambient lines, plus the sticks that sticksOf derives. Levels are level units from StoredLevel,
 * that is dB times 2.5.
 */
#include "StoredTraces.h"

#include "ChartGeometry.h"
#include "files/MeasurementFile.h"

#include <cmath>
#include <limits>

using namespace MeasurementFormat;

namespace {

// The order indexes the Held levels, the column table and the colour table alike, and TraceCount
// sizes all three.
enum Trace { TSample, TAverage, TMaxhold, TQPeak, TMemory, TAmbientH, TAmbientV, TraceCount };

struct Held {
    float f = 0;
    int16_t v[TraceCount] = {};
};

Column ColumnFor(Trace t, uint8_t paintMode)
{
    // Any paint mode other than 1 or 2 uses the first column set, so an unknown value reads the
    // plain columns rather than indexing past the table.
    const int pm = paintMode == 1 ? 1 : paintMode == 2 ? 2 : 0;
    static const Column table[TraceCount][3] = {
        {Sample, Sample, Sample},       {Average, HAverage, VAverage}, {Maxhold, HMaxhold, VMaxhold},
        {QPeak, HQPeak, VQPeak},        {Memory, HMemory, VMemory},    {AmbientH, AmbientH, AmbientH},
        {AmbientV, AmbientV, AmbientV}};
    return table[t][pm];
}

const ColorTable::Index colorOf[TraceCount] = {ColorTable::Sample, ColorTable::Average,
                                               ColorTable::Maxhold, ColorTable::Qpeak,
                                               ColorTable::Memory, ColorTable::AmbientH,
                                               ColorTable::AmbientV};

// An empty field keeps the level held before.
void ReadRow(const MeasurementRow& row, uint8_t paintMode, Held& h)
{
    // A row without a frequency keeps the previous frequency, just as an empty level field keeps
    // the previous level.
    if (row.at(Frequency))
        h.f = *row.at(Frequency);
    for (int t = 0; t < TraceCount; ++t) {
        const auto v = row.at(ColumnFor(Trace(t), paintMode));
        int16_t level;
        // A level that does not fit 16 bits after scaling is skipped, so the held value stays.
        if (v && StoredLevel(*v, &level))
            h.v[t] = level;
    }
}

bool Shown(Trace t, const ViewFlags& v)
{
    switch (t) {
    case TSample: return v.viewsample == 1;
    case TAverage: return v.viewaverage == 1;
    case TMaxhold: return v.viewmaxhold == 1;
    case TQPeak: return v.viewqpeak == 1;
    case TMemory: return v.viewb == 1 || v.viewab == 1;
    default: return false;
    }
}

}  // namespace

bool StoredLevel(float dB, int16_t* out)
{
    // Example: 12.3 dB gives 30.75, which rounds to 31; 0.2 dB gives 0.5, which rounds to 0 under
    // the default rounding mode.
    const double r = std::nearbyint(double(dB) * 2.5);
    // The negated range test also rejects NaN, because every comparison with NaN is false.
    if (!(r >= std::numeric_limits<int16_t>::min() && r <= std::numeric_limits<int16_t>::max()))
        return false;
    *out = int16_t(r);
    return true;
}

QString StoredLegendMemory(uint8_t mode)
{
    return mode == 0 ? QStringLiteral("Mem B") : QStringLiteral("Sweep");
}

StoredParams StoredParamsFromState()
{
    StoredParams p;
    p.mode = G.modeState.mode;
    p.span = G.analyzer.span;
    p.paintMode = G.displayOptions.paintMode;
    p.view = G.view;
    p.ambient = G.ambient;
    p.stopfreq = G.scale.stopfreq;
    p.grafikmin = G.scale.grafikmin;
    return p;
}

StoredDrawing ComputeStoredTraces(const std::vector<MeasurementRow>& rows, const StoredParams& p)
{
    StoredDrawing out;
    // Fewer than two rows draw nothing, except in mode 2, where a single row can still get its
    // sticks from the final call.
    if (rows.empty() || (rows.size() < 2 && p.mode != 2))
        return out;
    static const Trace lineOrder[] = {TSample, TAverage, TMaxhold, TQPeak, TMemory};

    // Zero span applies only outside modes 1 and 2, and a negative span counts as zero.
    if (p.mode != 1 && p.mode != 2 && p.span <= 0) {
        // Zero span: rows spaced evenly by their position; plain columns only.
        out.byChartX = true;
        const size_t n = rows.size();
        Held prev, cur;
        // Paint mode 0 is forced here, so zero span reads only the plain columns.
        ReadRow(rows[0], 0, cur);
        // With n rows, segment i spans positions i-2 to i-1 out of n, so the last row ends one
        // step short of the full width; for n = 4 the segments start at 0, W/4 and W/2 and end at
        // 3W/4.
        for (size_t i = 2; i <= n; ++i) {
            prev = cur;
            ReadRow(rows[i - 1], 0, cur);
            const float x1 = float(double(i - 2) * chart::Width / double(n));
            const float x2 = float(double(i - 1) * chart::Width / double(n));
            for (Trace t : lineOrder)
                if (Shown(t, p.view))
                    out.lines.push_back({colorOf[t], x1, prev.v[t], x2, cur.v[t]});
        }
        return out;
    }

    // The sticks of a Sweep + Step row: above the higher of its counted
    // ambients plus the margin, only at a critical frequency.
    const auto sticksOf = [&](const Held& row) {
        // Only rows with a positive sample level can carry sticks.
        if (row.v[TSample] <= 0)
            return;
        // With no counted ambient the threshold stays at -10000, and only the margin is added to
        // it.
        int32_t threshold = -10000;
        if (p.ambient.viewambih == 1 && p.ambient.calcambi == 1)
            threshold = row.v[TAmbientH];
        if (p.ambient.viewambiv == 1 && p.ambient.calcambi == 1 && row.v[TAmbientV] > threshold)
            threshold = row.v[TAmbientV];
        if (p.ambient.calcambi == 1) {
            // ambidist is scaled like StoredLevel; for example, a 6 dB margin over an ambient of
            // 100 units gives a threshold of 115.
            const double margin = std::nearbyint(double(p.ambient.ambidist) * 2.5);
            const double sum = double(threshold) + margin;
            // A margin or sum beyond 16 bits is not added.
            if (std::fabs(margin) <= 32767 && sum >= -32768 && sum <= 32767)
                threshold = int32_t(sum);
        }
        static const Trace stickOrder[] = {TMaxhold, TQPeak, TAverage};
        for (Trace t : stickOrder) {
            if (!Shown(t, p.view) || row.v[t] <= threshold)
                continue;
            // A stick is added only when its top lies above its foot grafikmin.
            if (p.grafikmin < row.v[t])
                out.sticks.push_back({colorOf[t], row.f, p.grafikmin, row.v[t]});
        }
    };

    Held prev;
    ReadRow(rows[0], p.paintMode, prev);
    for (size_t i = 1; i < rows.size(); ++i) {
        // A row past stopfreq ends the walk, but a row without a frequency does not.
        const auto f = rows[i].at(Frequency);
        if (f && *f > p.stopfreq)
            break;
        // cur starts as a copy of prev, so empty fields carry the previous level forward.
        Held cur = prev;
        ReadRow(rows[i], p.paintMode, cur);
        if (p.mode != 2) {
            for (Trace t : lineOrder)
                if (Shown(t, p.view))
                    out.lines.push_back({colorOf[t], prev.f, prev.v[t], cur.f, cur.v[t]});
        } else {
            if (Shown(TMemory, p.view))
                out.lines.push_back({colorOf[TMemory], prev.f, prev.v[TMemory], cur.f, cur.v[TMemory]});
            if (p.ambient.viewambih == 1 && p.ambient.viewambi == 1)
                out.lines.push_back({colorOf[TAmbientH], prev.f, prev.v[TAmbientH], cur.f, cur.v[TAmbientH]});
            if (p.ambient.viewambiv == 1 && p.ambient.viewambi == 1)
                out.lines.push_back({colorOf[TAmbientV], prev.f, prev.v[TAmbientV], cur.f, cur.v[TAmbientV]});
            // Sticks are emitted for the starting row of each segment, which is why the last row
            // needs the call after the loop.
            sticksOf(prev);
        }
        prev = cur;
    }
    // Each row's sticks are drawn with the segments leaving it, so the last row
    // read has none of its own: a critical frequency at the top of the range
    // would vanish from the chart, the report and the preview.
    if (p.mode == 2 && !(prev.f > p.stopfreq))
        sticksOf(prev);
    return out;
}
