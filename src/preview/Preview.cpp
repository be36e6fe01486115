/*
 * Draws the report page into a fresh image and hands it to the shared picture. PreviewReport takes
 * the picture's size and resolution, draws through DrawPreviewPage, and stores the result, whose
 * changed callback lets the window repaint.
 */
#include "Preview.h"

#include "core/State.h"
#include "report/Report.h"
#include "report/ReportProfile.h"
#include "report/ReportSurface.h"

#include <QPainter>
#include <cmath>

void PreviewPicture::setImage(const QImage& image)
{
    image_ = image;
    // changed may be unset when no window is attached; the image is stored anyway.
    if (changed)
        changed();
}

PreviewPicture& PreviewSurface()
{
    // Created on first use and shared by every caller for the rest of the program.
    static PreviewPicture picture;
    return picture;
}

QImage DrawPreviewPage(QSize size, int dpi)
{
    if (G.display.reportBusy == 1)
        return QImage();
    // A zero or negative size is raised to at least 1 by 1, so the painter always has a valid
    // image.
    QImage page(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // Dots per inch to dots per meter: 96 / 0.0254 is about 3779.5, stored as 3780.
    const int dpm = int(std::lround(dpi / 0.0254));
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    // Every call redraws the whole page; nothing of the last one stays.
    page.fill(Qt::white);
    QPainter painter(&page);
    PainterTarget target(painter, QRectF(page.rect()));
    DrawReportTo(target, ReportProfile::Preview());
    painter.end();
    return page;
}

void PreviewReport()
{
    if (G.display.reportBusy == 1 || G.display.previewOpen != 1)
        return;
    PreviewPicture& picture = PreviewSurface();
    const QImage page = DrawPreviewPage(picture.size(), picture.dpi());
    // A refused call leaves the last page visible.
    if (!page.isNull())
        picture.setImage(page);
}
