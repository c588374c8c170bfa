#pragma once

#include <memory>

#include "Core/Entities/TranslateGripWire.h"
#include "Core/Session/EditSession.h"
#include "Math/Vector3.h"

namespace core {

class CameraManager;
class EditorContext;
class SceneRegistry;
class WireEntity;

// The handles on a selected wire's ends: a drag of one is one undo step, cancelled when the
// wire ends up too short.
class WireGrips : public TranslateGripWireListener {
public:
    WireGrips(EditorContext& context, SceneRegistry& scene, CameraManager& camera);
    ~WireGrips();
    TranslateGripWire* get(int end) const { return m_grips[end & 1].get(); }
    void update();

    void onTranslateBegin(TranslateGripWire* grip) override;
    void onTranslate(TranslateGripWire* grip, const math::Vector3<float>& displacement) override;
    void onTranslateEnd(TranslateGripWire* grip) override;

private:
    WireEntity* selectedWireEntity() const;

    EditorContext& m_context;
    SceneRegistry& m_scene;
    CameraManager& m_camera;
    std::unique_ptr<TranslateGripWire> m_grips[2];
    Transaction m_drag;
};

} // namespace core
