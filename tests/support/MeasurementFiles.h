#pragma once
// Measurement files made by hand for a test: rows of levels at their
// frequencies, and the limit lines stored with them.
#include "files/MeasurementFile.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

// A row at f MHz with the levels given, every other column not measured.
inline MeasurementRow RowAt(float f, std::initializer_list<std::pair<MeasurementFormat::Column, float>> levels)
{
    MeasurementRow r;
    r.value[MeasurementFormat::Frequency] = f;
    for (const auto& [c, v] : levels)
        r.value[c] = v;
    return r;
}

// A new file at path (an earlier one there goes first) holding rows and the
// two limit lines; its path.
inline QString WriteMeasurementFile(const QString& path, const std::vector<MeasurementRow>& rows,
                                    const std::vector<CurvePoint>& line1 = {},
                                    const std::vector<CurvePoint>& line2 = {})
{
    QFile::remove(path);
    EXPECT_TRUE(CreateMeasurementFileAt(path)) << path.toStdString();
    MeasurementFileWriter w;
    EXPECT_TRUE(w.open(path)) << path.toStdString();
    w.begin();
    for (const auto& r : rows)
        EXPECT_TRUE(w.appendRow(r));
    w.writeLimitlines(line1, line2);
    w.commit();
    return path;
}
