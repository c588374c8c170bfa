#include "GUI_QML/RenderItem.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>

#include "Core/Application/Application.h"
#include "Core/Presentation/SkinManager.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/InputItem.h"
#include "GUI_QML/MainWindow.h"
#include "GUI_QML/ObjectPreviewItem.h"
#include "Platform/Logger.h"

namespace qml {

namespace {
RenderItem* g_renderItem = nullptr;

QColor planBackground()
{
    core::SkinManager* skins = core::SkinManager::instance();
    if (!skins)
        return QColor(Qt::white);
    const math::Vector4<float> c = skins->view2DBackgroundColor.getStoredValue();
    return QColor::fromRgbF(c.x, c.y, c.z, 1.0);
}
} // namespace

RenderWindow_QML::RenderWindow_QML() { setClearMask(engine3D::kClearDepthBuffer); }

double devicePixelRatioOf(const QQuickItem* item)
{
    if (const QQuickWindow* window = item ? item->window() : nullptr)
        return window->effectiveDevicePixelRatio();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

DeviceGeometry deviceGeometry(const QRectF& item, double windowHeight, double ratio)
{
    DeviceGeometry g;
    if (item.width() > 0 && item.height() > 0) {
        g.hasSize = true;
        g.width = static_cast<int>(item.width() * ratio);
        g.height = static_cast<int>(item.height() * ratio);
    }
    const double r = ratio;
    g.x = static_cast<int>(item.x() * r);
    g.y = static_cast<int>(windowHeight * r - item.height() * r - static_cast<int>(item.y() * r));
    return g;
}

void applyDeviceGeometry(const QRectF& item, double ratio)
{
    core::Application* application = ApplicationWrapper::coreApplication();
    engine3D::RenderTarget* target = application ? application->getMainRenderTarget() : nullptr;
    DMVDeclarativeView* view = DMVDeclarativeView::instance();
    if (!target || !view)
        return;
    const DeviceGeometry g = deviceGeometry(item, view->geometry().height(), ratio);
    if (g.hasSize)
        target->setSize(g.width, g.height);
    target->setOrigin(g.x, g.y);
}

RenderItem::RenderItem(QQuickItem* parent) : QQuickItem(parent)
{
    LOG_DEBUG("Init render item");
    g_renderItem = this;
    setFlag(QQuickItem::ItemHasContents);
    if (DMVDeclarativeView* view = DMVDeclarativeView::instance())
        view->rootContext()->setContextProperty(QStringLiteral("fpsAsString"), QStringLiteral("0"));
    if (ApplicationWrapper* wrapper = ApplicationWrapper::getInstance())
        wrapper->addListener(this);
}

RenderItem::~RenderItem()
{
    if (ApplicationWrapper* wrapper = ApplicationWrapper::getInstance())
        wrapper->removeListener(this);
    if (g_renderItem == this)
        g_renderItem = nullptr;
}

RenderItem* RenderItem::instance() { return g_renderItem; }

void RenderItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change != QQuickItem::ItemSceneChange || !value.window)
        return;
    QQuickWindow* window = value.window;
    disconnect(window, &QQuickWindow::beforeRendering, this, &RenderItem::paint);
    connect(window, &QQuickWindow::beforeRendering, this, &RenderItem::paint, Qt::DirectConnection);
    // A window moved to a screen of another ratio keeps its size in item pixels: the target's
    // device size changes under it.
    disconnect(window, &QWindow::screenChanged, this, nullptr);
    connect(window, &QWindow::screenChanged, this, [this] {
        applyGeometry();
        QQuickItem::update();
    });
    window->setClearBeforeRendering(false);
}

void RenderItem::applyGeometry()
{
    m_appliedRatio = devicePixelRatioOf(this);
    applyDeviceGeometry(QRectF(position(), size()), m_appliedRatio);
}

void RenderItem::paint()
{
    // Every drawn frame follows an update, with a picking item or without: a scene never
    // updated keeps what it was made with (the sky over the plan, handles of no selection).
    InputItem::tickEngine();
    // A ratio may change with no screen change told (a screen's own scale changed).
    if (devicePixelRatioOf(this) != m_appliedRatio)
        applyGeometry();
    core::Application* application = ApplicationWrapper::coreApplication();
    engine3D::RenderTarget* target = application ? application->getMainRenderTarget() : nullptr;
    const bool draws = isVisible() && application && application->isInitialized() && target && target->isReady();
    QQuickWindow* w = window();
    if (w) {
        // The engine's picture covers the window, so nobody clears its colour; a frame the
        // engine cannot draw (no camera or scene yet) would show what the last one left, so
        // Qt clears that one with the plan's background.
        w->setClearBeforeRendering(!draws);
        if (!draws)
            w->setColor(planBackground());
    }
    if (draws) {
        application->render();
        // A preview may go while another draws: walk a copy.
        const std::vector<ObjectPreviewItem*> previews = ObjectPreviewItem::instances();
        for (ObjectPreviewItem* preview : previews)
            preview->paintPreview();
    }
    if (w)
        w->resetOpenGLState();
}

void RenderItem::geometryChanged(const QRectF& newGeometry, const QRectF& /*oldGeometry*/)
{
    QQuickItem::update();
    m_appliedRatio = devicePixelRatioOf(this);
    applyDeviceGeometry(newGeometry, m_appliedRatio);
}

} // namespace qml
