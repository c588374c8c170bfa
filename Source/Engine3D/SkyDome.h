#pragma once

#include <cstdint>
#include <memory>

#include "Engine3D/Scene/MovableObject.h"

namespace engine3D {

class Material;
class Renderable;
class ShaderProgram;

// The sky behind everything: a textured dome, a flat ground hemisphere, an additive sun glow,
// a star sphere and the sun disk, queued into the sky group in that drawing order. The
// day-time simulation turns its parts and feeds the shaders the sun height.
class SkyDome : public MovableObject {
public:
    SkyDome();
    ~SkyDome() override;

    void updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t mask) override;

    Renderable* sky() const { return m_sky.get(); }
    Renderable* ground() const { return m_ground.get(); }
    Renderable* sunDome() const { return m_sunDome.get(); }
    Renderable* stars() const { return m_stars.get(); }
    Renderable* sunDisk() const { return m_sunDisk.get(); }
    bool isVisible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    // False when the sky textures were missing: the dome then queues nothing.
    bool isReady() const { return m_ready; }

    ShaderProgram* getSkyShaderProgram();
    ShaderProgram* getGroundShaderProgram();
    ShaderProgram* getSunDomeShaderProgram();
    ShaderProgram* getStarsShaderProgram();
    ShaderProgram* getSunDiskShaderProgram();

private:
    enum EProgram { PROGRAM_SKY, PROGRAM_GROUND, PROGRAM_SUN_DOME, PROGRAM_STARS, PROGRAM_SUN_DISK, PROGRAM_COUNT };
    ShaderProgram* program(EProgram which, const char* fragment, const char* label, bool textured);
    void buildGeometry();
    void buildSunDisk();
    void setUpMaterials();

    std::unique_ptr<Renderable> m_sky;
    std::unique_ptr<Renderable> m_stars;
    std::unique_ptr<Renderable> m_sunDome;
    std::unique_ptr<Renderable> m_sunDisk;
    std::unique_ptr<Renderable> m_ground;
    std::unique_ptr<Material> m_materials[5];
    ShaderProgram* m_programs[PROGRAM_COUNT] = {};
    bool m_visible = true;
    bool m_ready = false;
};

} // namespace engine3D
