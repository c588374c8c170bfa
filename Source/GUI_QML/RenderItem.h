#pragma once

#include <QQuickItem>
#include <QRect>

#include "Engine3D/RenderTarget.h"
#include "GUI_QML/ApplicationWrapperListener.h"

namespace qml {

// The engine's target for the Qt Quick window: the window's own framebuffer, of which only
// depth is cleared, so the engine's picture lies under the QML interface.
class RenderWindow_QML : public engine3D::RenderWindow { // NOLINT(readability-identifier-naming): its established name
public:
    RenderWindow_QML();
    engine3D::FramebufferHandle framebuffer() override { return engine3D::FramebufferHandle(); }
    engine3D::FramebufferHandle readFramebuffer() override { return engine3D::FramebufferHandle(); }
};

// Size and bottom-up offset in device pixels of a render target covering an item.
struct DeviceGeometry {
    bool hasSize = false;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};
DeviceGeometry deviceGeometry(const QRectF& item, double windowHeight, double ratio);
// Applies it to the core's main render target.
void applyDeviceGeometry(const QRectF& item, double ratio);
// Device pixels per item pixel where the item is shown: its window's own, which changes as the
// window moves between screens; the primary screen's while it has no window.
double devicePixelRatioOf(const QQuickItem* item);

// Draws the engine's frame in the window's before-rendering phase ("Scene3D" in QML).
class RenderItem : public QQuickItem, public ApplicationWrapperListener {
    Q_OBJECT
public:
    explicit RenderItem(QQuickItem* parent = nullptr);
    ~RenderItem() override;
    static RenderItem* instance();
    void requestUpdate() { QQuickItem::update(); }
    void onRedrawRequested() override { QQuickItem::update(); }

public slots:
    void paint();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // Sizes the engine's target to the item at the window's present ratio.
    void applyGeometry();

    double m_appliedRatio = 0.0;
};

} // namespace qml
