#pragma once

#include <memory>

#include "Core/Entities/TranslateGripWire.h"
#include "Core/Session/EditSession.h"
#include "Math/Vector3.h"

namespace core {

class SceneManager;
class WireEntity;

// The handles on a selected wire's ends: a drag of one is one undo step, cancelled when the
// wire ends up too short.
class WireGrips : public TranslateGripWireListener {
public:
    explicit WireGrips(SceneManager& scene);
    ~WireGrips();
    TranslateGripWire* get(int end) const { return m_grips[end & 1].get(); }
    void update();

    void onTranslateBegin(TranslateGripWire* grip) override;
    void onTranslate(TranslateGripWire* grip, const math::Vector3<float>& displacement) override;
    void onTranslateEnd(TranslateGripWire* grip) override;

private:
    WireEntity* selectedWireEntity() const;

    SceneManager& m_scene;
    std::unique_ptr<TranslateGripWire> m_grips[2];
    Transaction m_drag;
};

} // namespace core
