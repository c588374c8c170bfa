#pragma once

#include <array>
#include <memory>

#include "Core/Presentation/ApplicationTypes.h"
#include "Core/Entities/Entity.h"
#include "Core/Entities/RotateGrip.h"
#include "Core/Entities/ScaleGrip.h"
#include "Core/Entities/TranslateGrip.h"
#include "Core/Entities/TranslateGripWire.h"
#include "Math/AABB3.h"
#include "Math/Transform3.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace arch {
class Element;
class Object;
} // namespace arch

namespace engine3D {
class SceneNode;
} // namespace engine3D

namespace utilities {
class UndoCommandGroup;
} // namespace utilities

namespace core {

class CotationEntity;
class EditorContext;
class ElementEntity;

// The handles around a selected object or plan image: a contour band, a rotation handle, a
// move handle, ten scale handles and six dimension lines. One set for the whole scene; it
// follows the selection by itself. All geometry is in the scene's frame (y up).
class ObjectGrips : public Entity,
                                  public RotateGripListener,
                                  public TranslateGripListener,
                                  public ScaleGripListener {
public:
    static constexpr int kScaleGripCount = 10;
    static constexpr int kCotationCount = 6;
    // The grip kinds in list order: sides 0-3, corners 4-7 (listed 4, 6, 5, 7), top 8, bottom 17.
    static constexpr std::array<int, kScaleGripCount> kScaleGripKinds{{0, 1, 2, 3, 4, 6, 5, 7, 8, 17}};
    static constexpr float kMinimumFactor = 0.2f;
    static constexpr float kMinimumSide = 70.0f;
    static constexpr float kBandInset = 9.0f;
    static constexpr float kBandWidth = 10.0f;
    static constexpr float kMoveGripSize = 37.5f;

    explicit ObjectGrips(EditorContext& context);
    ~ObjectGrips() override;
    ObjectGrips(const ObjectGrips&) = delete;
    ObjectGrips& operator=(const ObjectGrips&) = delete;

    // Builds the grips, contour and dimension lines under `root` (once).
    void enterScene(engine3D::SceneNode* root);
    void exitScene();
    void update(EEditionModeState mode, float dt, float value);
    using Entity::update;

    void onRotateBegin(RotateGrip* grip) override;
    void onRotate(RotateGrip* grip, float angle) override;
    void onRotateEnd(RotateGrip* grip) override;
    void onScaleBegin(ScaleGrip* grip) override;
    void onScaleUpdate(ScaleGrip* grip, const math::Vector3<float>& displacement) override;
    void onScaleEnd(ScaleGrip* grip) override;
    void onTranslateBegin(TranslateGrip* grip) override;
    void onTranslate(TranslateGrip* grip, const math::Vector3<float>& displacement) override;
    void onTranslateEnd(TranslateGrip* grip) override;

    RotateGrip* getRotateGrip() const { return m_rotateGrip.get(); }
    TranslateGrip* getMoveGrip() const { return m_moveGrip.get(); }
    ScaleGrip* getScaleGrip(int index) const;
    CotationEntity* getCotation(int index) const;
    engine3D::SceneNode* getMoveGripNode() const { return m_moveNode; }
    bool isMoveGripAttached() const { return m_moveAttached; }
    // The footprint's corners after enlarging, in the scene; valid after a placement.
    const std::array<math::Vector3<float>, 4>& getFootprint() const { return m_footprint; }

    // The heading a rotation by `angle` from `startHeading` ends at, in 15 degree steps when
    // snapping; the start heading when the angle is not finite.
    static float rotatedHeading(float startHeading, float angle, bool snap);
    // The transform a scale grip of `kind` dragged by `localDrag` (in the start orientation's
    // frame) gives; the box is the element's unscaled local box in scene axes. In the plan
    // view a corner keeps the start height.
    static math::Transform3<float> scaledTransform(const math::Transform3<float>& start,
                                                   const math::AABB3<float>& box, int kind,
                                                   const math::Vector3<float>& localDrag, bool planView);
    // The outward direction of a scale grip kind in the element's rotated (unscaled) frame.
    static math::Vector3<float> gripDirection(int kind);

    unsigned int dirtyBinding();
    unsigned int renderingStateDirtyBinding();
    void emptySlot() {}

private:
    struct Selected {
        ElementEntity* entity = nullptr;
        arch::Object* object = nullptr;
        arch::Element* element = nullptr;
        bool plan = false;
    };
    Selected firstSelected() const;
    math::Transform3<float> elementTransform(const Selected& selected) const;
    math::AABB3<float> elementBox(const Selected& selected) const;
    void applyTransform(const Selected& selected, const math::Transform3<float>& transform);
    void detachFromWall(const Selected& selected);
    void hideAll();
    void place(const Selected& selected);
    void buildContour(const math::Vector3<float> inner[4], const math::Vector3<float> outer[4], float height);

    engine3D::SceneNode* m_rotateNode = nullptr;
    std::unique_ptr<RotateGrip> m_rotateGrip;
    std::array<std::unique_ptr<ScaleGrip>, kScaleGripCount> m_scaleGrips;
    engine3D::SceneNode* m_moveNode = nullptr;
    std::unique_ptr<TranslateGrip> m_moveGrip;
    bool m_moveAttached = false;
    SubEntity* m_contour[4] = {nullptr, nullptr, nullptr, nullptr};
    math::Transform3<float> m_rotationStart;
    math::Transform3<float> m_scaleStart;
    engine3D::SceneNode* m_dimensionNodes[2] = {nullptr, nullptr};
    std::array<std::unique_ptr<CotationEntity>, kCotationCount> m_cotations;
    std::array<math::Vector3<float>, 4> m_footprint{};
    EditorContext& m_context;
    bool m_inScene = false;
    // Until the binding has run once it is re-run every frame.
    bool m_selectionRead = false;
    bool m_lastScaling = false;
    utilities::Property<unsigned int, ObjectGrips, &ObjectGrips::dirtyBinding, &ObjectGrips::emptySlot> m_dirty{this};
    utilities::Property<unsigned int, ObjectGrips, &ObjectGrips::renderingStateDirtyBinding, &ObjectGrips::emptySlot>
        m_renderingStateDirty{this};
};

} // namespace core
