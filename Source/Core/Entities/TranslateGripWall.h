#pragma once

#include <cstdint>

#include "Core/Entities/Entity.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace core {

class EditorContext;
class WallEntity;

// The flat handle on top of a selected wall, one per face, by which the user pushes the wall
// sideways. The selection tool knows it by its kind and moves the wall itself; the grip only
// stands on the wall's face and keeps its size on screen.
class TranslateGripWall : public Entity {
public:
    static constexpr std::uint32_t kGripRenderMask = 512u;
    static constexpr int kOverlay3DOrthoGroup = 6;

    TranslateGripWall(int side, EditorContext& context);
    ~TranslateGripWall() override;

    void updateRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t mask) override;
    void setVisible(bool visible) override;
    void update() override;

    void setWallEntity(WallEntity* wall);
    WallEntity* getWallEntity() const { return m_wallEntity.get(); }
    int getSide() const { return m_side; }
    SubEntity* getPart() const { return m_part; }
    // How far it reaches out of the wall's face, in plan units at its on-screen scale.
    float getWidth() const;
    bool isDragging() const;

    unsigned int visibleDirtyBinding();
    unsigned int transformDirtyBinding();

private:
    EditorContext& m_context;
    SubEntity* m_part = nullptr;
    utilities::BasicProperty<math::Vector3<float>, TranslateGripWall, &TranslateGripWall::emptySlot> m_dragOrigin;
    std::uint8_t m_side;
    utilities::BasicProperty<bool, TranslateGripWall, &TranslateGripWall::emptySlot> m_visibleRequest{this, false};
    utilities::Property<unsigned int, TranslateGripWall, &TranslateGripWall::visibleDirtyBinding,
                        &TranslateGripWall::emptySlot>
        m_visibleDirty{this};
    utilities::Property<unsigned int, TranslateGripWall, &TranslateGripWall::transformDirtyBinding,
                        &TranslateGripWall::emptySlot>
        m_transformDirty{this};
    utilities::BasicProperty<WallEntity*, TranslateGripWall, &TranslateGripWall::emptySlot> m_wallEntity{this,
                                                                                                          nullptr};
};

} // namespace core
