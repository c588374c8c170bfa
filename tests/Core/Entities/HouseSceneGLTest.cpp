/*
 * Loads the default house into a running application on a GL target and checks what its walls,
 * rooms, objects, comments and lamps show in the plan, in 3D and from other storeys. The fixture
 * owns the application and the objects it depends on. The tests change the model, the mode or the
 * engine's switches, usually run an update so the scene follows, and then read visibility,
 * opacity, geometry, picks or captured pixels. Free helpers turn model elements into their
 * entities and sum up what a storey shows or answers to a click. Settings, shadow maps and engine
 * flags are shared beyond a single check, so a test that alters them puts them back.
 */
#include "DefaultHouse.h"
#include "Engine3D/GLFixture.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "Architecture/Comment.h"
#include "Architecture/Object.h"
#include "Architecture/Shallow.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Presentation/Settings.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/CommentEntity.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/GroundEntity.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/FakeCameraClock.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Entities/WallEntity.h"
#include "Engine3D/FramebufferTarget.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/Material.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Core/Entities/LightManager.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/Light.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/ResourcesManager.h"
#include "Utilities/UndoStack.h"
#include "support/TestSupport.h"

using core::RoomEntity;
using core::SubEntity;
using core::WallEntity;
using engine3D::Light;

namespace {

// Read back from where it draws, as a window's target is.
struct Target : dmvtest::FramebufferTarget<engine3D::RenderTarget, 640, 480> {
    engine3D::FramebufferHandle readFramebuffer() override { return framebuffer(); }
};

// The catalogue's default house (two rooms, doors, windows) opened in the editor's own view.
class HouseSceneGLTest : public dmvtest::GLFixture {
protected:
    // The order matters: the resources and the boolean manager exist before the application is
    // built, and the catalogue and the sized target are in place before the house is opened with
    // them.
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        booleans = std::make_unique<core::ObjectBooleanManager>();
        application = std::make_unique<core::Application>();
        application->getSession().setModelCatalogue(&openingKinds);
        target = std::make_unique<Target>();
        target->setSize(640, 480);
        node = dmvtest::openDefaultHouse(*application, *target, scratch);
        // A fatal failure here leaves SetUp at once, and the framework then skips the test body
        // but still runs TearDown. The tests can therefore use node without checking it.
        ASSERT_NE(node, nullptr);
        // A step of zero seconds brings the entities up to date with the loaded house without
        // moving time on.
        application->update(0.0f);
    }
    // Takes things down in the reverse of the order they were made: the application goes before
    // the target it draws to and before the boolean manager.
    void TearDown() override
    {
        // The camera manager may still point at the fixture's clock, so the pointer is cleared
        // while both exist.
        if (application->getCameraManager())
            application->getCameraManager()->setClock(nullptr);
        application->terminate();
        application.reset();
        target.reset();
        booleans.reset();
    }

    // Into 3D as the user goes, the camera's transition run to its end on a clock of our own.
    bool enterThreeDimensions()
    {
        // The clock has to be in place before the switch, so that the transition is timed by it
        // from its first frame.
        application->getCameraManager()->setClock(&clock);
        application->switchTo3DMode();
        // The mode changes only when the transition ends, so frames are run until it does. The
        // limit of 300 frames of 20 ms is 6 simulated seconds; past it the function returns false,
        // which is why callers assert on the result instead of hanging.
        for (int frame = 0; frame < 300 && application->getEditionModeState() != core::EditionModeStateEditionMode3D;
             ++frame)
            nextFrame();
        return application->getEditionModeState() == core::EditionModeStateEditionMode3D;
    }
    void nextFrame()
    {
        // Both calls describe the same frame, 20 ms on the clock and 0.02 s for the update. Change
        // them together, or the camera and the rest of the scene run at different speeds.
        clock.advance(20);
        application->update(0.02f);
    }

    // A capture of the view, kept when DMV_KEEP_SHOTS names a folder.
    QImage shoot(const std::string& name)
    {
        // The image is read back from the file that the capture wrote. If that fails the result is
        // a null image, which callers must test for before looking at pixels.
        const std::string path = scratch.file(name);
        EXPECT_TRUE(application->getThumbnailManager()->captureView(path));
        // QFile::copy does not overwrite, so a shot already in that folder under the same name
        // stays as it was.
        if (const char* keep = std::getenv("DMV_KEEP_SHOTS"))
            QFile::copy(QString::fromStdString(path), QString::fromStdString(std::string(keep) + "/" + name));
        return QImage(QString::fromStdString(path));
    }
    static std::size_t vertices(const core::SubEntity* part)
    {
        // Counts only renderables that are enabled and have geometry. A null part counts as 0, so
        // a check for more than 0 fails on a missing part instead of crashing.
        std::size_t count = 0;
        for (std::size_t i = 0; part && i < part->getRenderableCount(); ++i)
            if (const engine3D::RenderableEntity* r = part->getRenderableEntity(i))
                if (r->isEnabled() && r->getGeometry())
                    count += r->getGeometry()->vertexCount();
        return count;
    }
    // Pixels that differ from the top-left one (the background).
    static int drawnPixels(const QImage& image)
    {
        // The image must not be null, and nothing may be drawn in its top-left corner, or drawing
        // and background would trade places in the count.
        const QRgb background = image.pixel(0, 0);
        // Every second pixel is sampled in both directions, so the result is about a quarter of
        // the drawn area. A 640 by 480 image gives 320 * 240 = 76800 samples, and a threshold of
        // 200 stands for roughly 800 pixels.
        int count = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                count += image.pixel(x, y) != background ? 1 : 0;
        return count;
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::ObjectBooleanManager> booleans;
    // Given to the session by address, so it is declared ahead of the application and outlives it.
    dmvtest::OpeningsByName openingKinds;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<Target> target;
    // Points into the scene and is not owned here. The test that loads a project looks its storey
    // up again instead of going on with this pointer.
    core::StoreyNode* node = nullptr;
    // Members are destroyed in reverse order, so the clock is the first to go; TearDown has
    // detached it from the camera manager by then.
    FakeCameraClock clock;
};

TEST_F(HouseSceneGLTest, WallsAppearInThePlanAndInThreeDimensionsWithTheirOpeningsCut)
{
    const core::StoreyNode::EntityList& walls = node->getWallEntities();
    ASSERT_GE(walls.size(), 7u);
    for (core::ElementEntity* element : walls) {
        WallEntity* wall = element->asWallEntity();
        ASSERT_NE(wall, nullptr);
        EXPECT_TRUE(wall->getSubEntity("fill")->isVisible());
        EXPECT_GT(vertices(wall->getSubEntity("fill")), 0u);
        EXPECT_GT(vertices(wall->getSubEntity("stroke")), 0u);
    }
    const QImage plan = shoot("house_plan.png");
    ASSERT_FALSE(plan.isNull());
    EXPECT_GT(drawnPixels(plan), 200);

    ASSERT_TRUE(enterThreeDimensions());
    core::CameraManager* camera = application->getCameraManager();
    int cut = 0;
    for (core::ElementEntity* element : walls) {
        WallEntity* wall = element->asWallEntity();
        EXPECT_FALSE(wall->getSubEntity("fill")->isVisible());
        EXPECT_TRUE(wall->getFace(WallEntity::FaceRight)->isVisible());
        arch::Wall* model = wall->getWall();
        if (!model || model->attachedElementCount() == 0)
            continue;
        // A wall with openings loses their area on both long sides and gains reveals.
        const math::Segment2f axis = model->segment();
        // The area of the side without any opening, taken along the wall's axis: a wall 4 long and
        // 2.5 high gives 10.
        const float full = (axis.end - axis.start).length() * model->getHeight();
        const float right = wall->getFaceArea(WallEntity::FaceRight);
        // The slack of 1 makes this a rough upper bound that only catches a face far too large.
        // The cut itself is shown by the vertex count that follows.
        EXPECT_LT(right, full + 1.0f);
        // A plain rectangle is two triangles and needs at most 6 vertices, so a larger count means
        // that the side was split around an opening.
        if (vertices(wall->getFace(WallEntity::FaceRight)) > 6u)
            ++cut;
    }
    // Without this the test would pass even if no wall had an opening to look at.
    EXPECT_GT(cut, 0);
    // Low over a corner, so the faces and their openings show.
    camera->setOrbitPitch(-0.3f);
    camera->setOrbitDistance(13.0f);
    camera->setOrbitTarget({2.5f, 1.0f, 4.0f});
    for (int frame = 0; frame < 5; ++frame)
        nextFrame();
    const QImage house = shoot("house_3d.png");
    ASSERT_FALSE(house.isNull());
    EXPECT_GT(drawnPixels(house), 500);
}

TEST_F(HouseSceneGLTest, WallsOfOtherStoreysFadeByWhereTheyStand)
{
    core::ArchitectureSite* site =
        application->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    // A copy of the list, not a reference, so that adding storeys further down cannot change it
    // under the test.
    const core::StoreyNode::EntityList walls = node->getWallEntities();
    ASSERT_FALSE(walls.empty());
    // Reads the factor afresh at each call. For these walls at altitude 0 it is 1 while their
    // storey is active, 0.5 when the active one lies above at 2.5, and 0 when it lies below at
    // -2.5.
    auto factor = [&] { return walls[0]->getSubEntity("fill")->getOpacityFactor(); };
    EXPECT_FLOAT_EQ(factor(), 1.0f);

    // A storey above becomes the active one: the ground floor's walls are drawn at half.
    arch::Storey* upper = site->getArchitecture()->createStorey(2.5f);
    ASSERT_NE(upper, nullptr);
    application->update(0.0f);
    ASSERT_NE(site->getActiveStoreyNode(), node);
    EXPECT_FLOAT_EQ(factor(), 0.5f);
    EXPECT_FLOAT_EQ(walls[0]->getSubEntity("stroke")->getOpacityFactor(), 0.5f);

    // From a new storey below, the storeys above show nothing of their walls.
    ASSERT_NE(site->getArchitecture()->createStorey(-2.5f), nullptr);
    application->update(0.0f);
    EXPECT_FLOAT_EQ(factor(), 0.0f);
    EXPECT_FLOAT_EQ(walls[0]->getSubEntity("stroke")->getOpacityFactor(), 0.0f);
}

TEST_F(HouseSceneGLTest, AStoreyAboveTheOneEditedCoversNothingInThePlan)
{
    core::ArchitectureSite* site =
        application->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    // What the house's storey draws in the plan: room fills, the objects' plan pictures and
    // models (this house's walls show no dimension lines without the settings).
    auto drawn = [&] {
        // The three counts are returned in this order, and the index printed on failure as "kind"
        // refers to it: 0 for rooms, 1 for plan pictures, 2 for models.
        int rooms = 0, objects = 0, models = 0;
        for (core::ElementEntity* element : node->getEntities()) {
            if (element->asRoomEntity())
                rooms += element->getSubEntity("fill")->isVisible() ? 1 : 0;
            if (core::ObjectEntity* object = element->asObjectEntity()) {
                core::SubEntity* top = object->getSubEntity("topView");
                objects += top && top->isVisible() ? 1 : 0;
                const auto& parts = object->getMaterialParts();
                // The first material part stands for the whole model. Openings with a cut volume
                // hide their model in the plan, so this count has to come from the other objects.
                models += !parts.empty() && parts.front()->isVisible() ? 1 : 0;
            }
        }
        return std::vector<int>{rooms, objects, models};
    };
    application->update(0.0f);
    const std::vector<int> own = drawn();
    // Each count must start above zero, otherwise the later comparison with zeros would hold
    // without anything having been hidden.
    for (std::size_t i = 0; i < own.size(); ++i)
        EXPECT_GT(own[i], 0) << "kind " << i;

    // Edited from a storey below, the house would lie over it.
    arch::Storey* below = site->getArchitecture()->createStorey(-2.5f);
    ASSERT_NE(below, nullptr);
    application->update(0.0f);
    ASSERT_NE(site->getActiveStoreyNode(), node);
    EXPECT_EQ(drawn(), std::vector<int>(own.size(), 0));

    // Back on it, all of it shows again.
    site->setActiveStorey(node->getStorey());
    application->update(0.0f);
    // Compared with the counts taken at the start, so a storey that comes back only in part fails
    // too.
    EXPECT_EQ(drawn(), own);
}

// Edited from the storey above, the house below shows faded under it, but none of its words:
// its room names and wall lengths would be written over the same places of the storey edited.
TEST_F(HouseSceneGLTest, FromTheStoreyAboveTheNamesAndLengthsOfTheOneBelowAreNotWritten)
{
    core::ArchitectureSite* site =
        application->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    core::Settings settings;
    settings.setRoomNameDisplayed(true);
    settings.setWallCotationsDisplayed(true);
    core::Services& services = application->getContext().services();
    // Puts the previous settings back when the test ends, also when an ASSERT leaves it early. It
    // is declared after the local settings and so is destroyed before them, which keeps the
    // services from pointing at a dead object.
    struct Handed {
        core::Services& services;
        core::Settings* previous;
        ~Handed() { services.settings = previous; }
    } handed{services, services.settings};
    services.settings = &settings;
    // Names are counted by their visible label, lengths by whether the wall has the line part at
    // all. A wall whose line exists but is hidden would therefore still count as written.
    auto written = [&] {
        int names = 0, lengths = 0;
        for (core::ElementEntity* element : node->getEntities())
            if (core::RoomEntity* room = element->asRoomEntity())
                names += room->getLabel() && room->getLabel()->isVisible() ? 1 : 0;
        for (core::ElementEntity* element : node->getWallEntities())
            for (const char* line : {"leftLine", "rightLine"})
                lengths += element->getSubEntity(line) ? 1 : 0;
        return std::vector<int>{names, lengths};
    };
    arch::Storey* upper = site->getArchitecture()->createStorey(2.7f);
    ASSERT_NE(upper, nullptr);
    application->update(0.0f);
    ASSERT_NE(site->getActiveStoreyNode(), node);
    EXPECT_EQ(written(), std::vector<int>(2, 0));

    // Back on it, its words are written; up again, they go.
    site->setActiveStorey(node->getStorey());
    application->update(0.0f);
    // Both counts must be above zero here, which shows that the zeros seen from the upper storey
    // come from the storey and not from settings that had no effect.
    const std::vector<int> own = written();
    EXPECT_GT(own[0], 0) << "no room name on the storey edited";
    EXPECT_GT(own[1], 0) << "no wall length on the storey edited";
    site->setActiveStorey(upper);
    application->update(0.0f);
    EXPECT_EQ(written(), std::vector<int>(2, 0));
}

// The kinds of the entities of a storey that the view picks anywhere over it.
std::map<std::string, int> pickedOn(core::Application& application, const core::StoreyNode* node, int width, int height)
{
    // The view is drawn first, so that the picks are made against the scene as it now stands.
    application.render();
    std::map<std::string, int> kinds;
    // Picks on a grid of 4 pixels starting at 2, which for 640 by 480 is 160 * 120 = 19200 picks.
    // A part thinner than 4 pixels can fall between them.
    for (int y = 2; y < height; y += 4)
        for (int x = 2; x < width; x += 4) {
            const SubEntity* part = application.getSceneManager()->pickSubEntity({x, y}, nullptr);
            // The cast gives null for parts whose owner is not an element. These are passed over,
            // as are elements of other storeys, so an empty result means only that this storey was
            // not hit.
            auto* entity = part ? dynamic_cast<const core::ElementEntity*>(part->getOwner()) : nullptr;
            if (!entity || entity->getStoreyNode() != node)
                continue;
            // Counts hits, not entities: one long wall adds many. A kind that was not hit has no
            // key, so callers test count before they use at, which would throw.
            ++kinds[entity->asWallEntity() ? "wall" : entity->asRoomEntity() ? "room" : entity->asObjectEntity() ? "object"
                    : entity->asCommentEntity() ? "comment" : "other"];
        }
    return kinds;
}

// The opacity factors of the parts a storey shows, its comments' words included.
std::set<float> fadesOn(const core::StoreyNode* node)
{
    // Equal factors fall together in the set, so comparing it with a single value checks two
    // things at once: something is shown, and nothing shown has another strength. Exact comparison
    // works because 0.5 and 1 have exact float values.
    std::set<float> fades;
    const auto add = [&](const core::Entity& entity) {
        for (const auto& entry : entity.getSubEntities())
            if (entry.second->isVisible() && entry.second->getRenderableCount() > 0)
                fades.insert(entry.second->getOpacityFactor());
    };
    for (core::ElementEntity* entity : node->getEntities()) {
        add(*entity);
        // The words of a comment belong to a separate text entity and are not among the comment's
        // own parts.
        if (core::CommentEntity* comment = entity->asCommentEntity())
            add(*comment->getTextEntity());
    }
    // A wall that is also in the first list does no harm, since adding the same factor twice
    // leaves the set unchanged.
    for (core::ElementEntity* wall : node->getWallEntities())
        add(*wall);
    return fades;
}

// Seen from the storey above, all that the storey below shows in the plan (walls, rooms, doors
// and windows with their swings, comments and their words) is drawn at half strength and none
// of it answers a click. Opened again with the storey above edited, the one below picked
// answers in full.
TEST_F(HouseSceneGLTest, FromTheStoreyAboveEverythingBelowIsFadedAndNeverPicked)
{
    core::ArchitectureSite* site =
        application->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    arch::ShallowComment note;
    note.position = {1.0f, 1.0f, 0.0f};
    note.text = "below";
    ASSERT_NE(node->getStorey()->createCommentWithoutCommand(note), nullptr);
    for (int frame = 0; frame < 2; ++frame)
        application->update(0.0f);
    const std::map<std::string, int> own = pickedOn(*application, node, 640, 480);
    for (const char* kind : {"wall", "room", "object", "comment"})
        EXPECT_GT(own.count(kind) ? own.at(kind) : 0, 0) << kind << " is not picked on its own storey";
    // The starting state has to be full strength throughout, so that the 0.5 found later is the
    // work of the new storey.
    EXPECT_EQ(fadesOn(node), std::set<float>{1.0f});

    ASSERT_NE(site->getArchitecture()->createStorey(2.5f), nullptr);
    for (int frame = 0; frame < 2; ++frame)
        application->update(0.0f);
    ASSERT_NE(site->getActiveStoreyNode(), node);
    EXPECT_EQ(fadesOn(node), std::set<float>{0.5f});
    EXPECT_TRUE(pickedOn(*application, node, 640, 480).empty());

    const std::string path = scratch.file("two-storeys.proto");
    ASSERT_TRUE(application->saveProject(path, false));
    ASSERT_TRUE(application->loadProject(path));
    ASSERT_TRUE(application->activateStorey(0));
    for (int frame = 0; frame < 2; ++frame)
        application->update(0.0f);
    // Loading replaces the project, so the site is fetched again and the storey is taken from it.
    // The altitude check then confirms that index 0 is the ground floor and not the storey added
    // at 2.5.
    site = application->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    const core::StoreyNode* again = site->getActiveStoreyNode();
    ASSERT_EQ(again->getStorey()->getAltitude(), 0.0f);
    EXPECT_EQ(fadesOn(again), std::set<float>{1.0f});
    const std::map<std::string, int> reopened = pickedOn(*application, again, 640, 480);
    for (const char* kind : {"wall", "room", "object", "comment"})
        EXPECT_GT(reopened.count(kind) ? reopened.at(kind) : 0, 0) << kind << " is not picked once the storey is picked";

    // In 3D the storey below stands whole under the one edited.
    ASSERT_TRUE(application->activateStorey(1));
    ASSERT_TRUE(enterThreeDimensions());
    EXPECT_EQ(fadesOn(again), std::set<float>{1.0f});
}

TEST_F(HouseSceneGLTest, AMaterialDraggedOverAnObjectIsOneStepOnlyWhenDropped)
{
    core::ObjectEntity* entity = nullptr;
    for (core::ElementEntity* element : node->getEntities())
        if (core::ObjectEntity* object = element->asObjectEntity())
            if (!object->getMaterialParts().empty()) {
                entity = object;
                break;
            }
    ASSERT_NE(entity, nullptr);
    arch::Object* object = entity->getObject();
    core::SubEntity* part = entity->getMaterialParts().front();
    engine3D::Material dragged;
    dragged.setName("paint_white");
    // A copy, because the drag writes to the object's own map and the test needs the state from
    // before it.
    const arch::Object::Materials before = object->getMaterials();
    utilities::UndoStack* history = application->getUndoStack();
    const std::int32_t index = history->getIndex();

    // Entering already writes the material to the model as a preview. Leaving must put the old map
    // back, add no undo step and leave no command group open, or later edits would be gathered
    // into it.
    EXPECT_TRUE(entity->onMaterialDragEnter(part, nullptr, &dragged, false));
    EXPECT_EQ(object->getMaterials().at(part->getName()), "paint_white");
    entity->onMaterialDragLeave(part, nullptr, &dragged, false);
    EXPECT_EQ(object->getMaterials(), before);
    EXPECT_EQ(history->getIndex(), index);
    EXPECT_FALSE(application->hasCommandGroup());

    EXPECT_TRUE(entity->onMaterialDragEnter(part, nullptr, &dragged, false));
    entity->onMaterialDrop(part, nullptr, &dragged, false);
    // The second enter and the drop together make exactly one step, so the single undo below
    // returns to the materials from before the drag and not to the preview.
    EXPECT_EQ(history->getIndex(), index + 1);
    EXPECT_EQ(object->getMaterials().at(part->getName()), "paint_white");
    // The model has the new material at this point; the entity's update carries it over to the
    // part that is drawn.
    entity->update();
    EXPECT_EQ(part->getMaterial()->getName(), "paint_white");
    application->undo();
    EXPECT_EQ(object->getMaterials(), before);
}

TEST_F(HouseSceneGLTest, ADoorHasJambAndHeadRevealsButNoneOnTheFloor)
{
    ASSERT_TRUE(enterThreeDimensions());
    int doors = 0;
    for (core::ElementEntity* element : node->getWallEntities()) {
        WallEntity* wall = element->asWallEntity();
        std::vector<arch::Object*> attached;
        wall->getWall()->attachedElements(attached);
        bool door = false;
        // A match at position 0 means that the name starts with "door"; one that merely contains
        // the word further on does not count.
        for (const arch::Object* object : attached)
            door = door || object->typeName().rfind("door", 0) == 0;
        if (!door)
            continue;
        ++doors;
        const float floor = wall->getWall()->storeyAltitude();
        int onFloor = 0;
        int horizontalAbove = 0;
        const core::SubEntity* face = wall->getFace(WallEntity::FaceRight);
        for (std::size_t r = 0; r < face->getRenderableCount(); ++r) {
            const engine3D::RenderableEntity* renderable = face->getRenderableEntity(r);
            if (!renderable || !renderable->isEnabled() || !renderable->getGeometry())
                continue;
            const std::vector<math::Vector3<float>> p = renderable->getGeometry()->pickPositions();
            const std::vector<std::uint16_t>& k = renderable->getGeometry()->pickIndices();
            // Takes the indices three at a time and stops before an incomplete last triple, so an
            // empty list is simply skipped.
            for (std::size_t i = 0; i + 2 < k.size(); i += 3) {
                const float a = p[k[i]].y, b = p[k[i + 1]].y, c = p[k[i + 2]].y;
                // A triangle is horizontal when its three heights agree within 0.0001. With the
                // floor at 0, one at 0.001 counts as lying on the floor and one at 2.1 as a head;
                // one at 0.2 counts as neither.
                const bool flat = std::fabs(a - b) < 1e-4f && std::fabs(b - c) < 1e-4f;
                if (flat && std::fabs(a - floor) < 0.003f)
                    ++onFloor;
                if (flat && a > floor + 0.5f)
                    ++horizontalAbove;
            }
        }
        EXPECT_EQ(onFloor, 0);
        EXPECT_GT(horizontalAbove, 0);
    }
    EXPECT_GT(doors, 0);
}

TEST_F(HouseSceneGLTest, OpeningsShowTheirModelOnlyOutsideThePlanAndNeverTheirCutVolume)
{
    std::vector<core::ObjectEntity*> openings;
    for (core::ElementEntity* element : node->getEntities())
        if (core::ObjectEntity* object = element->asObjectEntity())
            if (object->getObject()->constraintKind() == arch::Object::Opening && !object->getVolumeParts().empty())
                openings.push_back(object);
    ASSERT_FALSE(openings.empty());
    auto shown = [](const std::vector<core::SubEntity*>& parts) {
        // An empty list gives false. The checks for hidden parts therefore pass on it, while the
        // check for the model in 3D needs at least one visible part.
        bool any = false;
        for (const core::SubEntity* part : parts)
            any = any || part->isVisible();
        return any;
    };
    for (core::ObjectEntity* opening : openings) {
        EXPECT_FALSE(shown(opening->getMaterialParts()));
        EXPECT_FALSE(shown(opening->getVolumeParts()));
    }
    ASSERT_TRUE(enterThreeDimensions());
    for (core::ObjectEntity* opening : openings) {
        EXPECT_TRUE(shown(opening->getMaterialParts()));
        EXPECT_FALSE(shown(opening->getVolumeParts()));
    }
}

template <typename Entity>
Entity* entityOf(const arch::Element* element)
{
    auto* entity = core::ElementEntity::of(element);
    // Any type other than RoomEntity takes the wall branch, so the template serves these two kinds
    // only. The result is null when the element has no entity or has one of another kind.
    if constexpr (std::is_same_v<Entity, RoomEntity>)
        return entity ? entity->asRoomEntity() : nullptr;
    else
        return entity ? entity->asWallEntity() : nullptr;
}

std::vector<RoomEntity*> roomsOf(const arch::Storey* storey)
{
    std::vector<RoomEntity*> out;
    // Keeps the storey's order and drops rooms without an entity, so the result can be shorter
    // than the list of rooms; callers check its size before they index it.
    for (arch::Room* room : storey->getRooms())
        if (RoomEntity* entity = entityOf<RoomEntity>(room))
            out.push_back(entity);
    return out;
}

// The walls around the rooms, each once.
std::vector<arch::Wall*> wallsAround(const std::vector<RoomEntity*>& rooms)
{
    std::vector<arch::Wall*> out;
    for (const RoomEntity* room : rooms) {
        // A wall between two rooms is met once from each, and the search in the result keeps only
        // the first. Two rooms of four walls that share one give 7 walls, not 8. Segments that are
        // not walls are dropped by the cast.
        std::vector<arch::Element*> segments;
        room->getRoom()->collectSegmentElements(segments);
        for (arch::Element* element : segments)
            if (auto* wall = dynamic_cast<arch::Wall*>(element))
                if (std::find(out.begin(), out.end(), wall) == out.end())
                    out.push_back(wall);
    }
    return out;
}

// The first-person viewer standing in the middle of the room.
void firstPersonAt(core::Application& application, const RoomEntity* room)
{
    core::CameraManager* cameras = application.getCameraManager();
    cameras->setPerspectiveCameraState(core::FPSCamera);
    application.update(0.0f);
    const math::Vector2f c = room->getRoom()->getContourCentroid();
    // The plan's two axes are swapped in the scene and the height goes in the middle: a centroid
    // of (2, 3) puts the viewer at (3, 1.6, 2). The position is set after the update, so the
    // camera switch handled there does not have the last word on it.
    cameras->getCameraNode()->setPosition({c.y, 1.6f, c.x});
}

TEST_F(HouseSceneGLTest, TheLampOfTheRoomAroundTheViewerTakesTheSlotAfterTheSun)
{
    ASSERT_TRUE(enterThreeDimensions());
    const std::vector<RoomEntity*> rooms = roomsOf(node->getStorey());
    ASSERT_GE(rooms.size(), 2u);
    if (!engine3D::RenderDriver::isDepthTextureSupported())
        GTEST_SKIP() << "no depth textures";
    core::LightManager* manager = core::LightManager::instance();
    ASSERT_NE(manager, nullptr);
    manager->setShadowsEnabled(true);
    // With shadows on the lamps burn at 1.3; the last line of the test checks that they return to
    // 1 once shadows are off.
    for (const RoomEntity* room : rooms)
        EXPECT_FLOAT_EQ(room->getLight()->color[0], 1.3f);
    engine3D::LightEngine& engine = engine3D::LightEngine::instance();
    // The light engine is one shared instance, so its maps and their count are copied here and put
    // back at the end.
    const std::vector<engine3D::ShadowMap> saved = engine.getShadowMaps();
    const int savedCount = engine.getShadowCount();
    // Two empty slots leave room for the sun and a single lamp, so the two rooms have to compete
    // for the second slot.
    engine.getShadowMaps().assign(2, engine3D::ShadowMap());
    engine.setShadowCount(2);

    for (std::size_t inside = 0; inside < 2; ++inside) {
        firstPersonAt(*application, rooms[inside]);
        // The frame's update set the shadows by the quality setting; the switch turns them on.
        manager->setShadowsEnabled(true);
        manager->assignLights();
        EXPECT_EQ(engine.getShadowMaps()[0].owner, application->getSceneManager()->getSunLight()) << inside;
        EXPECT_EQ(engine.getShadowMaps()[1].owner, rooms[inside]->getLight()) << inside;
        EXPECT_NE(rooms[inside]->getLight()->getShadowMap(), nullptr) << inside;
        // With two rooms, 1 - inside is the index of the other one. In the second round this also
        // shows that the first room's lamp has given its slot up.
        EXPECT_EQ(rooms[1 - inside]->getLight()->getShadowMap(), nullptr) << inside;
    }

    // The lamps point at maps inside the list that is about to be replaced, so those pointers are
    // cleared first; otherwise they would be left dangling.
    for (engine3D::ShadowMap& map : engine.getShadowMaps())
        if (map.owner)
            map.owner->setShadowMap(nullptr);
    engine.getShadowMaps() = saved;
    engine.setShadowCount(savedCount);
    manager->setShadowsEnabled(false);
    EXPECT_FLOAT_EQ(rooms[0]->getLight()->color[0], 1.0f);
}

TEST_F(HouseSceneGLTest, EachSideOfAWallTakesTheLampOfTheRoomOnIt)
{
    ASSERT_TRUE(enterThreeDimensions());
    const std::vector<RoomEntity*> rooms = roomsOf(node->getStorey());
    ASSERT_GE(rooms.size(), 2u);
    Light* lampA = rooms[0]->getLight();
    Light* lampB = rooms[1]->getLight();
    // A face with a lamp must hold that one and no other; a face without a lamp must have an empty
    // list.
    const auto lit = [](const WallEntity* entity, const char* face, const Light* lamp) {
        const std::vector<Light*>& lights = entity->getSubEntity(face)->getPointLights();
        return lamp ? lights.size() == 1 && lights[0] == lamp : lights.empty();
    };
    std::size_t shared = 0;
    std::size_t outer = 0;
    // The same walls are gone through twice, first with the camera that 3D opens with and then in
    // first person, because only the second is expected to give the faces a shadow light.
    for (bool firstPerson : {false, true}) {
        if (firstPerson)
            firstPersonAt(*application, rooms[0]);
        for (arch::Wall* wall : wallsAround(rooms)) {
            WallEntity* entity = entityOf<WallEntity>(wall);
            ASSERT_NE(entity, nullptr);
            entity->update();
            const WallEntity::AssignedLight lamps = entity->getAssignedLight();
            std::vector<Light*> expected;
            for (arch::Room* room : wall->rooms())
                expected.push_back(entityOf<RoomEntity>(room)->getLight());
            if (expected.size() == 2) {
                ++shared;
                // Which side counts as left depends on how the wall runs, so either order is
                // accepted, but each side must have a different lamp of the two.
                EXPECT_TRUE((lamps.left == lampA && lamps.right == lampB) ||
                            (lamps.left == lampB && lamps.right == lampA));
            } else {
                ASSERT_EQ(expected.size(), 1u);
                ++outer;
                // The outside of the house has no room and no lamp.
                EXPECT_TRUE((lamps.left == expected[0]) != (lamps.right == expected[0]));
                // The line before only demands that one side has the room's lamp and the other
                // does not; this one rules out a different lamp on the far side.
                EXPECT_TRUE(lamps.left == nullptr || lamps.right == nullptr);
            }
            for (const char* face : {"left", "frontLeft", "backLeft"}) {
                EXPECT_TRUE(lit(entity, face, lamps.left)) << face;
                // Sun and lamp exclude each other on a face: it is sunlit exactly when its side of
                // the wall has no lamp.
                EXPECT_EQ(entity->getSubEntity(face)->hasProperty(SubEntity::PropertySunLit), lamps.left == nullptr);
                EXPECT_EQ(entity->getSubEntity(face)->hasShadowLight(lamps.left), firstPerson && lamps.left);
            }
            for (const char* face : {"right", "frontRight", "backRight"}) {
                EXPECT_TRUE(lit(entity, face, lamps.right)) << face;
                EXPECT_EQ(entity->getSubEntity(face)->hasProperty(SubEntity::PropertySunLit), lamps.right == nullptr);
                EXPECT_EQ(entity->getSubEntity(face)->hasShadowLight(lamps.right), firstPerson && lamps.right);
            }
        }
    }
    // Both kinds of wall must have come up, or one of the two branches above would have checked
    // nothing.
    EXPECT_GT(shared, 0u);
    EXPECT_GT(outer, 0u);

    // Back in the plan the faces are lit by nothing.
    application->setEditionModeState(core::EditionModeStateEditionMode2D);
    application->update(0.0f);
    for (arch::Wall* wall : wallsAround(rooms)) {
        WallEntity* entity = entityOf<WallEntity>(wall);
        entity->update();
        // A default AssignedLight is the state with no lamp on either side.
        EXPECT_EQ(entity->getAssignedLight(), WallEntity::AssignedLight());
    }
}

} // namespace

// A lighting switch of the engine reaches the copies that walls, rooms, objects and the ground
// keep of their materials: each draws with the program the new flags choose.
TEST_F(HouseSceneGLTest, EverySurfaceFollowsASwitchOfTheEnginesLightingFlags)
{
    ASSERT_TRUE(enterThreeDimensions());
    application->render();
    std::vector<std::pair<std::string, const core::SubEntity*>> surfaces;
    const auto gather = [&](const std::string& kind, const core::Entity& entity) {
        // A pass with an empty selection mask does not have its program chosen from the engine's
        // flags, so it has nothing to follow and is left out.
        for (const auto& [name, part] : entity.getSubEntities())
            if (part->getMaterial() && part->getMaterial()->getPass()->autoSelectionMask() != 0)
                surfaces.emplace_back(kind + " " + name, part);
    };
    for (const core::ElementEntity* entity : node->getEntities()) {
        if (entity->asWallEntity())
            gather("wall", *entity);
        else if (entity->asRoomEntity())
            gather("room", *entity);
        else if (entity->asObjectEntity())
            gather("object", *entity);
    }
    const core::ArchitectureSite* site =
        application->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    ASSERT_NE(site->getGroundEntity(), nullptr);
    // The ground belongs to the site and not to a storey, so it is added separately.
    gather("ground", *site->getGroundEntity());

    engine3D::RenderEngine* engine = engine3D::RenderEngine::instance();
    const std::uint32_t saved = engine->flags();
    const struct {
        const char* name;
        std::uint32_t bit;
        // Set where at least one surface of each kind must change its program. For normal maps
        // only the match with the cache is required.
        bool changesEveryKind;
    } switches[] = {{"dynamic lights", engine3D::RenderEngine::FLAG_DYNAMIC_LIGHTS, true},
                    {"cel shading", engine3D::RenderEngine::FLAG_CEL_SHADING, true},
                    {"normal maps", engine3D::RenderEngine::FLAG_NORMAL_MAPS, false}};
    // Each flag is flipped twice, on the first turn away from its value and on the second back to
    // it, so both directions are tested and the flags end as they began.
    for (const auto& change : switches)
        for (int turn = 0; turn < 2; ++turn) {
            std::map<const core::SubEntity*, const engine3D::ShaderProgram*> before;
            for (const auto& [what, part] : surfaces)
                before[part] = part->getMaterial()->getPass()->program();
            engine->setDebugFlags(engine->flags() ^ change.bit);
            std::set<std::string> changedKinds;
            for (const auto& [what, part] : surfaces) {
                const engine3D::Pass* pass = part->getMaterial()->getPass();
                // Asks the cache for the program that fits the pass's own features and mask after
                // the flip. Comparing pointers shows whether the surface's copy of the material
                // was switched too or still holds the old program.
                const engine3D::ShaderProgram* wanted = engine3D::ShaderProgramCache::instance().getLightingProgram(
                    pass->data.lightingFeatures(), static_cast<std::uint32_t>(pass->autoSelectionMask()));
                EXPECT_EQ(pass->program(), wanted) << change.name << " turn " << turn << ": " << what;
                // The kind is the text before the first space, so "wall fill" gives "wall"; kind
                // names must not contain spaces. Matching the cache alone would also hold if the
                // flag had no effect, so the kinds that really changed are collected as well.
                if (pass->program() != before[part])
                    changedKinds.insert(what.substr(0, what.find(' ')));
            }
            if (change.changesEveryKind)
                EXPECT_EQ(changedKinds, (std::set<std::string>{"wall", "room", "object", "ground"})) << change.name;
        }
    EXPECT_EQ(engine->flags(), saved);
}
