/*
 * Keeps one site's ground mesh up to date: a large square with holes where the followed storey and
 * its objects cut it, plus a frame just above it. The site reports the active storey; follow then
 * moves the storey listener and marks the mesh dirty. The rebuild waits for update, which reads
 * the properties: their bindings recompute holes and visibility, and the material's slot applies
 * the material. Without detected driver capabilities the triangles are still computed, but no
 * buffers are made.
 */
#include "Core/Entities/GroundEntity.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Architecture/Architecture.h"
#include "Architecture/Object.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/CELShadingPostEffect.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/Material.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/SAOPostEffect.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Math/GeometryAlgo.h"
#include "Platform/Logger.h"
#include "Engine3D/ResourceLoader.h"
#include "Platform/ResourcesManager.h"
#include "Platform/StringUtils.h"

namespace core {

namespace {

// Lifts the frame just off the ground plane at height 0; at the same height the two surfaces would
// flicker through each other.
constexpr float kLimitHeight = 0.0015f;

// Plan x becomes scene z and plan y becomes scene x: the plan point (2, 5) at height 0 lands at
// (5, 0, 2). The way back, in objectCuts, has to mirror this swap.
math::Vector3<float> toScene(const math::Vector2f& p, float height) { return {p.y, height, p.x}; }

// The corners run counter-clockwise from the lowest one, an order plainSquare relies on when it
// picks corners by index.
math::Polygon2f squareRing(float h)
{
    math::Polygon2f ring;
    ring.push_back({-h, -h});
    ring.push_back({h, -h});
    ring.push_back({h, h});
    ring.push_back({-h, h});
    return ring;
}

// Splits the square along the diagonal from corner 0 to corner 2, giving six points, or two
// triangles. The assignment replaces whatever out held, including the leftovers of a failed
// triangulation.
void plainSquare(std::vector<math::Vector2f>& out)
{
    const math::Polygon2f s = squareRing(GroundEntity::kHalfSide);
    out = {s[0], s[1], s[2], s[2], s[3], s[0]};
}

// The model is z-up, the scene y-up: a scene vector is the model vector rotated one place.
math::Transform3f sceneTransformOf(const math::Transform3f& t)
{
    // A model position (1, 2, 3) becomes (2, 3, 1). Shifting all three axes round one place is
    // itself a rotation, so handedness is kept and the quaternion needs no sign change: w stays
    // and its vector part shifts like the position. Scale has to follow the same order.
    math::Transform3f s;
    s.position = {t.position.y, t.position.z, t.position.x};
    s.orientation = math::Quaternion<float>(t.orientation.w, t.orientation.y, t.orientation.z, t.orientation.x);
    s.scale = {t.scale.y, t.scale.z, t.scale.x};
    return s;
}

} // namespace

GroundEntity::GroundEntity(ArchitectureSite& site)
    : Entity(KindGround, &site.getContext()), m_context(site.getContext()), m_site(&site)
{
    m_mesh = createSubEntity("mesh");
    m_mesh->getMaterial()->setShader("auto 3D");
    m_mesh->setPickable(true);
    m_mesh->getMaterial()->setLineWidth(-0.1f);
    m_limit = createSubEntity("groundLimit");
    m_limit->getMaterial()->setShader("DiffuseColor");
    m_limit->getMaterial()->setDiffuseColor(1.0f, 0.0f, 0.0f, 0.5f);
    buildLimit();
    if (m_site) {
        m_site->addListener(this);
        if (arch::Environment* env = environment()) {
            env->addListener(this);
            m_listenedEnvironment = env;
        }
        // A storey may already be active before this listener was added, and no notice would come
        // for it, so the handler is called by hand once.
        onActiveStoreyNodeChanged(m_site->getActiveStoreyNode());
    }
    onEnteredScene(m_context.getEditionModeState());
}

GroundEntity::~GroundEntity()
{
    // The listener is removed only if the site still returns the very environment it was added to.
    // Otherwise the stored pointer may refer to a destroyed object and is only compared, not used.
    if (m_listenedEnvironment && m_site && environment() == m_listenedEnvironment)
        m_listenedEnvironment->removeListener(this);
    // With no active node groundStoreyNode returns null, so follow takes this object off the
    // storey's listeners.
    onActiveStoreyNodeChanged(nullptr);
    if (m_site)
        m_site->removeListener(this);
    // The rebuild listed these renderables in the screen effects; they are taken out again before
    // the entity goes.
    releaseMeshRenderables();
}

void GroundEntity::releaseMeshRenderables()
{
    for (std::size_t i = 0; i < m_mesh->getRenderableCount(); ++i)
        listInScreenEffects(m_mesh->getRenderableEntity(i), false);
}

// Null as long as the site has no architecture or the architecture has no environment, so callers
// test the result.
arch::Environment* GroundEntity::environment() const
{
    arch::Architecture* architecture = m_site ? m_site->getArchitecture() : nullptr;
    return architecture ? architecture->getEnvironment() : nullptr;
}

void GroundEntity::markEnvironmentDirty()
{
    if (arch::Environment* env = environment())
        env->markDirty();
}

void GroundEntity::update()
{
    Entity::update();
    // The environment may come after the site.
    if (!m_listenedEnvironment && m_site)
        if (arch::Environment* env = environment()) {
            env->addListener(this);
            m_listenedEnvironment = env;
        }
    // The values are thrown away: reading is what brings a stale property up to date, and the work
    // is done inside the bindings and the material's slot. Dropping one of these reads would leave
    // that aspect of the ground stale.
    m_materialName.get();
    m_subEntititesVisibleDirty.get();
    m_groundSubEntityDirty.get();
}

void GroundEntity::buildLimit()
{
    // No buffer can be built before the driver is detected; the limit part then simply stays
    // without a renderable.
    if (!engine3D::RenderDriver::capabilitiesDetected())
        return;
    // Half sides in metres: the inner edge encloses the 100 m square, and the frame is 0.5 m wide
    // outside it.
    const float in = 50.0f, out = 50.5f;
    // Four trapezoids that meet along the corner diagonals. They share edges but do not overlap,
    // which matters because the colour is half transparent and an overlap would show as a darker
    // patch.
    const math::Vector2f quads[4][4] = {
        {{-out, -out}, {-in, -in}, {-in, in}, {-out, out}},
        {{out, out}, {in, in}, {in, -in}, {out, -out}},
        {{out, -out}, {in, -in}, {-in, -in}, {-out, -out}},
        {{-out, out}, {-in, in}, {in, in}, {out, out}},
    };
    engine3D::MeshData mesh;
    for (const auto& quad : quads) {
        math::Vector3<float> corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = {quad[i].x, kLimitHeight, quad[i].y};
        mesh.appendQuad(corners);
    }
    mesh.setAllNormals({0.0f, 1.0f, 0.0f});
    mesh.computePlanarUVs({1.0f, 1.0f}, 0.0f);
    auto renderable = new engine3D::RenderableEntity("GroundLimit");
    renderable->setFaceCulling(false);
    renderable->setGeometry(engine3D::buildGeometryBuffer(mesh, false, engine3D::EBufferUsage::StaticDraw));
    renderable->updateBoundingBox();
    m_limit->addRenderable(renderable);
}

// ---------------------------------------------------------------------------------------------
// Material

std::string GroundEntity::materialNameBinding()
{
    // An empty name, whether from a missing environment or from one without a material, makes the
    // slot below fall back on the skin.
    arch::Environment* env = environment();
    return env ? env->getMaterial() : std::string();
}

void GroundEntity::onMaterialNameChanged()
{
    if (!engine3D::RenderDriver::capabilitiesDetected())
        return;
    const std::string name = m_materialName.getStoredValue();
    engine3D::Material* material = m_mesh->getMaterial();
    const bool resources = platform::ResourcesManager::instance() != nullptr;
    if (!name.empty()) {
        if (resources)
            engine3D::ResourceLoader::loadNamedMaterial(name, *material);
        // Set after the load, so this shader holds whatever the named material brought with it.
        material->setShader("auto 3D");
        return;
    }
    SkinManager* skins = services().skins;
    const std::string path = skins ? skins->groundMaterial.get() : std::string();
    // Puts the colour back to white first, as an earlier named material may have left a tint that
    // would colour the skin's texture.
    material->setDiffuseColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (path.empty())
        return;
    // A path that gets this far is not empty, so skins is not null here. A plain image is used as
    // a texture, while a "mat" file is loaded by name with its last four characters cut off:
    // "grass.mat" loads "grass".
    if (utilities::fileExtension(path) != "mat") {
        material->setShader("auto 3D");
        material->setTexture(skins->resolvePath(path), true, true);
    } else if (resources) {
        engine3D::ResourceLoader::loadNamedMaterial(path.substr(0, path.size() - 4), *material);
    }
}

// Previews the material by really setting it on the environment inside a transaction. Leaving
// cancels that transaction and dropping ends it with true, so the three handlers must agree on
// flag: when it is set, none of them touches the transaction.
bool GroundEntity::onMaterialDragEnter(SubEntity*, const void*, engine3D::Material* material, bool flag)
{
    arch::Environment* env = environment();
    if (!flag && env && material) {
        // A second enter while the transaction is open goes on in the same one, so the whole drag
        // stays a single step.
        if (!m_materialDrag.isOpen())
            m_materialDrag = m_context.getSession().begin("Ground material");
        // The material's own name, as the walls take it (see the room entity).
        env->setMaterial(material->getName().empty() ? droppedMaterialName(material) : material->getName(), true);
    }
    return true;
}

void GroundEntity::onMaterialDragLeave(SubEntity*, const void*, engine3D::Material*, bool flag)
{
    if (!flag)
        m_materialDrag.cancel();
}

void GroundEntity::onMaterialDrop(SubEntity* part, const void* hit, engine3D::Material* material, bool flag)
{
    if (!flag)
        m_materialDrag.end(true);
    Entity::onMaterialDrop(part, hit, material, flag);
}

// ---------------------------------------------------------------------------------------------
// Visibility and mesh

unsigned GroundEntity::subEntititesVisibleDirtyBinding()
{
    const EEditionModeState m = m_context.getEditionModeState();
    // Outside visitor mode and captures, modes 2, 5 and 6 hide both parts, mode 0 shows only the
    // frame, and modes 3, 4 and those above 6 show both. Mode 1 shows the ground, and the frame
    // too unless the camera is in first person.
    const bool meshVisible = m == 1 || m == 3 || m == 4 || m > 6;
    const bool capturing = SceneQueries::capturingMode(services()) != ThumbnailManager::CapturingNone;
    const bool visitor = m_context.isInVisitorMode();
    CameraManager* cameras = services().camera;
    const bool firstPerson = cameras && cameras->getPerspectiveCameraState() == FPSCamera;
    const bool limitVisible =
        !visitor && !capturing && m != 2 && m != 5 && m != 6 && !(m == 1 && firstPerson);
    m_mesh->setVisible(meshVisible);
    m_limit->setVisible(limitVisible);
    // The property exists for its side effects; the counter only has to differ from the stored
    // value, so wrapping round does no harm.
    return m_subEntititesVisibleDirty.getStoredValue() + 1;
}

void GroundEntity::objectCuts(const arch::Object* object, std::vector<math::MultiPolygonf>& out) const
{
    ObjectBooleanManager* booleans = services().booleans;
    if (!object || !booleans)
        return;
    // The volume points are wanted in scene axes, so the object's model placement is converted
    // before it is applied.
    const math::Transform3f placement = sceneTransformOf(object->getTransform());
    std::vector<math::Vector3<float>> points;
    for (const Boolean3D* volume : booleans->getVolumes(object->typeName())) {
        if (!volume || volume->getKind() != Boolean3D::KindFloors)
            continue;
        points.clear();
        volume->transformPoints(placement, points);
        // Every three points form one triangle; an incomplete group at the end is ignored.
        for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
            math::Polygon2f ring;
            // Drops the height and undoes the swap of toScene: scene z is plan x, scene x is plan
            // y.
            for (std::size_t k = 0; k < 3; ++k)
                ring.push_back({points[i + k].z, points[i + k].x});
            const float area = math::Polygon2f::getSignedArea(ring);
            // Faces seen edge-on from above cut nothing.
            if (std::fabs(area) < 1e-6f)
                continue;
            // The top and bottom faces of a closed volume project with opposite windings. Turning
            // the negative ones round gives every contour the same sense before the difference is
            // taken.
            if (area < 0.0f)
                std::reverse(ring.begin(), ring.end());
            // Each triangle goes out as a cut of its own, so top and bottom faces that cover the
            // same spot overlap here; merging them is left to the polygon difference.
            math::MultiPolygonf cut;
            cut.addContour(ring);
            out.push_back(cut);
        }
    }
}

bool GroundEntity::groundTriangles(const std::vector<math::MultiPolygonf>& cuts, std::vector<math::Vector2f>& out)
{
    out.clear();
    // With nothing to cut, the polygon operations are skipped and cannot fail.
    if (cuts.empty()) {
        plainSquare(out);
        return true;
    }
    math::MultiPolygonf square;
    square.addContour(squareRing(kHalfSide));
    GeometryAlgo::MultiPolygonList remaining;
    if (!GeometryAlgo::differencePolygons(square, cuts, remaining) || !GeometryAlgo::triangulateAll(remaining, out)) {
        LOG_ERROR("The ground's holes could not be cut; the plain ground is shown");
        plainSquare(out);
        return false;
    }
    return true;
}

unsigned GroundEntity::groundSubEntityDirtyBinding()
{
    const unsigned next = m_groundSubEntityDirty.getStoredValue() + 1;
    // In 2D mode the buffers, the triangle count and the lights stay as the last rebuild left
    // them.
    if (m_context.getEditionModeState() == EditionModeStateEditionMode2D)
        return next;
    std::vector<math::MultiPolygonf> cuts;
    if (m_followed && m_followed->getStorey()) {
        arch::Storey* storey = m_followed->getStorey();
        // Starts from the storey's own outline; the objects' cuts are then appended to this local
        // list, not to the storey's.
        cuts = storey->getGeometry();
        for (const arch::Object* object : storey->getObjects())
            objectCuts(object, cuts);
    }
    std::vector<math::Vector2f> triangles;
    groundTriangles(cuts, triangles);
    // Set ahead of the driver test, so the count is right even when no buffers can be made.
    m_triangleCount = triangles.size() / 3;
    if (!engine3D::RenderDriver::capabilitiesDetected())
        return next;

    // A ground with many holes passes the 16-bit index range: it is cut into several buffers.
    const std::size_t chunk = kVerticesPerBuffer - kVerticesPerBuffer % 3;
    // Counts the buffers filled. With 90,000 vertices the first takes 65,535 and the second
    // 24,465, so it ends at 2. If the cuts leave no ground at all it stays 0 and the loop at the
    // end removes every renderable.
    std::size_t used = 0;
    for (std::size_t begin = 0; begin < triangles.size(); begin += chunk, ++used) {
        const std::size_t end = std::min(triangles.size(), begin + chunk);
        engine3D::MeshData mesh;
        std::vector<math::Vector3<float>> corners;
        corners.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i)
            corners.push_back(toScene(triangles[i], 0.0f));
        mesh.appendTriangles(corners);
        mesh.setAllNormals({0.0f, 1.0f, 0.0f});
        mesh.computePlanarUVs({1.0f, 1.0f}, 0.0f);
        // Renderables of the last rebuild are used again by position; new ones are made only past
        // the end of the list.
        engine3D::RenderableEntity* renderable =
            used < m_mesh->getRenderableCount() ? m_mesh->getRenderableEntity(used) : nullptr;
        if (!renderable) {
            renderable = new engine3D::RenderableEntity("Ground");
            renderable->setSortOrder(std::numeric_limits<float>::max());
            renderable->setGeometry(engine3D::buildGeometryBuffer(mesh, false, engine3D::EBufferUsage::DynamicDraw));
            renderable->updateBoundingBox();
            m_mesh->addRenderable(renderable);
            listInScreenEffects(renderable, true);
        } else {
            engine3D::GeometryBuffer* geometry = renderable->getGeometry();
            // The existing buffer is refilled where possible, and a new one is built only if there
            // is none or the refill fails.
            if (!geometry || !engine3D::fillGeometryBuffer(mesh, *geometry))
                renderable->setGeometry(engine3D::buildGeometryBuffer(mesh, false, engine3D::EBufferUsage::DynamicDraw));
            renderable->updateBoundingBox();
            m_mesh->refreshRenderable(used);
        }
    }
    // Removes what a larger ground left behind, from the end so that the positions in use do not
    // shift. The pointer has to leave both the screen effects and the part before it is deleted.
    while (m_mesh->getRenderableCount() > used) {
        engine3D::RenderableEntity* extra = m_mesh->getRenderableEntity(m_mesh->getRenderableCount() - 1);
        listInScreenEffects(extra, false);
        m_mesh->removeRenderable(extra);
        delete extra;
    }
    // The sun is added again below on each rebuild; without clearing first it would pile up.
    m_mesh->clearLights();
    // Through the setters: they carry the switches into the pass, without which the sun and the
    // ambient never reach the ground and it draws black.
    m_mesh->setTinted(true);
    m_mesh->setSunLit(true);
    m_mesh->setProperty(SubEntity::PropertyCastsShadows, false);
    if (SceneRegistry* scene = services().sceneRegistry)
        if (engine3D::Light* sun = scene->getSunLight())
            m_mesh->addShadowLight(sun);
    return next;
}

// ---------------------------------------------------------------------------------------------
// Followed storey

namespace {

// The comparison is exact: a storey at 0.01 m does not count as standing on the ground.
bool standsOnTheGround(const StoreyNode* node)
{
    return node && node->getStorey() && node->getStorey()->getAltitude() == 0.0f;
}

} // namespace

StoreyNode* GroundEntity::groundStoreyNode(StoreyNode* active, const StoreyNode* leaving) const
{
    // Without a storey being edited the site is coming or going: nothing to follow.
    if (!m_site || !active)
        return nullptr;
    // The active node wins if it qualifies. With the active storey at 3 m and another at 0 m, the
    // loop below finds the lower one. The leaving node is passed over in both places, since the
    // site may still list it while reporting its removal.
    if (active != leaving && standsOnTheGround(active))
        return active;
    for (const auto& entry : m_site->getStoreyNodes())
        if (entry.second != leaving && standsOnTheGround(entry.second))
            return entry.second;
    return nullptr;
}

void GroundEntity::follow(StoreyNode* node)
{
    // Staying on the same node must not add the listener a second time or force a rebuild.
    if (node == m_followed)
        return;
    if (m_followed) {
        if (arch::Storey* storey = m_followed->getStorey())
            storey->removeListener(this);
        m_followed = nullptr;
    }
    if (node) {
        m_followed = node;
        // The storey cannot be null here, because groundStoreyNode only returns nodes that have
        // one.
        node->getStorey()->addListener(this);
        for (arch::Room* room : node->getStorey()->getRooms())
            onRoomCreated(room);
    }
    markEnvironmentDirty();
    // Marked after m_followed has changed, as the rebuild takes its holes from that node.
    m_groundSubEntityDirty.markDirty();
}

// The ground storey keeps its holes while a storey above is edited: its floors lie at the
// ground's height and would be covered by it.
void GroundEntity::onActiveStoreyNodeChanged(StoreyNode* node) { follow(groundStoreyNode(node, nullptr)); }

void GroundEntity::onStoreyNodeRemoved(StoreyNode* node)
{
    // The removal of any other node leaves the choice as it is. The leaving node may also be the
    // active one, so it is passed along to be excluded.
    if (node == m_followed)
        follow(groundStoreyNode(m_site ? m_site->getActiveStoreyNode() : nullptr, node));
}

void GroundEntity::onRoomCreated(arch::Room*) { markEnvironmentDirty(); }

void GroundEntity::onRoomDestroyed(arch::Room*) { markEnvironmentDirty(); }

} // namespace core
