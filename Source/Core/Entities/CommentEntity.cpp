/*
 * Keeps a note's plan marker in step with the architecture comment behind it. Each update first
 * builds the icon and the text if they are missing, then reads the transform, colour, number and
 * visibility properties, whose bindings fetch from the comment and the editor and whose slots push
 * the stored values into the scene node, the material and the text. Dragging goes the other way:
 * it writes a new position into the comment, and the marker follows through its transform
 * property.
 */
#include "Core/Entities/CommentEntity.h"

#include <cmath>
#include <string>

#include "Architecture/Comment.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/GripPicture.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {

using V3 = math::Vector3<float>;

const math::Vector4<float> kPresets[4] = {
    {0.0f, 0.34f, 0.78f, 1.0f}, {0.0f, 0.77f, 0.31f, 1.0f}, {0.78f, 0.0f, 0.0f, 1.0f}, {0.94f, 0.7f, 0.0f, 1.0f}};

// Testing x is enough because onDragEnd resets all three components together.
bool noDrag(const V3& v) { return v.x == CommentEntity::kNoDrag; }

// Scene axes: the plan's y along x, its x along z, height along y.
V3 sceneOf(const math::Vector3f& p) { return {p.y, p.z, p.x}; }

} // namespace

CommentEntity::CommentEntity(arch::Comment* comment, StoreyNode* node)
    : ElementEntity(comment, node), m_node(new engine3D::SceneNode())
{
    m_node->attachObject(this);
    // The marker doesn't exist yet, so this only sets selectability; createParts repeats the call
    // to reach the marker.
    onStoreyActivityChanged(isStoreyNodeActive());
    setDraggable(false);
}

CommentEntity::~CommentEntity()
{
    if (m_textEntity) {
        // The text entity has to leave its node before either is destroyed, and the child text
        // node goes before its parent m_node.
        if (m_textNode)
            m_textNode->detachObject(m_textEntity.get());
        m_textEntity->onRemovedFromScene();
        m_textEntity.reset();
    }
    delete m_textNode;
    m_textNode = nullptr;
    m_node->detachObject(this);
    m_node.reset();
}

void CommentEntity::createParts()
{
    // The marker stands for all the parts: they are created together, once, on the first update.
    if (m_markerPart)
        return;
    m_markerPart = createSubEntity("comment");
    platform::PlatformSpecifications* platformObject = platform::PlatformSpecifications::instance();
    const bool phone = platformObject && platformObject->getDeviceType() == platform::DeviceTypePhone;
    const float h = phone ? kPhoneHalfSide : kHalfSide;
    const V3 corners[4] = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    const math::Vector2<float> uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    engine3D::MeshData quad;
    quad.appendTexturedQuad(corners, uvs);
    auto* renderable = new engine3D::RenderableEntity("comment");
    renderable->setGeometry(engine3D::buildGeometryBuffer(quad, false, engine3D::EBufferUsage::StaticDraw));
    m_markerPart->addRenderable(renderable);
    onStoreyActivityChanged(isStoreyNodeActive());
    m_markerPart->getMaterial()->setShader("DiffuseColorTexture");
    SkinManager* skins = services().skins;
    const std::string icon = "tool_comment_white.svg";
    m_markerPart->getMaterial()->setTexture(skins ? skins->resolvePath(icon) : icon, false, false);

    m_textNode = new engine3D::SceneNode();
    m_textNode->setParent(m_node.get());
    m_textEntity = std::make_unique<TextEntity>(getEditorContext());
    m_textEntity->setFont(getContext().getInterfaceFontFile(), 24.0f);
    m_textEntity->setColor(0, 0, 0, 1);
    m_textEntity->onAddedToScene();
    m_textEntity->setHorizontalAlignment(2);
    m_textEntity->setVerticalAlignment(2);
    m_textEntity->setVisible(true);
    m_textEntity->setSubEntityPixelPerfect(false);
    m_textNode->attachObject(m_textEntity.get());
    // Flat on the plan, facing up, beside the icon's middle.
    math::Transform3<float> flat;
    math::Transform3<float>::lookAt(flat, {0, 1, 0}, {0, -1, 0}, {1, 0, 0});
    flat.scale = {1, 1, 1};
    flat.position = {5, 0, 0.5f};
    m_textNode->setTransform(flat);
}

arch::Comment* CommentEntity::getComment() const { return dynamic_cast<arch::Comment*>(getElement()); }

// The mask wraps an index into the four presets: 5 gives preset 1 and -1 gives preset 3.
const math::Vector4<float>& CommentEntity::preset(int index) { return kPresets[index & 3]; }

// Compares all four channels, alpha included, and returns the first preset within the tolerance.
// Red 0.005 with the rest of preset 0 still gives 0; red 0.02 gives -1.
int CommentEntity::presetFor(const math::Vector4<float>& c)
{
    const float colour[4] = {c.x, c.y, c.z, c.w};
    for (int i = 0; i < 4; ++i) {
        const float p[4] = {kPresets[i].x, kPresets[i].y, kPresets[i].z, kPresets[i].w};
        bool match = true;
        for (int k = 0; k < 4 && match; ++k)
            match = p[k] >= colour[k] - kColorTolerance && p[k] <= colour[k] + kColorTolerance;
        if (match)
            return i;
    }
    return -1;
}

void CommentEntity::onStoreyActivityChanged(bool active)
{
    setSelectable(active);
    if (m_markerPart) {
        m_markerPart->setPickable(active);
        m_markerPart->setMeshPart(active);
    }
}

void CommentEntity::onStoreyFadeApplied(float fade)
{
    if (m_textEntity)
        m_textEntity->setSubEntitiesOpacityFactor(fade);
}

void CommentEntity::update()
{
    // Must come first: the code below relies on the text entity, and a colour slot that ran
    // without a marker would drop its change.
    createParts();
    ElementEntity::update();
    // The results are ignored; reading a property is what brings it up to date and runs its slot.
    m_transform.get();
    m_color.get();
    m_number.get();
    m_visible.get();
    m_textEntity->update();
}

void CommentEntity::onSelected() { setDraggable(true); }

void CommentEntity::onDeselected() { setDraggable(false); }

math::Transform3<float> CommentEntity::transformBinding()
{
    math::Transform3<float> t;
    if (arch::Comment* comment = getComment()) {
        const math::Vector3f& p = comment->position();
        // The plan's y becomes scene x and its x scene z; the icon floats at kHeight whatever
        // height the comment has.
        t.position = {p.y, kHeight, p.x};
    }
    const float f = GripPicture::screenScale(services(), t.position);
    t.scale = {f, f, f};
    return t;
}

void CommentEntity::onTransformChanged() { m_node->setTransform(m_transform.getStoredValue()); }

math::Vector4<float> CommentEntity::colorBinding()
{
    arch::Comment* comment = getComment();
    return comment ? comment->color() : math::Vector4<float>(0, 0, 0, 0);
}

void CommentEntity::onColorChanged()
{
    const int index = presetFor(m_color.getStoredValue());
    // A colour that matches no preset leaves the tint as it was.
    if (index < 0 || !m_markerPart)
        return;
    const math::Vector4<float>& c = kPresets[index];
    m_markerPart->getMaterial()->setDiffuseColor(c.x, c.y, c.z, c.w);
}

int CommentEntity::numberBinding()
{
    arch::Comment* comment = getComment();
    return comment ? comment->number() : 0;
}

void CommentEntity::onNumberChanged()
{
    if (!m_textEntity)
        return;
    m_textEntity->setText(std::to_string(m_number.getStoredValue()));
    m_textEntity->setVisible(true);
}

bool CommentEntity::visibleBinding()
{
    return getContext().getEditionModeState() == EditionModeStateEditionMode2D;
}

void CommentEntity::onVisibleChanged()
{
    const bool shown = m_visible.getStoredValue();
    setVisible(shown);
    if (m_textEntity)
        m_textEntity->setVisible(shown);
    leaveSelectionUnlessShown(shown);
}

void CommentEntity::onDragBegin(SubEntity*, const math::Vector3<float>& point, bool)
{
    arch::Comment* comment = getComment();
    if (!comment)
        return;
    m_dragStart = sceneOf(comment->position());
    // Keeping the offset to the grabbed point stops the icon from jumping to the pointer. A
    // comment at plan (2, 3) has scene x 3 and z 2; grabbed at x 3.1, z 2.2 and moved to x 4.1, z
    // 2.2, it ends at plan (2, 4).
    m_dragOffset = m_dragStart - point;
    if (isSelected())
        m_drag = getContext().getSession().begin("Move comment");
}

int CommentEntity::onDragMove(SubEntity*, const math::Vector3<float>& point, bool)
{
    arch::Comment* comment = getComment();
    if (!comment || noDrag(m_dragStart))
        return true;
    // The drag keeps one move, from where it began.
    Transaction move;
    if (m_drag.isOpen())
        move = getContext().getSession().beginStep("Move comment");
    // The scene axes are swapped back to the plan's here, and the height from the start of the
    // drag is kept.
    comment->setPosition({m_dragOffset.z + point.z, m_dragOffset.x + point.x, m_dragStart.y});
    move.end(true);
    return true;
}

int CommentEntity::onDragEnd(SubEntity*, const math::Vector3<float>&, bool)
{
    bool kept = false;
    if (m_drag.isOpen()) {
        // The move is kept only if the comment is still there and valid; the same answer is
        // returned to the caller.
        kept = getComment() && isElementValid();
        m_drag.end(kept);
    }
    // Marks the drag as over, so a stray move changes nothing until the next begin.
    m_dragOffset = m_dragStart = {kNoDrag, kNoDrag, kNoDrag};
    return kept;
}

} // namespace core
