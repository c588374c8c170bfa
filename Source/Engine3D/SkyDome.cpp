/*
 * Builds the meshes, materials and shaders of a sky made of five parts and adds them to a render
 * queue on draw passes. The constructor works in a fixed order: materials and dome meshes, then
 * the two textures that decide whether the sky can be shown, then shaders, blending and the sun
 * disk. m_ready turns true only at the end of that path, and updateRenderQueue() checks it, so a
 * half-built sky is not queued. Programs are created on first request and then kept until the
 * destructor.
 */
#include "Engine3D/SkyDome.h"

#include <cmath>
#include <string>
#include <vector>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/Renderable.h"
#include "Platform/Logger.h"

namespace engine3D {

namespace {

// The vertex count is 33 * 32 + 33 = 1089, so the largest index is 1088 and fits 16 bits. Raising
// either number has to keep (kColumns + 1) * (kRings + 1) at or below 65536.
constexpr int kColumns = 32;
constexpr int kRings = 32;
constexpr float kRadius = 10.0f;
constexpr float kPi = 3.14159265358979f;

enum EShape { SHAPE_SKY, SHAPE_GROUND, SHAPE_STARS, SHAPE_SUN_DOME };

struct Vertex {
    float x, y, z, u, v;
};

// A dome or sphere of 33 columns by 32 rings plus one closing vertex per column at the pole.
std::unique_ptr<GeometryBuffer> sphere(EShape shape, EBufferUsage usage)
{
    std::vector<Vertex> vertices;
    vertices.reserve((kColumns + 1) * kRings + kColumns + 1);
    const bool full = shape == SHAPE_STARS || shape == SHAPE_SUN_DOME;
    // Column 32 stands at the same place as column 0 but at the other end of the u range; sharing
    // one vertex would squeeze the whole texture backwards into the last column.
    for (int i = 0; i <= kColumns; ++i) {
        const float theta = 2.0f * kPi * static_cast<float>(i) / kColumns;
        for (int j = 0; j < kRings; ++j) {
            const float fj = static_cast<float>(j) / kRings;
            // Full spheres start at the bottom pole, -90 degrees, and half domes at the horizon.
            // The loop stops one step short of the top: j = 31 gives 84.375 degrees on a sphere
            // and 87.1875 on a dome, and the pole vertices close the rest.
            const float phi = full ? kPi * fj - kPi / 2 : (kPi / 2) * fj;
            const float y = (shape == SHAPE_GROUND ? -kRadius : kRadius) * std::sin(phi);
            const float fi = static_cast<float>(i) / kColumns;
            float u = 1.0f - fi;
            if (shape == SHAPE_STARS)
                u = fi;
            else if (shape == SHAPE_SUN_DOME)
                u = (1.0f - fi) / 2;
            vertices.push_back({kRadius * std::cos(theta) * std::cos(phi), y,
                                -kRadius * std::sin(theta) * std::cos(phi), u, fj});
        }
    }
    const float poleY = shape == SHAPE_GROUND ? -kRadius : kRadius;
    for (int k = 0; k <= kColumns; ++k) {
        const float fk = static_cast<float>(k) / kColumns;
        const float u = shape == SHAPE_STARS ? fk + 0.5f / 33 : 1.0f + 0.5f / 33 - fk;
        vertices.push_back({0.0f, poleY, 0.0f, u, 1.0f});
    }
    std::vector<std::uint16_t> indices;
    for (int i = 0; i < kColumns; ++i) {
        for (int j = 0; j < kRings - 1; ++j) {
            // Vertices lie column after column, so adding 32 moves to the next column at the same
            // ring. For i = 1, j = 2, a is 34 and b is 66, giving the triangles 34, 66, 67 and 34,
            // 67, 35.
            const auto a = static_cast<std::uint16_t>(i * kRings + j);
            const auto b = static_cast<std::uint16_t>((i + 1) * kRings + j);
            indices.insert(indices.end(), {a, b, static_cast<std::uint16_t>(b + 1), a,
                                           static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(a + 1)});
        }
        // The last ring meets the pole vertices, which begin at 33 * 32 = 1056; column 0 gives 31,
        // 63, 1056.
        indices.insert(indices.end(), {static_cast<std::uint16_t>(i * kRings + kRings - 1),
                                       static_cast<std::uint16_t>((i + 1) * kRings + kRings - 1),
                                       static_cast<std::uint16_t>((kColumns + 1) * kRings + i)});
    }
    auto buffer = std::make_unique<GeometryBuffer>(VertexFormat::get(VAM_POSITION3D | VAM_TEXCOORD0),
                                                   EPrimitive::Triangles, usage);
    buffer->setData(vertices.size(), vertices.data(), indices.size(), indices.data());
    return buffer;
}

Texture* texture(const char* name, int minFilter, int magFilter, int wrap)
{
    Texture* t = TextureManager::instance().getRelative(name, 4, 0, 2);
    if (t) {
        t->setMinFilter(minFilter);
        t->setMagFilter(magFilter);
        t->setWrapS(wrap);
        t->setWrapT(wrap);
    }
    return t;
}

const char* const kVertexTextured =
    "attribute highp vec3 in_position3D;attribute highp vec2 in_texCoord0;"
    "uniform highp mat4 u_viewProjectionMatrix;uniform highp mat4 u_modelMatrix;varying highp vec2 v_texCoord0;"
    "void main(){v_texCoord0=in_texCoord0;"
    "gl_Position=u_viewProjectionMatrix*u_modelMatrix*vec4(in_position3D,1.0);}";
const char* const kVertexPlain =
    "attribute highp vec3 in_position3D;uniform highp mat4 u_viewProjectionMatrix;uniform highp mat4 u_modelMatrix;"
    "void main(){gl_Position=u_viewProjectionMatrix*u_modelMatrix*vec4(in_position3D,1.0);}";

} // namespace

SkyDome::SkyDome()
    : m_sky(new Renderable("SkyDome::Sky")), m_stars(new Renderable("SkyDome::Stars")),
      m_sunDome(new Renderable("SkyDome::SunDome")), m_sunDisk(new Renderable()),
      m_ground(new Renderable("SkyDome::Ground"))
{
    setVisibilityMask(1);
    // The ground mirrors y but keeps the index order, which reverses the winding of its triangles,
    // so one culling side would not suit all four.
    for (Renderable* r : {m_sky.get(), m_ground.get(), m_stars.get(), m_sunDome.get()})
        r->setFaceCulling(false);
    for (auto& m : m_materials)
        m.reset(new Material());
    // The material slots are fixed: 0 sky, 1 ground, 2 sun dome, 3 stars, 4 sun disk.
    // setUpMaterials() uses the same numbers, so change both together.
    m_sky->setMaterial(m_materials[0].get());
    m_ground->setMaterial(m_materials[1].get());
    m_sunDome->setMaterial(m_materials[2].get());
    m_stars->setMaterial(m_materials[3].get());
    m_sunDisk->setMaterial(m_materials[4].get());
    buildGeometry();

    Texture* clearSky = texture("3D/clear_sky.webp", FILTER_LINEAR_MIPMAP_LINEAR, FILTER_LINEAR, WRAP_CLAMP_TO_EDGE);
    Texture* clouds = clearSky ? texture("3D/clouddome.webp", FILTER_LINEAR, FILTER_LINEAR, WRAP_REPEAT) : nullptr;
    if (!clearSky) {
        LOG_INFO("Error loading texture '3D/clear_sky.webp'");
        // Leaves m_ready false, with no programs set on the passes and no geometry on the sun
        // disk.
        return;
    }
    if (!clouds) {
        LOG_INFO("Error loading texture '3D/clouddome.webp'");
        return;
    }
    Pass* sky = m_materials[0]->getPass();
    sky->setTexture(0, clearSky);
    sky->setTexture(1, clouds);
    setUpMaterials();
    buildSunDisk();
    m_ready = true;
}

SkyDome::~SkyDome()
{
    // The passes hold their own uses of the programs; these are the dome's.
    for (ShaderProgram*& p : m_programs) {
        if (p)
            ShaderProgramCache::instance().releaseProgram(p);
        p = nullptr;
    }
    // m_materials is declared after the renderables and so destroyed before them; detaching first
    // keeps them from pointing at dead materials.
    for (Renderable* r : {m_sky.get(), m_ground.get(), m_stars.get(), m_sunDome.get(), m_sunDisk.get()})
        r->setMaterial(nullptr);
}

void SkyDome::buildGeometry()
{
    m_sky->setGeometry(sphere(SHAPE_SKY, EBufferUsage::DynamicDraw));
    m_ground->setGeometry(sphere(SHAPE_GROUND, EBufferUsage::StaticDraw));
    m_stars->setGeometry(sphere(SHAPE_STARS, EBufferUsage::StaticDraw));
    m_sunDome->setGeometry(sphere(SHAPE_SUN_DOME, EBufferUsage::StaticDraw));
}

void SkyDome::buildSunDisk()
{
    const Vertex quad[4] = {{-0.2f, -0.1f, -0.2f, 0, 0}, {0.2f, -0.1f, -0.2f, 1, 0},
                            {0.2f, -0.1f, 0.2f, 1, 1}, {-0.2f, -0.1f, 0.2f, 0, 1}};
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    auto buffer = std::make_unique<GeometryBuffer>(VertexFormat::get(VAM_POSITION3D | VAM_TEXCOORD0),
                                                   EPrimitive::Triangles, EBufferUsage::StaticDraw);
    buffer->setData(4, quad, 6, indices);
    m_sunDisk->setGeometry(std::move(buffer));
}

void SkyDome::setUpMaterials()
{
    ShaderProgramCache& cache = ShaderProgramCache::instance();
    Pass* sky = m_materials[0]->getPass();
    // The getter returns the program on the dome's own use; retainProgram() takes another for the
    // pass, so the two can be given up separately.
    sky->setShaderProgram(cache.retainProgram(getSkyShaderProgram()));
    // The sky shader writes alpha 1, so this blend works out as source * 1 + target * 0 and the
    // sky replaces what was there.
    sky->setBlendFunction(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);

    Pass* ground = m_materials[1]->getPass();
    ground->setShaderProgram(cache.retainProgram(getGroundShaderProgram()));

    Pass* sunDome = m_materials[2]->getPass();
    sunDome->setShaderProgram(cache.retainProgram(getSunDomeShaderProgram()));
    sunDome->setTexture(0, texture("3D/sun_gradient.webp", FILTER_LINEAR, FILTER_LINEAR, WRAP_CLAMP_TO_EDGE));
    // Added colour can only brighten, so black parts of the gradient leave the sky as it is. The
    // last two factors, for alpha in OpenGL's order, replace the alpha instead of adding it.
    sunDome->setBlendFunctionSeparate(EBlendEquation::Add, EBlendEquation::Add, EBlendFactor::One, EBlendFactor::One,
                                      EBlendFactor::One, EBlendFactor::Zero);

    Pass* stars = m_materials[3]->getPass();
    stars->setShaderProgram(cache.retainProgram(getStarsShaderProgram()));
    stars->setTexture(0, texture("3D/stars2.webp", FILTER_NEAREST, FILTER_NEAREST, WRAP_REPEAT));
    stars->setBlendFunctionSeparate(EBlendEquation::Add, EBlendEquation::Add, EBlendFactor::One, EBlendFactor::One,
                                    EBlendFactor::One, EBlendFactor::One);

    Pass* sunDisk = m_materials[4]->getPass();
    sunDisk->setShaderProgram(cache.retainProgram(getSunDiskShaderProgram()));
    sunDisk->setTexture(0, texture("3D/sun_disk.webp", FILTER_LINEAR, FILTER_LINEAR, WRAP_CLAMP_TO_EDGE));
    sunDisk->setTexture(1, texture("3D/sun_gradient.webp", FILTER_LINEAR, FILTER_LINEAR, WRAP_CLAMP_TO_EDGE));
    sunDisk->setBlendFunctionSeparate(EBlendEquation::Add, EBlendEquation::Add, EBlendFactor::One, EBlendFactor::One,
                                      EBlendFactor::One, EBlendFactor::Zero);
}

void SkyDome::updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t)
{
    if (pass != RENDER_PASS_DRAW || !m_visible || !m_ready || !queue)
        return;
    RenderGroup* found = queue->getGroup(0);
    RenderableGroup* group = found ? found->asRenderableGroup() : nullptr;
    if (!group)
        return;
    // The order matters: the sky overwrites the target, so it goes first, and the glow, stars and
    // sun disk add their light to what is already there. The group receives raw pointers; the dome
    // keeps ownership.
    for (Renderable* r : {m_sky.get(), m_ground.get(), m_sunDome.get(), m_stars.get(), m_sunDisk.get()})
        group->addRenderable(r);
}

ShaderProgram* SkyDome::program(EProgram which, const char* fragment, const char* label, bool textured)
{
    // Asks the cache once and keeps the result, so the other arguments count only on that first
    // call. A null result is not remembered: the next call tries again.
    if (!m_programs[which])
        m_programs[which] = ShaderProgramCache::instance().getProgram(textured ? kVertexTextured : kVertexPlain,
                                                                      fragment, false, label);
    return m_programs[which];
}

ShaderProgram* SkyDome::getSkyShaderProgram()
{
    // The texture column comes from u_custom0 and the row from the vertex, so the dome has one
    // colour per height and u_custom0 moves the whole sky through the texture.
    return program(PROGRAM_SKY,
                   "uniform highp sampler2D u_texture0;uniform highp float u_custom0;uniform highp float u_custom1;"
                   "uniform highp float u_custom2;varying highp vec2 v_texCoord0;"
                   "void main(){gl_FragColor=vec4(texture2D(u_texture0,vec2(u_custom0,v_texCoord0.y)).rgb,1.0);}",
                   "SkyDome::getSkyShaderProgram", true);
}

ShaderProgram* SkyDome::getGroundShaderProgram()
{
    return program(PROGRAM_GROUND, "uniform highp vec4 u_diffuseColor;void main(){gl_FragColor=u_diffuseColor;}",
                   "SkyDome::getGroundShaderProgram", false);
}

ShaderProgram* SkyDome::getSunDomeShaderProgram()
{
    return program(PROGRAM_SUN_DOME,
                   "uniform highp sampler2D u_texture0;uniform highp float u_custom0;varying highp vec2 v_texCoord0;"
                   "void main(){gl_FragColor=texture2D(u_texture0,vec2(u_custom0,v_texCoord0.y))*0.2;}",
                   "SkyDome::getSunDomeShaderProgram", true);
}

ShaderProgram* SkyDome::getStarsShaderProgram()
{
    // Stars stay black up to u_custom0 = 0.5, which also keeps negative numbers out of the square
    // root. At 1.0, r is sqrt(0.25) = 0.5, so a texel of 1.0 stays 1.0 and one of 0.5 drops to
    // 0.25: faint texels fade more than bright ones.
    return program(PROGRAM_STARS,
                   "uniform highp sampler2D u_texture0;uniform highp float u_custom0;varying highp vec2 v_texCoord0;"
                   "void main(){highp vec4 t=texture2D(u_texture0,v_texCoord0);"
                   "highp float r=u_custom0<=0.5?0.0:sqrt((u_custom0-0.5)*0.5);"
                   "gl_FragColor=vec4(t.rgb*2.0*t.rgb*r,t.a);}",
                   "SkyDome::getStarsShaderProgram", true);
}

ShaderProgram* SkyDome::getSunDiskShaderProgram()
{
    // The disk texture's red channel is the mask: where it is 0 the output is black, which adds
    // nothing under the additive blend, so the edge needs no alpha. The colour is one gradient
    // sample near v = 1, with u_custom0 halved, so 1.0 reads the middle.
    return program(PROGRAM_SUN_DISK,
                   "uniform highp sampler2D u_texture0;uniform highp sampler2D u_texture1;uniform highp float u_custom0;"
                   "varying highp vec2 v_texCoord0;"
                   "void main(){highp float a=texture2D(u_texture0,v_texCoord0).r;"
                   "gl_FragColor=vec4(texture2D(u_texture1,vec2(u_custom0*0.5,0.999)).rgb*a,1.0);}",
                   "SkyDome::getSunDiskShaderProgram", true);
}

} // namespace engine3D
