#include "Core/Tools/ContextualMenuInterface.h"

#include <algorithm>

#include "Architecture/Comment.h"
#include "Architecture/Element.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Wall.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/ControlPoint.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Tools/SelectionTool.h"
#include "Core/Tools/ToolManager.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Math/Matrix4.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {

ContextualMenuInterface* g_instance = nullptr;

template <typename T>
T* elementAs(const ElementEntity* entity, arch::ElementType type)
{
    arch::Element* element = entity ? entity->getElement() : nullptr;
    return element && element->getType() == static_cast<std::int32_t>(type) ? static_cast<T*>(element) : nullptr;
}

} // namespace

ContextualMenuInterface::ContextualMenuInterface(EditorContext& context, SelectionActions* selectionOwner)
    : m_context(context), m_selectionOwner(selectionOwner), m_selectionActions(selectionOwner)
{
    g_instance = this;
    if (m_selectionOwner)
        m_context.getSelection().addListener(this);
}

ContextualMenuInterface::~ContextualMenuInterface()
{
    if (m_selectionOwner)
        m_context.getSelection().removeListener(this);
    if (g_instance == this)
        g_instance = nullptr;
}

ContextualMenuInterface* ContextualMenuInterface::instance() { return g_instance; }

void ContextualMenuInterface::addListener(ContextualMenuInterfaceListener* listener)
{
    if (listener)
        m_listeners.push_back(listener);
}

void ContextualMenuInterface::removeListener(ContextualMenuInterfaceListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void ContextualMenuInterface::broadcast(Operation operation)
{
    // Over a copy: a listener added or removed meanwhile counts from the next broadcast.
    const std::vector<ContextualMenuInterfaceListener*> listeners = m_listeners;
    for (ContextualMenuInterfaceListener* listener : listeners)
        (listener->*operation)(this);
}

void ContextualMenuInterface::update()
{
    isScalingAvailable.get();
    isMirroringAvailable.get();
    isMirrored.get();
    isVisibleAvailable.get();
    isVisible.get();
    isChangingWallThicknessAvailable.get();
    wallThickness.get();
    isWallHeightAvailable.get();
    wallHeight.get();
    isResetDimensionsAvailable.get();
    isResetMaterialsAvailable.get();
    isRenameAvailable.get();
    name.get();
    isChangingCommentTextAvailable.get();
    commentText.get();
    commentScreenPosition.get();
    isChangingCommentColorAvailable.get();
    commentColor.get();
    isCeilingVisibleAvailable.get();
    isCeilingVisible.get();
    isAddControlPointAvailable.get();
    isAddControlPointEnabled.get();
    isChangingObjectAltitudeAvailable.get();
    objectAltitude.get();
    isOpacityAvailable.get();
    opacity.get();
    isCopyObjectAvailable.get();
}

void ContextualMenuInterface::onSelectionChanged()
{
    if (m_selectionOwner)
        onSelectionChanged(m_context.getSelection().getSelection());
}

void ContextualMenuInterface::onSelectionChanged(const std::vector<Entity*>& selection)
{
    stopEditingModes();
    m_selection = selection;
    if (hasSelection() != m_hasSelectionCache) {
        m_hasSelectionCache = hasSelection();
        broadcast(&ContextualMenuInterfaceListener::onHasSelectionChanged);
    }
    if (!hasSelection())
        return;
    const std::string thumbnail = getThumbnail();
    if (thumbnail != m_thumbnailCache) {
        m_thumbnailCache = thumbnail;
        broadcast(&ContextualMenuInterfaceListener::onThumbnailChanged);
    }
    const std::string objectId = getObjectId();
    if (objectId != m_objectIdCache) {
        m_objectIdCache = objectId;
        broadcast(&ContextualMenuInterfaceListener::onObjectIdChanged);
    }
    isScalingAvailable.markDirty();
    if (isScaling() != m_isScalingCache) {
        m_isScalingCache = isScaling();
        broadcast(&ContextualMenuInterfaceListener::onIsScalingChanged);
    }
    isMirroringAvailable.markDirty();
    isMirrored.markDirty();
    isVisibleAvailable.markDirty();
    isVisible.markDirty();
    isVisible.get();
    isChangingWallThicknessAvailable.markDirty();
    wallThickness.markDirty();
    // Both flags answer false while nothing is selected, so they can only have gone off.
    const auto recompute = [this](EMode mode, Operation operation) {
        const bool before = m_modes[mode];
        m_modes[mode] = hasSelection() && m_modes[mode];
        if (before != m_modes[mode])
            broadcast(operation);
    };
    recompute(ModeWallThickness, &ContextualMenuInterfaceListener::onIsChangingWallThicknessChanged);
    for (utilities::PropertyDirty* p : std::initializer_list<utilities::PropertyDirty*>{
             &isWallHeightAvailable, &wallHeight, &isChangingObjectAltitudeAvailable, &objectAltitude,
             &isResetDimensionsAvailable, &isResetMaterialsAvailable, &isRenameAvailable, &name,
             &isChangingCommentTextAvailable, &commentText, &commentScreenPosition, &isChangingCommentColorAvailable,
             &commentColor, &isCeilingVisibleAvailable, &isCeilingVisible, &isAddControlPointAvailable,
             &isAddControlPointEnabled, &isOpacityAvailable})
        p->markDirty();
    recompute(ModeOpacity, &ContextualMenuInterfaceListener::onIsChangingOpacityChanged);
    opacity.markDirty();
    isCopyObjectAvailable.markDirty();
}

// ---------------------------------------------------------------------------------------------
// What the selection is

int ContextualMenuInterface::categoryOfMasks(const std::vector<std::uint32_t>& masks)
{
    std::uint32_t common = ~0u;
    for (std::uint32_t mask : masks)
        common &= mask;
    for (int bit = 10; bit >= 0; --bit)
        if (common & (1u << bit))
            return bit;
    return 11;
}

int ContextualMenuInterface::getCommonObjectCategory() const
{
    std::vector<std::uint32_t> masks;
    masks.reserve(m_selection.size());
    for (Entity* entity : m_selection) {
        auto* element = entity && (entity->getKind() & Entity::KindElement) ? dynamic_cast<ElementEntity*>(entity)
                                                                            : nullptr;
        if (!element || !element->getElement())
            return 11;
        masks.push_back(element->getElement()->getKindMask());
    }
    return categoryOfMasks(masks);
}

ElementEntity* ContextualMenuInterface::selectedElementEntity() const
{
    Entity* first = m_selection.empty() ? nullptr : m_selection.front();
    return first && (first->getKind() & Entity::KindElement) ? dynamic_cast<ElementEntity*>(first) : nullptr;
}

arch::Wall* ContextualMenuInterface::selectedWall() const
{
    return elementAs<arch::Wall>(selectedElementEntity(), arch::ElementType::Wall);
}
arch::Room* ContextualMenuInterface::selectedRoom() const
{
    return elementAs<arch::Room>(selectedElementEntity(), arch::ElementType::Room);
}
arch::Object* ContextualMenuInterface::selectedObject() const
{
    return elementAs<arch::Object>(selectedElementEntity(), arch::ElementType::Object);
}
arch::Plan* ContextualMenuInterface::selectedPlan() const
{
    return elementAs<arch::Plan>(selectedElementEntity(), arch::ElementType::Plan);
}
arch::Comment* ContextualMenuInterface::selectedComment() const
{
    return elementAs<arch::Comment>(selectedElementEntity(), arch::ElementType::Comment);
}

bool ContextualMenuInterface::objectHasModel() const
{
    ElementEntity* entity = selectedElementEntity();
    ObjectEntity* object = entity ? entity->asObjectEntity() : nullptr;
    return object && !object->getMaterialParts().empty();
}

bool ContextualMenuInterface::is3D() const
{
    return m_context.getEditionModeState() == EditionModeStateEditionMode3D;
}

bool ContextualMenuInterface::is2D() const
{
    return m_context.getEditionModeState() == EditionModeStateEditionMode2D;
}

bool ContextualMenuInterface::roomHasVisibleWall(const arch::Room& room)
{
    std::vector<arch::Wall*> walls;
    if (room.contour())
        room.contour()->getSegmentElements(walls);
    return std::any_of(walls.begin(), walls.end(), [](const arch::Wall* w) { return w && w->isVisible(); });
}

float ContextualMenuInterface::roomThickness(const arch::Room& room) { return room.getWallThickness(); }

std::string ContextualMenuInterface::getThumbnail() const
{
    if (!hasSelection())
        return "";
    switch (getCommonObjectCategory()) {
    case 3:
        return "wallIcon.webp";
    case 4:
        if (arch::Room* room = selectedRoom())
            return room->isTerrain() ? "terrainIcon.webp" : "roomIcon.webp";
        return "";
    case 5: {
        arch::Object* object = selectedObject();
        DatabaseManager* database = DatabaseManager::getInstance();
        const DatabaseManager::ObjectInformation* record =
            object && database ? database->findObject(object->typeName()) : nullptr;
        return record ? DatabaseManager::getObjectIconPath(*record) : "";
    }
    default:
        return "";
    }
}

std::string ContextualMenuInterface::getObjectId() const
{
    if (!hasSelection() || getCommonObjectCategory() != 5)
        return "";
    arch::Object* object = selectedObject();
    return object ? object->typeName() : "";
}

bool ContextualMenuInterface::isScaling() const { return selectedObject() && m_isScalingCache; }

// ---------------------------------------------------------------------------------------------
// Bindings

bool ContextualMenuInterface::isMirroredBinding()
{
    arch::Object* object = selectedObject();
    return object && object->getTransform().scale.y < 0.0f;
}

bool ContextualMenuInterface::isVisibleBinding()
{
    arch::Wall* wall = selectedWall();
    return wall && wall->isVisible();
}

bool ContextualMenuInterface::isChangingWallThicknessAvailableBinding()
{
    if (!hasSelection())
        return false;
    switch (getCommonObjectCategory()) {
    case 3: {
        arch::Wall* wall = selectedWall();
        return wall && wall->isVisible();
    }
    case 4: {
        arch::Room* room = selectedRoom();
        return room && roomHasVisibleWall(*room);
    }
    default:
        return false;
    }
}

float ContextualMenuInterface::wallThicknessBinding()
{
    if (arch::Wall* wall = selectedWall())
        return wall->thickness();
    if (arch::Room* room = selectedRoom())
        return roomThickness(*room);
    return 0.0f;
}

bool ContextualMenuInterface::isWallHeightAvailableBinding()
{
    if (!hasSelection())
        return false;
    switch (getCommonObjectCategory()) {
    case 3: {
        arch::Wall* wall = selectedWall();
        return wall && wall->hasNoRooms() && is3D();
    }
    case 4: {
        arch::Room* room = selectedRoom();
        return !is2D() && room && (room->isCeilingVisible() || roomHasVisibleWall(*room));
    }
    default:
        return false;
    }
}

float ContextualMenuInterface::wallHeightBinding()
{
    if (arch::Wall* wall = selectedWall())
        return wall->getHeight();
    if (arch::Room* room = selectedRoom())
        return room->getHeight();
    return 0.0f;
}

bool ContextualMenuInterface::isChangingObjectAltitudeAvailableBinding()
{
    arch::Object* object = selectedObject();
    return object && (object->constraintKind() == 2 || object->constraintKind() == 6) && is3D();
}

float ContextualMenuInterface::objectAltitudeBinding()
{
    arch::Object* object = selectedObject();
    return object ? arch::computeAABBMinZ(*object) : 0.0f;
}

std::string ContextualMenuInterface::nameBinding()
{
    arch::Room* room = selectedRoom();
    return room ? room->roomName() : "";
}

std::string ContextualMenuInterface::commentTextBinding()
{
    arch::Comment* comment = selectedComment();
    return comment ? comment->text() : "";
}

math::Vector2<float> ContextualMenuInterface::commentScreenPositionBinding()
{
    arch::Comment* comment = selectedComment();
    CameraManager* cameras = m_context.getCameraManager();
    engine3D::Camera* camera = cameras ? cameras->getCamera() : nullptr;
    engine3D::RenderTarget* target = m_context.getMainRenderTarget();
    if (!comment || !camera || !target)
        return {0.0f, 0.0f};
    // The comment's plan position in scene axes: plan y along x, height along y, plan x along z.
    const math::Vector3<float>& p = comment->position();
    const math::Vector4<float> clip = math::Matrix4<float>::transformVector4(camera->getFrustum().getViewProjection(),
                                                                             {p.y, p.z, p.x, 1.0f});
    if (!(clip.w > 0.0f))
        return {0.0f, 0.0f};
    const float x = clip.x / clip.w;
    const float y = clip.y / clip.w;
    platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance();
    const float ratio = platform && platform->devicePixelRatio() > 0.0 ? static_cast<float>(platform->devicePixelRatio()) : 1.0f;
    return {(x * 0.5f + 0.5f) * static_cast<float>(target->getWidth()) / ratio,
            (1.0f - (y * 0.5f + 0.5f)) * static_cast<float>(target->getHeight()) / ratio};
}

math::Vector4<float> ContextualMenuInterface::commentColorBinding()
{
    arch::Comment* comment = selectedComment();
    return comment ? comment->color() : math::Vector4<float>(1.0f, 1.0f, 1.0f, 1.0f);
}

bool ContextualMenuInterface::isCeilingVisibleBinding()
{
    arch::Room* room = categoryIs(4) ? selectedRoom() : nullptr;
    return room && room->isCeilingVisible();
}

bool ContextualMenuInterface::isAddControlPointEnabledBinding()
{
    arch::Wall* wall = categoryIs(3) ? selectedWall() : nullptr;
    arch::ControlPoint* a = wall ? wall->controlPoint(0) : nullptr;
    arch::ControlPoint* b = wall ? wall->controlPoint(1) : nullptr;
    return a && b && !((a->position() - b->position()).length() <= kAddControlPointMinLength);
}

float ContextualMenuInterface::opacityBinding()
{
    arch::Plan* plan = selectedPlan();
    return plan ? plan->opacity() : 0.0f;
}

} // namespace core
