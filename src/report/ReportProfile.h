#pragma once
// The printed report and its preview are one drawing with a few differences
// in sizes, texts and placement; a profile holds those differences.
#include "display/LimitLines.h"

#include <QString>

struct ReportProfile {
    QString fontName = QStringLiteral("arial");
    double headlineSize = 16;
    // Headline y: the page's top edge, or grafikmax + R / 7.
    bool headlineAtTopEdge = false;
    double textSize = 10;  // legend, information line, chart labels
    // Page: right edge = left + 1,000,000 x this; bottom = top - factor x R.
    double rightEdgeFactor = 1.21;
    double portraitBottomFactor = 2.1;
    double landscapeBottomFactor = 1.3;
    bool setsOrientation = true;

    QString rbwText = QStringLiteral("      RBW: ");
    bool testNameOnlyStepped = false;  // and the information line ends after it
    bool printsAutostoreName = true;

    int frameWidth = 4;
    bool gridInGridColor = false;  // printGridColor when printing in colour
    int freqLabelDrop = 1;         // frequency labels stand at grafikmin - drop
    int limitWidth = 6;
    bool limitWidthOnceForBoth = false;
    int limitWidthAfterLabel = 6;
    LimitSubSteps limitSubSteps{16, true};
    int liveTraceWidth = 3;
    int storedTraceWidth = 3;

    QString cursorALabel = QStringLiteral("C1");
    QString cursorBLabel = QStringLiteral("C2");
    double cursorALineEnd = 1030000;
    double readoutSize = 8;
    QString readoutA = QStringLiteral("C1: Freq.: ");
    QString readoutB = QStringLiteral("C2: Freq.: ");
    QString readoutAB = QStringLiteral("C1-C2: Freq.: ");

    // Landscape reports print their notes on a page of their own after a prompt.
    bool notesPage = true;
    bool notesBlack = false;
    double notesTitleSize = 14;
    double notesTextSize = 12;

    static ReportProfile Printer() { return ReportProfile(); }
    static ReportProfile Preview()
    {
        ReportProfile p;
        p.fontName = QStringLiteral("Courier New");
        p.headlineSize = 8;
        p.headlineAtTopEdge = true;
        p.textSize = 3;
        p.rightEdgeFactor = 1.15;
        p.portraitBottomFactor = 2.3;
        p.setsOrientation = false;
        p.rbwText = QStringLiteral("RBW: ");
        p.testNameOnlyStepped = true;
        p.printsAutostoreName = false;
        p.frameWidth = 2;
        p.gridInGridColor = true;
        p.freqLabelDrop = 0;
        p.limitWidth = 2;
        p.limitWidthOnceForBoth = true;
        p.limitWidthAfterLabel = 2;
        p.limitSubSteps = {50, false};
        p.liveTraceWidth = 1;
        p.storedTraceWidth = 1;
        p.cursorALabel = QStringLiteral("CA");
        p.cursorBLabel = QStringLiteral("CB");
        p.cursorALineEnd = 1020000;
        p.readoutSize = 3;
        p.readoutA = QStringLiteral("Cursor 1: Freq.: ");
        p.readoutB = QStringLiteral("Cursor 2: Freq.: ");
        p.readoutAB = QStringLiteral("Cursor 1-2: Freq.: ");
        p.notesPage = false;
        p.notesBlack = true;
        p.notesTitleSize = 8;
        p.notesTextSize = 3;
        return p;
    }
};
