/*
 * Declares a draggable picture and the interface through which it reports its drags. The grip
 * passes the begin, the moves and the end on to one listener, which does the actual moving.
 * Visibility and scale are properties with bindings, brought up to date when update reads them.
 */
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>

#include "Core/Entities/Entity.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace engine3D {
class SceneNode;
}

namespace core {

class EditorContext;

class TranslateGrip;

class TranslateGripListener {
public:
    virtual void onTranslateBegin(TranslateGrip* grip) = 0;
    // The displacement since the drag began.
    virtual void onTranslate(TranslateGrip* grip, const math::Vector3<float>& displacement) = 0;
    virtual void onTranslateEnd(TranslateGrip* grip) = 0;

protected:
    // Protected and not virtual: a listener can't be deleted through this interface, so its
    // lifetime stays with its owner.
    ~TranslateGripListener() = default;
};

// A picture the user drags to move something; it never touches the model itself, its
// listener does.
class TranslateGrip : public Entity {
public:
    // The values index the names in partName; a direction of 3 or more is taken as DirectionAll.
    enum EDirection : std::uint32_t { DirectionHorizontal = 0, DirectionVertical = 1, DirectionAll = 2 };
    // Put in all three coordinates, it marks the absence of a drag.
    static constexpr float kNoDrag = FLT_MAX;
    static constexpr float kAxisHalfWidth = 10.0f;
    static constexpr float kQuadHeight = 5.0f;

    TranslateGrip(std::uint32_t direction, const std::string& picture, float size, EditorContext& context);
    ~TranslateGrip() override;

    static const char* partName(std::uint32_t direction);

    // Held as a plain pointer and not deleted by the grip; null turns the reports off. The
    // listener must stay valid for as long as it is set.
    void setListener(TranslateGripListener* listener) { m_listener = listener; }
    TranslateGripListener* getListener() const { return m_listener; }
    std::uint32_t getDirection() const { return m_direction; }
    SubEntity* getMainPart() const { return m_mainPart; }
    SubEntity* getOverlayPart() const { return m_overlayPart; }

    void attachTo(engine3D::SceneNode* node);
    void detachFrom(engine3D::SceneNode* node);
    bool isDragging() const;

    void setVisible(bool visible) override;
    void onDragBegin(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    int onDragEnd(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    int onDragMove(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    void update() override;

    unsigned int visibleDirtyBinding();
    unsigned int scaleDirtyBinding();

private:
    std::uint32_t m_direction;
    SubEntity* m_mainPart = nullptr;
    SubEntity* m_overlayPart = nullptr;
    TranslateGripListener* m_listener = nullptr;
    // The start point during a drag and the no-drag mark otherwise, also after an attach or
    // detach.
    utilities::BasicProperty<math::Vector3<float>, TranslateGrip, &TranslateGrip::emptySlot> m_dragOrigin;
    utilities::BasicProperty<bool, TranslateGrip, &TranslateGrip::emptySlot> m_visibleRequest;
    utilities::Property<unsigned int, TranslateGrip, &TranslateGrip::visibleDirtyBinding, &TranslateGrip::emptySlot>
        m_visibleDirty;
    utilities::Property<unsigned int, TranslateGrip, &TranslateGrip::scaleDirtyBinding, &TranslateGrip::emptySlot>
        m_scaleDirty;
};

} // namespace core
