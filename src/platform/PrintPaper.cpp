/*
 * Keeps a paper only as far as it is sensible: a size outside the allowed range becomes invalid,
 * margins that are negative or fill the sheet become zero, and a media name that is not a short
 * printable keyword is dropped. SizeOfMedia looks up a name's size in three naming tables of the
 * print library.
 */
#include "PrintPaper.h"

#include <algorithm>
#include <cups/cups.h>

namespace printsystem {

Paper Checked(Paper paper)
{
    const auto inRange = [](double mm) { return mm >= SmallestPaperMm && mm <= LargestPaperMm; };
    if (!inRange(paper.size.width()) || !inRange(paper.size.height()))
        paper.size = QSizeF();
    const QMarginsF& m = paper.margins;
    // For example, left 10 and right 10 on a width of 20 reach the width, so the margins are
    // cleared.
    if (std::min({m.left(), m.top(), m.right(), m.bottom()}) < 0 ||
        (paper.size.isValid() &&
         (m.left() + m.right() >= paper.size.width() || m.top() + m.bottom() >= paper.size.height())))
        paper.margins = QMarginsF();
    // A name goes into the job as it is: a keyword of printable characters.
    const QString& name = paper.media;
    if (name.size() > 255 ||
        std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() <= 0x20 || c.unicode() >= 0x7f; }))
        paper.media.clear();
    return paper;
}

QSizeF SizeOfMedia(const QString& name)
{
    const QByteArray key = name.toUtf8();
    if (key.isEmpty())
        return QSizeF();
    pwg_media_t* pwg = pwgMediaForPWG(key.constData());
    if (!pwg)
        pwg = pwgMediaForLegacy(key.constData());
    if (!pwg)
        pwg = pwgMediaForPPD(key.constData());
    // The table gives hundredths of a millimetre: 21000 becomes 210 mm.
    return pwg ? QSizeF(pwg->width / 100.0, pwg->length / 100.0) : QSizeF();
}

}  // namespace printsystem
