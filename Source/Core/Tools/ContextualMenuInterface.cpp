/*
 * Holds the state behind a context menu: its own copy of the selection, what that selection is,
 * and the listeners to tell about changes. A new selection enters through onSelectionChanged,
 * which refreshes the caches and marks the bound properties dirty; update then evaluates them,
 * with a Field object for each table entry. Edits go the other way through setField, which checks
 * the entry against the current selection and writes inside one transaction. The category
 * considers the whole selection, while the typed getters look only at its first entry.
 */
#include "Core/Tools/ContextualMenuInterface.h"

#include <algorithm>
#include <memory>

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
#include "Core/Session/EditSession.h"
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

// Points to the menu constructed last. It is not owned, and it is cleared only by that menu's
// destructor.
ContextualMenuInterface* g_instance = nullptr;

template <typename T>
T* elementAs(const ElementEntity* entity, arch::ElementType type)
{
    // The type tag is compared before the static_cast, which makes no check of its own. The arch
    // type in the template argument must therefore match the tag passed in.
    arch::Element* element = entity ? entity->getElement() : nullptr;
    return element && element->getType() == static_cast<std::int32_t>(type) ? static_cast<T*>(element) : nullptr;
}

} // namespace

// One field's availability and value, bound to what its table entry reads of the selection.
class ContextualMenuInterface::Field {
public:
    // Availability and value are compared as one, so a field that becomes unavailable counts as
    // changed even if its value stays the same.
    struct State {
        bool available = false;
        FieldValue value;
        // A NaN counts as a change.
        bool operator==(const State& other) const { return available == other.available && value == other.value; }
    };

    Field(ContextualMenuInterface& menu, int index) : m_menu(menu), m_index(index) {}

    State binding()
    {
        const ContextField& field = ContextFields::at(static_cast<std::size_t>(m_index));
        // The table's functions are not called when nothing is selected.
        if (!m_menu.hasSelection())
            return {false, field.emptyValue()};
        return {field.available(m_menu), field.read(m_menu)};
    }
    void changed() { m_menu.broadcastField(m_index); }
    // What the field answers before its first evaluation.
    State stored() const
    {
        if (state.isNeverEvaluated())
            return {false, ContextFields::at(static_cast<std::size_t>(m_index)).emptyValue()};
        return state.getStoredValue();
    }

    // Declared before m_menu and m_index and so constructed before them. Its constructor may keep
    // the pointer, but binding must not run until the Field is complete.
    utilities::Property<State, Field, &Field::binding, &Field::changed> state{this};

private:
    ContextualMenuInterface& m_menu;
    int m_index;
};

ContextualMenuInterface::ContextualMenuInterface(EditorContext& context, SelectionActions* selectionOwner)
    : m_context(context), m_selectionOwner(selectionOwner), m_selectionActions(selectionOwner)
{
    g_instance = this;
    // Fields are created in table order, so an index into m_fields is also an index into
    // ContextFields.
    for (std::size_t i = 0; i < ContextFields::count(); ++i)
        m_fields.push_back(std::make_unique<Field>(*this, static_cast<int>(i)));
    // Only a menu with a selection owner listens to the context's selection. Without one, the
    // selection has to be passed to the overload that takes a vector. The destructor tests the
    // same pointer so that the two calls stay paired.
    if (m_selectionOwner)
        m_context.getSelection().addListener(this);
}

ContextualMenuInterface::~ContextualMenuInterface()
{
    if (m_selectionOwner)
        m_context.getSelection().removeListener(this);
    // A menu created later may have taken the slot, and its pointer must survive this destructor.
    if (g_instance == this)
        g_instance = nullptr;
}

ContextualMenuInterface* ContextualMenuInterface::instance() { return g_instance; }

void ContextualMenuInterface::addListener(ContextualMenuInterfaceListener* listener)
{
    // Null is ignored but duplicates are not: a listener added twice is called twice and has to be
    // removed twice.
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
    // A listener removed during the round is still called from the copy, so it must stay alive
    // until the round ends.
    for (ContextualMenuInterfaceListener* listener : listeners)
        (listener->*operation)(this);
}

void ContextualMenuInterface::broadcastField(int field)
{
    const std::vector<ContextualMenuInterfaceListener*> listeners = m_listeners;
    for (ContextualMenuInterfaceListener* listener : listeners)
        listener->onFieldChanged(this, field);
}

// ---------------------------------------------------------------------------------------------
// Fields

bool ContextualMenuInterface::isFieldAvailable(int field) const
{
    // Answers from the last evaluation without starting a new one, which keeps it const.
    // readFieldAvailable goes through the property's get instead.
    return field >= 0 && field < static_cast<int>(m_fields.size()) && m_fields[field]->stored().available;
}

FieldValue ContextualMenuInterface::getFieldValue(int field) const
{
    if (field < 0 || field >= static_cast<int>(m_fields.size()))
        return FieldValue();
    return m_fields[field]->stored().value;
}

bool ContextualMenuInterface::readFieldAvailable(int field)
{
    return field >= 0 && field < static_cast<int>(m_fields.size()) && m_fields[field]->state.get().available;
}

FieldValue ContextualMenuInterface::readFieldValue(int field)
{
    if (field < 0 || field >= static_cast<int>(m_fields.size()))
        return FieldValue();
    return m_fields[field]->state.get().value;
}

// Answers true when the value is already in place and false when the field is unknown, does not
// apply or rejects the value. The availability test runs on the current selection, not on the
// state stored in Field.
bool ContextualMenuInterface::setField(int field, FieldValue value)
{
    m_context.requestRedraw();
    if (field < 0 || field >= static_cast<int>(m_fields.size()) || !hasSelection())
        return false;
    const ContextField& descriptor = ContextFields::at(static_cast<std::size_t>(field));
    // Never inside another edit (a wall being drawn, a drag); never on what the field does
    // not apply to.
    if (m_context.getSession().hasCommandGroup() || !descriptor.available(*this) || !descriptor.normalise(value))
        return false;
    // Compared after normalise, so the clamped value counts: asking for a thickness of 2.0 on a
    // wall already at 1.0 succeeds without opening a transaction.
    if (descriptor.read(*this) == value)
        return true;
    Transaction change = m_context.getSession().begin(descriptor.undoName, true);
    if (!descriptor.write(*this, value)) {
        change.cancel();
        return false;
    }
    return change.commit();
}

// The results are dropped; the calls are made so that the properties get evaluated.
// isFieldAvailable and getFieldValue answer from what was evaluated last.
void ContextualMenuInterface::update()
{
    isScalingAvailable.get();
    isMirroringAvailable.get();
    isMirrored.get();
    isVisibleAvailable.get();
    isVisible.get();
    isResetDimensionsAvailable.get();
    isResetMaterialsAvailable.get();
    commentScreenPosition.get();
    isCeilingVisibleAvailable.get();
    isCeilingVisible.get();
    isAddControlPointAvailable.get();
    isAddControlPointEnabled.get();
    isCopyObjectAvailable.get();
    for (const std::unique_ptr<Field>& field : m_fields)
        field->state.get();
}

void ContextualMenuInterface::onSelectionChanged()
{
    if (m_selectionOwner)
        onSelectionChanged(m_context.getSelection().getSelection());
}

void ContextualMenuInterface::onSelectionChanged(const std::vector<Entity*>& selection)
{
    // Must come before the selection is replaced, because setIsScaling clears the flag on the
    // entity that is selected at that moment. After the swap, the old object's entity would keep
    // its scaling flag.
    stopEditingModes();
    m_selection = selection;
    // Edits of another selection are steps of their own.
    m_context.getSession().endMerging();
    // Announced only when the selection goes from empty to filled or back, not when one element
    // replaces another.
    if (hasSelection() != m_hasSelectionCache) {
        m_hasSelectionCache = hasSelection();
        broadcast(&ContextualMenuInterfaceListener::onHasSelectionChanged);
    }
    // The thumbnail and object id caches keep their last values here, so selecting the same kind
    // of thing again broadcasts neither.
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
    // These differ only when the cache is still on and the first selected entry is not an object.
    // The cache is then switched off and the change announced.
    if (isScaling() != m_isScalingCache) {
        m_isScalingCache = isScaling();
        broadcast(&ContextualMenuInterfaceListener::onIsScalingChanged);
    }
    isMirroringAvailable.markDirty();
    isMirrored.markDirty();
    isVisibleAvailable.markDirty();
    isVisible.markDirty();
    // Evaluated at once, unlike its neighbours, which are only marked here.
    isVisible.get();
    for (utilities::PropertyDirty* p : std::initializer_list<utilities::PropertyDirty*>{
             &isResetDimensionsAvailable, &isResetMaterialsAvailable, &commentScreenPosition, &isCeilingVisibleAvailable,
             &isCeilingVisible, &isAddControlPointAvailable, &isAddControlPointEnabled, &isCopyObjectAvailable})
        p->markDirty();
    for (const std::unique_ptr<Field>& field : m_fields)
        field->state.markDirty();
}

// ---------------------------------------------------------------------------------------------
// What the selection is

int ContextualMenuInterface::categoryOfMasks(const std::vector<std::uint32_t>& masks)
{
    // Intersects the masks and takes the highest bit they share, from 10 down to 0; 11 means they
    // share none. Masks with bits 3 and 5, and with bit 3 alone, give 3. An empty list leaves all
    // bits set and gives 10, so callers need to rule out an empty selection first.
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
        // One entry that is not an element, or has lost its element, makes the whole selection 11.
        if (!element || !element->getElement())
            return 11;
        masks.push_back(element->getElement()->getKindMask());
    }
    return categoryOfMasks(masks);
}

ElementEntity* ContextualMenuInterface::selectedElementEntity() const
{
    Entity* first = m_selection.empty() ? nullptr : m_selection.front();
    // Only the first entry counts, even in a multiple selection, so the typed getters and the
    // fields built on them act on that one element.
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
    // An object counts as having a model once its entity holds at least one material part.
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
    // Null segments are skipped, and a room without a contour has no visible wall.
    return std::any_of(walls.begin(), walls.end(), [](const arch::Wall* w) { return w && w->isVisible(); });
}


std::string ContextualMenuInterface::getThumbnail() const
{
    if (!hasSelection())
        return "";
    switch (getCommonObjectCategory()) {
    case 3:
        return "wallIcon.webp";
    case 4:
        // The category can be that of a room while the first entry's element type is not, so the
        // pointer is tested again.
        if (arch::Room* room = selectedRoom())
            return room->isTerrain() ? "terrainIcon.webp" : "roomIcon.webp";
        return "";
    case 5: {
        arch::Object* object = selectedObject();
        const DatabaseManager* database = m_context.getServices().catalogue;
        // Without a catalogue, or for a type it does not know, the thumbnail stays empty.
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

// The cache alone is not enough: the answer is false as soon as the first selected entry is not an
// object.
bool ContextualMenuInterface::isScaling() const { return selectedObject() && m_isScalingCache; }

// ---------------------------------------------------------------------------------------------
// Bindings

bool ContextualMenuInterface::isMirroredBinding()
{
    arch::Object* object = selectedObject();
    // Mirroring has no flag of its own; it is the negative y scale that switchMirror produces.
    return object && object->getTransform().scale.y < 0.0f;
}

bool ContextualMenuInterface::isVisibleBinding()
{
    arch::Wall* wall = selectedWall();
    return wall && wall->isVisible();
}









math::Vector2<float> ContextualMenuInterface::commentScreenPositionBinding()
{
    arch::Comment* comment = selectedComment();
    CameraManager* cameras = m_context.getCameraManager();
    engine3D::Camera* camera = cameras ? cameras->getCamera() : nullptr;
    engine3D::RenderTarget* target = m_context.getMainRenderTarget();
    // The fallback (0, 0) is also a valid screen corner, so a caller cannot tell the two apart by
    // the value.
    if (!comment || !camera || !target)
        return {0.0f, 0.0f};
    // The comment's plan position in scene axes: plan y along x, height along y, plan x along z.
    const math::Vector3<float>& p = comment->position();
    const math::Vector4<float> clip = math::Matrix4<float>::transformVector4(camera->getFrustum().getViewProjection(),
                                                                             {p.y, p.z, p.x, 1.0f});
    // Written as a negation so that a NaN is refused along with points at or behind the camera,
    // before the division by w.
    if (!(clip.w > 0.0f))
        return {0.0f, 0.0f};
    const float x = clip.x / clip.w;
    const float y = clip.y / clip.w;
    platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance();
    // A missing platform or a ratio that is not positive counts as 1, which keeps the divisions
    // below valid.
    const float ratio = platform && platform->devicePixelRatio() > 0.0 ? static_cast<float>(platform->devicePixelRatio()) : 1.0f;
    // Maps -1..1 to the target's size, flips y so that it grows downwards, and divides by the
    // pixel ratio. With x and y at 0.5, a 1000 by 800 target and a ratio of 2, the result is (0.75
    // * 1000 / 2, 0.25 * 800 / 2) = (375, 100).
    return {(x * 0.5f + 0.5f) * static_cast<float>(target->getWidth()) / ratio,
            (1.0f - (y * 0.5f + 0.5f)) * static_cast<float>(target->getHeight()) / ratio};
}


bool ContextualMenuInterface::isCeilingVisibleBinding()
{
    // Requires the whole selection to be rooms by category, then reports the first one.
    arch::Room* room = categoryIs(4) ? selectedRoom() : nullptr;
    return room && room->isCeilingVisible();
}

bool ContextualMenuInterface::isAddControlPointEnabledBinding()
{
    arch::Wall* wall = categoryIs(3) ? selectedWall() : nullptr;
    arch::ControlPoint* a = wall ? wall->controlPoint(0) : nullptr;
    arch::ControlPoint* b = wall ? wall->controlPoint(1) : nullptr;
    // A wall exactly at the minimum length is refused. addControlPoint relies on this answer
    // before it splits a wall at its middle.
    return a && b && !((a->position() - b->position()).length() <= kAddControlPointMinLength);
}


} // namespace core
