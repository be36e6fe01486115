#pragma once
// A paper as the print system names and measures it, checked where it
// enters: a size outside the range a report can be drawn on makes the paper
// unknown, and margins that leave nothing to print on count as none.
#include <QMarginsF>
#include <QSizeF>
#include <QString>

namespace printsystem {

// A side of a paper, in millimetres: from one inch (nothing smaller holds a
// legible report) to 200 inches (the largest page a PDF reader shows).
constexpr double SmallestPaperMm = 25.4;
constexpr double LargestPaperMm = 5080.0;

struct Paper {
    QString media;      // its name for the paper, as a job asks for it
    QSizeF size;        // width x length in millimetres
    QMarginsF margins;  // what it cannot print on, in millimetres
    bool known() const { return size.width() > 0 && size.height() > 0; }
};

// The paper as a report may be drawn on it: a size outside the range is
// replaced by the one its name stands for, if any; without a size in the
// range the paper is unknown (no name either). Margins that are negative or
// leave no room are taken as none; a name that is not a keyword is dropped.
Paper Checked(Paper paper);
// The size of a paper the print system names (PWG, legacy or PPD names),
// unchecked; invalid when the name is not known.
QSizeF SizeOfMedia(const QString& name);

}  // namespace printsystem
