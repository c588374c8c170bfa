/*
 * Shows a catalogue model inside a QML item and lets the user orbit it with the mouse. A thumbnail
 * click loads the model into the item's own scene, dragging changes yaw and pitch, and
 * paintPreview turns the item's rectangle into render target pixels and draws. The scene binds to
 * the main render target on the first render that finds one. The camera is placed from the model's
 * box and the two angles after a load, during a left drag and before a frame is drawn. Live items
 * are kept in a list that instances() exposes.
 */
#include "GUI_QML/ObjectPreviewItem.h"

#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/RenderItem.h"

#include <QMouseEvent>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

#include "Core/Application/Application.h"
#include "Core/Entities/ObjectEntity.h"
#include "Engine3D/Light.h"
#include "Engine3D/Material.h"
#include "Engine3D/Mesh.h"
#include "Engine3D/MeshEntity.h"
#include "Engine3D/MeshManager.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"
#include "Engine3D/SubMesh.h"
#include "GUI_QML/CatalogueProperties.h"
#include "GUI_QML/QtText.h"
#include "Math/MathConstants.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"

namespace qml {

namespace {

// Holds no ownership: an item enters itself in its constructor and takes itself out in its
// destructor.
std::vector<ObjectPreviewItem*> g_instances;

constexpr float kTwoPi = 6.2831855f;
// A drag of 90 pixels turns the view by 1 radian, about 57 degrees.
constexpr float kRadiansPerPixel = 2.0f / 180.0f;
constexpr float kPreviewClear[4] = {0.9607843f, 0.9607843f, 0.9607843f, 1.0f};

std::string resource(const std::string& relative)
{
    // Without a resources manager the relative path is used as it stands.
    const platform::ResourcesManager* resources = platform::ResourcesManager::instance();
    return resources ? resources->getResourcePath(relative) : relative;
}

// Item positions to whole pixels, halves upwards.
int toPixel(qreal v) { return static_cast<int>(std::floor(v + 0.5)); }

} // namespace

ObjectPreviewScene::ObjectPreviewScene()
    : m_scene(std::make_unique<engine3D::Scene>()), m_camera(std::make_unique<engine3D::Camera>()),
      m_light(std::make_unique<engine3D::Light>())
{
    engine3D::SceneNode* root = m_scene->getRootNode();
    m_cameraNode = new engine3D::SceneNode();
    // The nodes belong to the scene graph once they have a parent, while the camera and the light
    // stay owned by this object and are only attached.
    m_cameraNode->setParent(root);
    m_cameraNode->attachObject(m_camera.get());
    m_camera->renderMask = kModelMask;
    m_lightNode = new engine3D::SceneNode();
    // Hanging the light under the camera node makes it move with the camera, so the side facing
    // the viewer stays lit.
    m_lightNode->setParent(m_cameraNode);
    m_light->setName("ObjectPreviewScene");
    m_light->setType(engine3D::LIGHT_TYPE_POINT);
    m_light->setSwitch(true);
    m_lightNode->attachObject(m_light.get());
    m_modelNode = new engine3D::SceneNode();
    m_modelNode->setParent(root);
    updateCamera();
}

ObjectPreviewScene::~ObjectPreviewScene()
{
    // Members are destroyed in reverse order of declaration, so the camera and the light go before
    // the scene. Detaching them here keeps the nodes from holding pointers to freed objects.
    releaseModel();
    m_lightNode->detachObject(m_light.get());
    m_cameraNode->detachObject(m_camera.get());
    // The nodes go with the scene's root.
    m_viewport.reset();
}

std::string ObjectPreviewScene::previewVariant(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    // A path without a dot only gets the ending: chair becomes chair_preview.mod.
    return (dot == std::string::npos ? path : path.substr(0, dot)) + "_preview.mod";
}

// Yaw 0 and pitch 0 give (1, 0, 0), a quarter turn of yaw gives (0, 0, -1), and a positive pitch
// raises the camera towards y.
math::Vector3<float> ObjectPreviewScene::orbitDirection(float yaw, float pitch)
{
    // The x axis turned by the pitch about z, then by the yaw about y.
    return {std::cos(pitch) * std::cos(yaw), std::sin(pitch), -std::cos(pitch) * std::sin(yaw)};
}

float ObjectPreviewScene::fitDistance(const math::AABB3<float>& box, float fieldOfView, float aspectRatio)
{
    const float dx = box.maximum.x - box.minimum.x;
    const float dy = box.maximum.y - box.minimum.y;
    const float dz = box.maximum.z - box.minimum.z;
    const float g = std::sqrt(dz * dz + dx * dx);
    const float across = (g / 2.0f) / std::tan(fieldOfView * aspectRatio / 2.0f) + g / 2.0f;
    const float up = (dy / 2.0f) / std::tan(fieldOfView / 2.0f) + dy / 2.0f;
    return 0.85f * std::max(across, up);
}

void ObjectPreviewScene::releaseModel()
{
    // An entity leaves the node before it is destroyed, so the node never points to a dead one.
    // The mesh that created the entity also destroys it.
    for (engine3D::MeshEntity* entity : m_entities) {
        m_modelNode->detachObject(entity);
        entity->getMesh()->destroyEntity(entity);
    }
    m_entities.clear();
}

void ObjectPreviewScene::loadModel(const std::string& path)
{
    releaseModel();
    m_modelPath = path;
    if (!path.empty()) {
        const std::string variant = previewVariant(path);
        // The preview variant is preferred when its file exists; otherwise the model itself is
        // loaded.
        const std::string chosen = platform::FileHelper::exists(resource("/" + variant)) ? variant : path;
        std::vector<engine3D::Mesh*> meshes;
        engine3D::MeshManager* manager = engine3D::MeshManager::instance();
        // A failed load is only logged. The path stays recorded, and the steps below cope with an
        // empty mesh list.
        if (!manager || !manager->loadModel("default", resource("/" + chosen), meshes))
            LOG_ERROR("No preview of %s: the model cannot be loaded", chosen.c_str());
        for (engine3D::Mesh* mesh : meshes) {
            engine3D::MeshEntity* entity = mesh->createEntity();
            if (!entity)
                continue;
            // The same mask as the camera's renderMask set in the constructor; the two have to
            // stay in step.
            entity->setVisibilityMask(kModelMask);
            entity->addPointLight(m_light.get());
            for (engine3D::SubMesh* sub : mesh->getSubMeshes())
                if (engine3D::Material* material = sub->getMaterial())
                    material->setAmbientRatio(0.65f);
            m_modelNode->attachObject(entity);
            m_entities.push_back(entity);
        }
        m_modelNode->setPosition({0.0f, 0.0f, 0.0f});
        // Model files are z-up with their front along x; the preview turns them into the
        // scene's axes as the plan's objects are.
        m_modelNode->setOrientation(core::ObjectEntity::modelToSceneAxes());
    }
    // Each load starts again from the initial angles, also when the path is empty.
    m_yaw = kInitialYaw;
    m_pitch = kInitialPitch;
    updateCamera();
}

math::AABB3<float> ObjectPreviewScene::modelBox() const { return m_modelNode->getWorldAABB(); }

void ObjectPreviewScene::updateCamera()
{
    const math::Vector3<float> direction = orbitDirection(m_yaw, m_pitch);
    if (m_modelPath.empty())
        return;
    // World box, so the orientation set in loadModel is already in it and y is the height.
    const math::AABB3<float> box = m_modelNode->getWorldAABB();
    // A model that loaded nothing has no box: the camera stays where it was, finite.
    if (!box.isValid())
        return;
    const float g = std::sqrt((box.maximum.z - box.minimum.z) * (box.maximum.z - box.minimum.z) +
                              (box.maximum.x - box.minimum.x) * (box.maximum.x - box.minimum.x));
    // A ratio of zero or less counts as 1, because fitDistance divides by a tangent of an angle
    // scaled by it. render() sets the real ratio before drawing.
    const float aspect = m_camera->getAspectRatio() > 0.0f ? m_camera->getAspectRatio() : 1.0f;
    const float distance = fitDistance(box, kFieldOfView, aspect);
    if (!std::isfinite(distance))
        return;
    m_distance = distance;
    const math::Vector3<float> centre = (box.minimum + box.maximum) * 0.5f;
    m_cameraNode->setPosition(centre + direction * m_distance);
    // The camera looks back along the orbit direction with y up. The pitch limit, just short of a
    // quarter turn, keeps that direction from becoming parallel to the up vector.
    m_cameraNode->setDirection(direction * -1.0f, {0.0f, 1.0f, 0.0f});
    // The far plane lies two footprint diagonals beyond the box's centre: with g at 5 and a
    // distance of 5.16 it is at 15.16.
    m_camera->setFar(2.0f * g + m_distance);
    m_camera->setNear(0.04f);
    // Relative to the camera node, its parent, so the offset stays the same for any yaw and pitch.
    m_lightNode->setPosition({1.0f, 2.0f, 2.5f});
}

void ObjectPreviewScene::setViewportRect(int left, int bottom, int width, int height)
{
    // Only stored here; render() applies it, since the viewport does not exist before the first
    // successful render.
    m_rect[0] = left;
    m_rect[1] = bottom;
    m_rect[2] = width;
    m_rect[3] = height;
}

void ObjectPreviewScene::render()
{
    // Runs until a main render target is found, then not again. The target is borrowed from the
    // application and the pointer is kept, so it has to outlive this scene.
    if (!m_target) {
        core::Application* application = ApplicationWrapper::coreApplication();
        m_target = application ? application->getMainRenderTarget() : nullptr;
        if (!m_target)
            return;
        m_viewport = std::make_unique<engine3D::Viewport>();
        m_viewport->setRenderTarget(m_target, m_target->getWidth(), m_target->getHeight());
        // The size comes from the item's rectangle, set below on each render, and must not follow
        // the target's size.
        m_viewport->setAutoResize(false);
        m_viewport->setClearColor(kPreviewClear);
        m_viewport->setCamera(m_camera.get());
        m_camera->setFieldOfView(kFieldOfView);
        // The sky group clears the whole window, not this viewport: the viewport's own
        // (scissored) clear serves instead.
        const auto& groups = m_viewport->getRenderQueue()->getGroups();
        const auto sky = groups.find(engine3D::RENDER_GROUP_SKY);
        if (sky != groups.end() && sky->second)
            sky->second->setClearMask(0);
    }
    m_viewport->setPosition(m_rect[0], m_rect[1]);
    m_viewport->setSize(m_rect[2], m_rect[3]);
    // The height is the divisor of the aspect ratio below, so an item without height is not drawn.
    if (!m_target->isReady() || m_viewport->getHeight() <= 0)
        return;
    m_camera->setAspectRatio(static_cast<float>(m_viewport->getWidth()) / static_cast<float>(m_viewport->getHeight()));
    // Comes after the aspect ratio is set, because the fit distance depends on it; a resized item
    // is thus refitted in the same frame.
    updateCamera();
    m_viewport->prepare();
    // The target is the application's main one, so its clear mask is changed for this viewport
    // alone and put back afterwards.
    const std::uint32_t mask = m_target->getClearMask();
    m_target->setClearMask(engine3D::kClearColorBuffer | engine3D::kClearDepthBuffer);
    m_target->renderViewport(m_viewport.get());
    m_target->setClearMask(mask);
}

void ObjectPreviewScene::onMousePress(int x, int y)
{
    // Sets the point the next move is measured from, so that a new drag does not jump.
    m_lastX = x;
    m_lastY = y;
}

void ObjectPreviewScene::onMouseMove(int x, int y, bool leftHeld)
{
    if (leftHeld) {
        m_yaw -= static_cast<float>(x - m_lastX) * kRadiansPerPixel;
        // Past either end the yaw jumps to the other end and the excess is dropped: from 0.01, a
        // drag of 3 pixels to the right gives about -0.023, which becomes 2 pi.
        if (m_yaw > kTwoPi)
            m_yaw = 0.0f;
        else if (m_yaw < 0.0f)
            m_yaw = kTwoPi;
        // Dragging down raises the camera: 45 pixels add 0.5 radian, until the clamp stops it at
        // kMaxPitch.
        m_pitch = std::clamp(m_pitch + static_cast<float>(y - m_lastY) * kRadiansPerPixel, -kMaxPitch, kMaxPitch);
        updateCamera();
    }
    // Updated without the left button too, so that movement made with another button does not
    // count once the left one is held.
    m_lastX = x;
    m_lastY = y;
}

void ObjectPreviewScene::onMouseRelease(int x, int y) { onMousePress(x, y); }

// ---------------------------------------------------------------------------------------------

ObjectPreviewItem::ObjectPreviewItem(QQuickItem* parent)
    : QQuickItem(parent), m_scene(std::make_unique<ObjectPreviewScene>())
{
    g_instances.push_back(this);
    // Qt accepts update() only from items that have this flag.
    setFlag(QQuickItem::ItemHasContents);
    // A QQuickItem accepts no mouse buttons by default, and the handlers below would not be
    // called.
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(false);
    connect(this, &QQuickItem::visibleChanged, this, &ObjectPreviewItem::slotVisibleChanged);
}

ObjectPreviewItem::~ObjectPreviewItem()
{
    g_instances.erase(std::remove(g_instances.begin(), g_instances.end(), this), g_instances.end());
}

const std::vector<ObjectPreviewItem*>& ObjectPreviewItem::instances() { return g_instances; }

void ObjectPreviewItem::paintPreview()
{
    if (!isVisible() || !window())
        return;
    // Item coordinates are logical and count from the window's top, while the viewport wants
    // device pixels from the bottom. In a window 600 high, an item 200 high at y 100 with a ratio
    // of 2 gets the bottom 2 * (600 - 200 - 100) = 600 and the height 400.
    const double r = devicePixelRatioOf(this);
    const QPointF corner = mapToScene(QPointF(0, 0));
    const double windowHeight = window()->height();
    m_scene->setViewportRect(static_cast<int>(std::ceil(r * corner.x())),
                             static_cast<int>(std::ceil(r * (windowHeight - height() - corner.y()))),
                             static_cast<int>(std::ceil(r * width())), static_cast<int>(std::ceil(r * height())));
    m_scene->render();
}

void ObjectPreviewItem::thumbnailClicked(const QString& dataType, QObject* data)
{
    if (dataType != QLatin1String("Object"))
        return;
    // The cast gives null for a null pointer as well as for another type, and the current model
    // then stays.
    const ObjectProperties* object = qobject_cast<ObjectProperties*>(data);
    if (!object)
        return;
    m_scene->loadModel("Database/Models/" + toUtf8(object->id()) + ".mod");
    setVisible(true);
    update();
    // The model is drawn by paintPreview() and not by a scene graph node of this item, so the
    // whole window is asked for a new frame.
    if (window())
        window()->update();
}

void ObjectPreviewItem::slotVisibleChanged() { update(); }

void ObjectPreviewItem::mousePressEvent(QMouseEvent* event)
{
    update();
    m_scene->onMousePress(toPixel(event->localPos().x()), toPixel(event->localPos().y()));
    event->accept();
}

void ObjectPreviewItem::mouseMoveEvent(QMouseEvent* event)
{
    update();
    m_scene->onMouseMove(toPixel(event->localPos().x()), toPixel(event->localPos().y()),
                         (event->buttons() & Qt::LeftButton) != 0);
    if (window())
        window()->update();
    event->accept();
}

void ObjectPreviewItem::mouseReleaseEvent(QMouseEvent* event)
{
    update();
    m_scene->onMouseRelease(toPixel(event->localPos().x()), toPixel(event->localPos().y()));
    event->accept();
}

void ObjectPreviewItem::geometryChanged(const QRectF&, const QRectF&) { update(); }

} // namespace qml
