#pragma once
// A picture box: shows a Surface's retained image. Painting never redraws the
// chart; a new size discards the image and tells the owner (resized), which
// redraws. Mouse positions are reported in the surface's user scale. A chart
// that takes the cursor keys is a stop of the keyboard and tells which of
// them was pressed.
#include "display/Surface.h"

#include <QWidget>

class Picture : public QWidget {
    Q_OBJECT
public:
    explicit Picture(QWidget* parent = nullptr);

    Surface& surface() { return surface_; }
    const Surface& surface() const { return surface_; }
    // Takes the focus (Tab or a click) and the keys of CursorKeyFor.
    void setTakesCursorKeys(bool on);
    // What the picture shows, as its accessibility interface gives its value.
    void setAccessibleValue(const QString& text) { accessibleValue_ = text; }
    QString accessibleValue() const { return accessibleValue_; }

signals:
    void resized();
    void mouseMoved(Qt::MouseButtons buttons, QPointF user);
    void mousePressed(Qt::MouseButton button, QPointF user);
    void doubleClicked();
    void cursorKeyPressed(int key, Qt::KeyboardModifiers modifiers);
    void focusChanged(bool in);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    // Taken here, so a release on the picture never reaches the window under it.
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    Surface surface_;
    bool takesCursorKeys_ = false;
    QString accessibleValue_;
};
