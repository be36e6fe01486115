#pragma once
// Set-up that the suites share: a program folder with the definitions
// database open, and the page count of a PDF file the printer wrote.
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/Startup.h"
#include "core/State.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <gtest/gtest.h>

// Copies the template into the program folder as "default.mdb" and opens it
// as the definitions database, the way the program opens it; true when open.
inline bool OpenTestDefinitions(const TestHome& home)
{
    const QString path = home.file(QStringLiteral("default.mdb"));
    QFile::copy(home.file(QStringLiteral("RK720.mdb")), path);
    G.paths.mainDbPath = path;
    OpenDefinitionsDatabase();
    return MainDbOpen();
}

// The chart a printed report and its preview are tested on, in the C locale:
// the definitions database open without known bands, 0 .. 1000 MHz, a level
// window of -200 .. 0, 120 kHz, reference -20 dBmW at 10 dB/div, no trace
// view and no date, and a flat sample trace at -100 (-40 dBm).
inline void SetUpReportChart(const TestHome& home)
{
    QLocale::setDefault(QLocale::c());
    InitSharedState();
    OpenTestDefinitions(home);
    QSqlQuery(MainDb()).exec(QStringLiteral("delete from knownsignals"));
    auto& s = G.scale;
    s.startfreq = 0;
    s.stopfreq = 1000;
    s.grafikmin = -200;
    s.grafikmax = 0;
    G.analyzer.span = 1000;
    G.analyzer.bandwith = 120;
    G.analyzer.reflevel = -20;
    G.analyzer.dbPerDiv = 10;
    G.analyzer.unitName = QStringLiteral("dBmW");
    G.view = ViewFlags{};
    G.print.printDate = 0;
    G.traces.pointCount = 2001;
    for (int i = 1; i <= 2001; ++i)
        G.traces.sampleTrace[size_t(i)] = -100;
}

// A fresh shared state with the fixed defaults and the definitions database
// open, closed again at the end.
class DefinitionsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSharedState();
        ApplyFixedSettingsDefaults();
        ASSERT_TRUE(OpenTestDefinitions(home));
    }
    void TearDown() override { CloseMainDb(); }

    TestHome home;
};

// Pages of a PDF file written by the printer (-1 when it cannot be read).
inline int PdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    int n = 0;
    for (int i = pdf.indexOf("/Type /Page"); i >= 0; i = pdf.indexOf("/Type /Page", i + 1))
        if (pdf.mid(i, 12) != "/Type /Pages")
            ++n;
    return n;
}

// True when the PDF was written to its end: it closes with "%%EOF" after a
// trailer, and the offset after "startxref" points at its cross-reference
// table (a file cut short anywhere fails one of these).
inline bool PdfIsComplete(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pdf = f.readAll();
    if (!pdf.startsWith("%PDF-") || !pdf.trimmed().endsWith("%%EOF"))
        return false;
    const int start = int(pdf.lastIndexOf("startxref"));
    const int trailer = int(pdf.lastIndexOf("trailer"));
    if (start < 0 || trailer < 0 || trailer > start)
        return false;
    const int eof = int(pdf.lastIndexOf("%%EOF"));
    bool ok = false;
    const qint64 xref = pdf.mid(start + 9, eof - start - 9).trimmed().toLongLong(&ok);
    return ok && xref > 0 && xref < pdf.size() && pdf.mid(int(xref), 4) == "xref";
}
