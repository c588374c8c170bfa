/*
 * Ties a note to its marker through four bound properties and a drag made of begin, move and end
 * calls, with parts that stay null until update has run. The entity owns two scene nodes, the
 * text's hanging under the marker's.
 */
#pragma once

#include <memory>

#include "Core/Entities/ElementEntity.h"
#include "Core/Session/EditSession.h"
#include "Math/Transform3.h"
#include "Math/Vector3.h"
#include "Math/Vector4.h"
#include "Utilities/Property.h"

namespace arch {
class Comment;
}

namespace engine3D {
class SceneNode;
}

namespace core {

class TextEntity;

// The plan's marker of a numbered note: a screen-constant icon tinted with one of the preset
// colours and the note's number, shown in 2D only and dragged while selected.
class CommentEntity : public ElementEntity {
public:
    // Half the icon's side before the screen scale is applied, so the whole square is 75 wide, or
    // 52.5 on a phone.
    static constexpr float kHalfSide = 37.5f;
    static constexpr float kPhoneHalfSide = 26.25f;
    static constexpr float kHeight = 12.0f;
    // The largest finite float, used as the sentinel for no drag in progress.
    static constexpr float kNoDrag = 3.4028235e38f;
    // Allowed difference per channel when a colour is matched to a preset.
    static constexpr float kColorTolerance = 0.01f;

    CommentEntity(arch::Comment* comment, StoreyNode* node);
    ~CommentEntity() override;

    // Null when there is no element or it is not a comment.
    arch::Comment* getComment() const;
    engine3D::SceneNode* getNode() const { return m_node.get(); }
    // Null until the first update: parts take the engine.
    SubEntity* getMarkerPart() const { return m_markerPart; }
    TextEntity* getTextEntity() const { return m_textEntity.get(); }
    // The preset a colour matches, or -1: blue, green, red, yellow in that order.
    static int presetFor(const math::Vector4<float>& colour);
    static const math::Vector4<float>& preset(int index);

    CommentEntity* asCommentEntity() override { return this; }
    const CommentEntity* asCommentEntity() const override { return this; }
    bool acceptsMaterialDragTarget(SubEntity*, const void*, engine3D::Material*, bool) override { return false; }
    void onDragBegin(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    int onDragEnd(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    int onDragMove(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    void update() override;
    void onStoreyActivityChanged(bool active) override;
    void onStoreyFadeApplied(float fade) override;
    void onSelected() override;
    void onDeselected() override;

    math::Transform3<float> transformBinding();
    void onTransformChanged();
    math::Vector4<float> colorBinding();
    void onColorChanged();
    int numberBinding();
    void onNumberChanged();
    bool visibleBinding();
    void onVisibleChanged();

private:
    void createParts();

    // Made by createSubEntity; the destructor here doesn't delete it.
    SubEntity* m_markerPart = nullptr;
    std::unique_ptr<engine3D::SceneNode> m_node;
    // A raw pointer but owned: the destructor deletes it after the text has been detached.
    engine3D::SceneNode* m_textNode = nullptr;
    std::unique_ptr<TextEntity> m_textEntity;
    // Comment position minus grabbed point, in scene axes.
    math::Vector3<float> m_dragOffset{kNoDrag, kNoDrag, kNoDrag};
    // Comment position when the drag began, in scene axes; holds kNoDrag between drags.
    math::Vector3<float> m_dragStart{kNoDrag, kNoDrag, kNoDrag};
    // Opened only when the comment is selected as the drag begins, and ended by onDragEnd.
    Transaction m_drag;
    utilities::Property<math::Transform3<float>, CommentEntity, &CommentEntity::transformBinding,
                        &CommentEntity::onTransformChanged>
        m_transform{this};
    utilities::Property<math::Vector4<float>, CommentEntity, &CommentEntity::colorBinding,
                        &CommentEntity::onColorChanged>
        m_color{this};
    utilities::Property<int, CommentEntity, &CommentEntity::numberBinding, &CommentEntity::onNumberChanged> m_number{
        this};
    utilities::Property<bool, CommentEntity, &CommentEntity::visibleBinding, &CommentEntity::onVisibleChanged>
        m_visible{this};
};

} // namespace core
