/*
 * Declares the grip for one end of a wire and the interface through which it reports drags. The
 * owner gives it an index, a listener and a wire entity; the scene then drives it through the drag
 * overrides and update(). The grip changes no wire itself: it passes displacements on, and moving
 * the end is left to the listener.
 */
#pragma once

#include <cstdint>

#include "Core/Entities/Entity.h"
#include "Core/Entities/TranslateGrip.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace core {

class EditorContext;

class TranslateGripWire;
class WireEntity;

// Receives begin, then any number of moves, then end. The end call is left out if the wire
// vanished during the drag. The destructor is protected and not virtual, so a listener can't be
// deleted through this type and the grip doesn't own it.
class TranslateGripWireListener {
public:
    virtual void onTranslateBegin(TranslateGripWire* grip) = 0;
    virtual void onTranslate(TranslateGripWire* grip, const math::Vector3<float>& displacement) = 0;
    virtual void onTranslateEnd(TranslateGripWire* grip) = 0;

protected:
    ~TranslateGripWireListener() = default;
};

// The square at one end of a selected wire, dragged to move that end; coloured by the
// wire's validity. It does nothing once its wire is gone.
class TranslateGripWire : public Entity {
public:
    // In the node's own units, before the screen scale is applied.
    static constexpr float kHalfSide = 14.0f;
    // Height added to the wire's end point, along y.
    static constexpr float kLift = 20.0f;
    static constexpr int kRenderGroup = 6;

    TranslateGripWire(std::uint8_t index, TranslateGripWireListener* listener, EditorContext& context);
    ~TranslateGripWire() override;

    std::uint8_t getIndex() const { return m_index; }
    // Null is accepted: drags are then tracked but reported to nobody.
    void setListener(TranslateGripWireListener* listener) { m_listener = listener; }
    void setWireEntity(WireEntity* entity) { m_wireEntity.set(entity); }
    WireEntity* getWireEntity() const { return m_wireEntity.getStoredValue(); }
    SubEntity* getPart() const { return m_part; }
    bool isDragging() const;

    void updateRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t mask) override;
    void setVisible(bool visible) override;
    void onDragBegin(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    int onDragEnd(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    int onDragMove(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    void update() override;

    unsigned int transformDirtyBinding();
    unsigned int visibleDirtyBinding();
    unsigned int renderingStateDirtyBinding();

private:
    bool wireGone() const;

    SubEntity* m_part = nullptr;
    std::uint8_t m_index;
    TranslateGripWireListener* m_listener;
    // Point where the current drag began, or the no-drag sentinel.
    utilities::BasicProperty<math::Vector3<float>, TranslateGripWire, &TranslateGripWire::emptySlot> m_dragOrigin;
    utilities::Property<unsigned int, TranslateGripWire, &TranslateGripWire::transformDirtyBinding,
                        &TranslateGripWire::emptySlot>
        m_transformDirty;
    // What the caller asked for; visibleDirtyBinding() combines it with the editor's state before
    // the square shows.
    utilities::BasicProperty<bool, TranslateGripWire, &TranslateGripWire::emptySlot> m_visibleRequest;
    utilities::Property<unsigned int, TranslateGripWire, &TranslateGripWire::visibleDirtyBinding,
                        &TranslateGripWire::emptySlot>
        m_visibleDirty;
    utilities::Property<unsigned int, TranslateGripWire, &TranslateGripWire::renderingStateDirtyBinding,
                        &TranslateGripWire::emptySlot>
        m_renderingStateDirty;
    utilities::BasicProperty<WireEntity*, TranslateGripWire, &TranslateGripWire::emptySlot> m_wireEntity;
};

} // namespace core
