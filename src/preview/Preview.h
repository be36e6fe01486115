#pragma once
// The print preview of the report: the report page drawn with the preview's
// sizes and texts into the picture of the "Print Preview" window.
#include <QImage>
#include <QSize>
#include <functional>

// The picture the preview draws on. It lives apart from the window, so the
// page can be drawn (and tested) without one; the window gives it its inner
// size and shows each new page.
class PreviewPicture {
public:
    QSize size() const { return size_; }
    void setSize(QSize size) { size_ = size; }
    // Resolution the preview's fonts are measured at.
    int dpi() const { return dpi_; }
    void setDpi(int dpi) { dpi_ = dpi > 0 ? dpi : 96; }
    const QImage& image() const { return image_; }
    void setImage(const QImage& image);
    // Called with every new page (the window repaints).
    std::function<void()> changed;

private:
    QSize size_{533, 380};
    int dpi_ = 96;
    QImage image_;
};
PreviewPicture& PreviewSurface();

// Redraws the open preview from the shared state; returns at once while a
// report is being drawn or when no preview is open.
void PreviewReport();

// The preview page on a fresh white image of the size: the same guard, zoom
// window and hourglass as the printed report, with the preview's profile.
// Returns a null image when the guard refused.
QImage DrawPreviewPage(QSize size, int dpi);
