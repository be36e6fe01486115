#include "PrintPaper.h"

#include <algorithm>
#include <cups/cups.h>

namespace printsystem {

Paper Checked(Paper paper)
{
    const auto fits = [](const QSizeF& size) {
        const auto inRange = [](double mm) { return mm >= SmallestPaperMm && mm <= LargestPaperMm; };
        return inRange(size.width()) && inRange(size.height());
    };
    // A name goes into the job as it is: a keyword of printable characters.
    const QString& name = paper.media;
    if (name.size() > 255 ||
        std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() <= 0x20 || c.unicode() >= 0x7f; }))
        paper.media.clear();
    // A size said that cannot be is no size: the name may tell it.
    if (!fits(paper.size))
        paper.size = SizeOfMedia(paper.media);
    if (!fits(paper.size)) {
        // Unknown: the report is drawn on a paper of its own and asks for that.
        paper.size = QSizeF();
        paper.media.clear();
    }
    const QMarginsF& m = paper.margins;
    if (std::min({m.left(), m.top(), m.right(), m.bottom()}) < 0 ||
        (paper.size.isValid() &&
         (m.left() + m.right() >= paper.size.width() || m.top() + m.bottom() >= paper.size.height())))
        paper.margins = QMarginsF();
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
    return pwg ? QSizeF(pwg->width / 100.0, pwg->length / 100.0) : QSizeF();
}

}  // namespace printsystem
