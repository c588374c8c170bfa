/*
 * Drives catalogue drags over a rendered default house and checks what they leave behind:
 * materials on walls and floors, placed objects, undo steps, usage histories and files in the
 * project. The fixture starts the application on an offscreen target, and its helpers turn world
 * points into pixels, build drag events from them and run frames so that the scene catches up.
 * Most drags go through the drag and drop handler as pixels, while the wall and selection cases
 * call the entities' own handlers with a chosen hit point. An open command group marks a drag in
 * progress, so many cases end by checking that none is left. Pixels hold only for the camera
 * position they were computed with, so the camera is placed before they are asked for.
 */
#include "DefaultHouse.h"
#include "Engine3D/GLFixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Architecture/NodeAnchor.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Architecture/Object.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Interaction/DragAndDrop.h"
#include "Core/Interaction/GUIInteractionComponent.h"
#include "Core/Interaction/GUIManager.h"
#include "Core/Presentation/ApplicationListener.h"
#include "Core/Tools/PipetteTool.h"
#include "Core/Tools/ToolManager.h"
#include "Platform/FileHelper.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Projects/Project.h"
#include "Core/Interaction/DragPayload.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/FakeCameraClock.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/Frustum.h"
#include "Engine3D/FramebufferTarget.h"
#include "Engine3D/GUI/GUIEvent.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Math/Matrix4.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Platform/ResourcesManager.h"
#include "Utilities/UndoStack.h"
#include "support/ProjectLibraryFixture.h"
#include "support/TestSupport.h"

using core::WallEntity;

namespace {

// The size matters to the tests: the floor scan and the border positions are written as pixels of
// a 640 by 480 view.
struct Target : dmvtest::FramebufferTarget<engine3D::RenderTarget, 640, 480> {
    engine3D::FramebufferHandle readFramebuffer() override { return framebuffer(); }
};

// The catalogue's default house (two rooms) in the editor, a catalogue material dragged over it
// through the drag and drop the interface feeds.
class MaterialDragSceneGLTest : public dmvtest::GLFixture {
protected:
    // The order counts: the platform object and the resources exist before the application is
    // built, and the target has its size before the house is opened on it. If the house does not
    // open, the assertion returns early with site and drag still null, and the last frame is not
    // run.
    void SetUp() override
    {
        GLFixture::SetUp();
        platform::PlatformSpecificationsQtPlatforms::Locations l = dmvtest::scratchLocations(scratch);
        l.applicationDir = dmvtest::sourcePath("Source");
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(l);
        platformObject->init();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        booleans = std::make_unique<core::ObjectBooleanManager>();
        application = std::make_unique<core::Application>();
        target = std::make_unique<Target>();
        target->setSize(640, 480);
        node = dmvtest::openDefaultHouse(*application, *target, scratch);
        ASSERT_NE(node, nullptr);
        site = application->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
        drag = std::make_unique<core::DragAndDrop>(application->getContext());
        record.id = "paint_taupe";
        frame();
    }
    // Takes things down in reverse of their use. The drag goes first because it was built on the
    // application's context, and the application is terminated before the target it draws to is
    // freed.
    void TearDown() override
    {
        // The clock is a member of this fixture and only lent to the camera manager, which gives
        // it back while both still exist.
        if (application->getCameraManager())
            application->getCameraManager()->setClock(nullptr);
        drag.reset();
        application->terminate();
        application.reset();
        target.reset();
        booleans.reset();
        platformObject.reset();
    }
    // Moves the fake clock and the update by a fixed step, so that animations take the same number
    // of frames on every run, whatever the machine's speed. The clock counts for the camera only
    // once enterThreeDimensions has handed it over.
    void frame()
    {
        clock.advance(20);
        application->update(0.02f);
        application->render();
    }
    // The switch to 3D takes a number of frames, so this renders until the mode is reached or 300
    // frames have gone, which is 6 seconds of update time. The result tells which of the two
    // happened, so callers assert it before they rely on 3D pixels.
    bool enterThreeDimensions()
    {
        // Handed over before the switch, so that the camera's move into 3D already runs on the
        // fake clock.
        application->getCameraManager()->setClock(&clock);
        application->switchTo3DMode();
        for (int i = 0; i < 300 && application->getEditionModeState() != core::EditionModeStateEditionMode3D; ++i)
            frame();
        frame();
        return application->getEditionModeState() == core::EditionModeStateEditionMode3D;
    }
    // The orbit on a point, settled.
    void lookAt(const math::Vector3<float>& target, float pitch, float distance)
    {
        core::CameraManager* camera = application->getCameraManager();
        camera->setOrbitPitch(pitch);
        camera->setOrbitDistance(distance);
        camera->setOrbitTarget(target);
        // pixelOf and picking use the camera as it stands, so the new orbit has to be taken up by
        // a few frames before a caller asks for a pixel.
        for (int i = 0; i < 5; ++i)
            frame();
    }
    // Where a world point shows, in device pixels from the top left.
    engine3D::GUIPixel pixelOf(const math::Vector3<float>& p) const
    {
        core::CameraManager* cameras = application->getCameraManager();
        engine3D::Camera* camera = cameras->getCamera();
        const math::Matrix4<float> m = camera->getFrustum().getProjectionMatrix() * camera->getViewMatrix();
        const math::Vector3<float> ndc = math::Matrix4<float>::transformPoint(m, p);
        const float w = static_cast<float>(cameras->getViewWidth());
        const float h = static_cast<float>(cameras->getViewHeight());
        // Maps the range -1 to 1 onto the view and turns y over, since it grows upwards in the
        // projection and downwards in pixels. In a 640 by 480 view the projected point (0, 0)
        // becomes (320, 240), and (-1, 1) becomes (0, 0).
        return {static_cast<int>(std::lround((ndc.x + 1) * 0.5f * w)),
                static_cast<int>(std::lround((1 - ndc.y) * 0.5f * h))};
    }
    // The payload is built from record at the time of the call, so a test that wants another
    // material or tint changes record before it enters. The false marks a plain material; an
    // overlay drag passes true there and has to build its event by hand.
    engine3D::GUIDragAndDropEvent event(std::int32_t type, const engine3D::GUIPixel& at)
    {
        return engine3D::GUIDragAndDropEvent(
            type, engine3D::GUIPositions::unrelocated(at, {0.0f, 0.0f}, {0.0f, 0.0f}), "Material",
            core::SharedDragPayload(std::make_shared<const core::DragPayload>(core::MaterialDrag{record, false})));
    }
    static engine3D::GUIDragAndDropEvent objectEvent(std::int32_t type,
                                                     const core::DatabaseManager::ObjectInformation& object,
                                                     const engine3D::GUIPixel& at)
    {
        return engine3D::GUIDragAndDropEvent(
            type, engine3D::GUIPositions::unrelocated(at, {0.0f, 0.0f}, {0.0f, 0.0f}), "Object",
            core::SharedDragPayload(std::make_shared<const core::DragPayload>(core::ObjectDrag{object})));
    }
    // The event to the handler of its type, as the view hands it on, then a frame.
    template <class Handler>
    void deliver(Handler& handler, engine3D::GUIDragAndDropEvent e)
    {
        // A template because both the drag and drop handler and the interface's interaction
        // component are fed this way. A type other than enter, move or drop is handed on as an
        // exit.
        if (e.type == engine3D::DragEnter)
            handler.onDragEnter(e);
        else if (e.type == engine3D::DragMove)
            handler.onDragMove(e);
        else if (e.type == engine3D::Drop)
            handler.onDrop(e);
        else
            handler.onDragExit(e);
        frame();
    }
    // Runs no frame, unlike move, drop and leave, so the entry is first seen on screen together
    // with the step that follows it.
    void enter(const engine3D::GUIPixel& at)
    {
        auto e = event(engine3D::DragEnter, at);
        drag->onDragEnter(e);
    }
    void move(const engine3D::GUIPixel& at)
    {
        auto e = event(engine3D::DragMove, at);
        drag->onDragMove(e);
        frame();
    }
    void drop(const engine3D::GUIPixel& at)
    {
        auto e = event(engine3D::Drop, at);
        drag->onDrop(e);
        frame();
    }
    void leave(const engine3D::GUIPixel& at)
    {
        auto e = event(engine3D::DragExit, at);
        drag->onDragExit(e);
        frame();
    }
    // The first room that is no terrain.
    arch::Room* indoorRoom() const
    {
        for (arch::Room* r : node->getStorey()->getRooms())
            if (!r->isTerrain())
                return r;
        // Reached when the storey holds nothing but terrain. The storey must have at least one
        // room, since front() of an empty list is undefined.
        return node->getStorey()->getRooms().front();
    }
    // Seen from high above, a pixel of the room's floor clear of the furniture; x is -1 when
    // none shows.
    engine3D::GUIPixel floorPixelOf(const arch::Room* room)
    {
        // Moves the camera as a side effect, so the returned pixel is good only until the camera
        // moves again. The plan's (x, y) is the scene's (z, x), which is why the centroid is
        // passed with its coordinates swapped.
        const math::Vector2f c = room->getContourCentroid();
        lookAt({c.y, 0.0f, c.x}, -1.3f, 9.0f);
        // Scans the middle of the view in steps of 8 pixels, row by row, and takes the first hit.
        // Staying away from the border leaves room for drags that start up to 60 pixels up and to
        // the left of the result.
        for (int y = 120; y < 360; y += 8)
            for (int x = 160; x < 480; x += 8) {
                core::SubEntity* picked = application->getSceneManager()->pickEntityAt({x, y}, nullptr);
                auto* owner = picked ? dynamic_cast<core::RoomEntity*>(picked->getOwner()) : nullptr;
                // The pick must be the floor part of this very room. Furniture, walls and the
                // neighbouring room's floor are passed over, so a drop at the pixel lands where
                // the test expects.
                if (owner && owner->getRoom() == room && picked->getName() == "floor")
                    return {x, y};
            }
        return {-1, -1};
    }
    // A room wall long on screen, with the room on its left.
    arch::Wall* roomWall(arch::Room*& room) const
    {
        // Takes the first wall that borders a single room and is longer than 3 m. The room is
        // written only together with a returned wall; on null the caller's pointer stays as it
        // was, so callers check the wall first.
        for (arch::Wall* wall : node->getStorey()->getWalls())
            if (wall->hasSingleRoom() && (wall->segment().end - wall->segment().start).length() > 3.0f) {
                room = wall->rooms().front();
                return wall;
            }
        return nullptr;
    }
    static std::string material(const arch::Wall* wall, int side)
    {
        const arch::NodeAnchorSide* anchor = wall->nodeAnchorSide(0, side);
        // The question mark keeps a side without an anchor apart from one whose material name is
        // empty.
        return anchor ? anchor->material() : std::string("?");
    }
    // Two entries for each wall, left then right, in the storey's wall order. Snapshots can be
    // compared index by index as long as no wall is added, removed or moved in the list between
    // them.
    std::vector<std::string> allSides() const
    {
        std::vector<std::string> out;
        for (arch::Wall* wall : node->getStorey()->getWalls())
            for (int side : {arch::Wall::LeftSide, arch::Wall::RightSide})
                out.push_back(material(wall, side));
        return out;
    }
    // A point on face `face` of the wall at fraction t from its start edge point, 1 m up.
    static math::Vector3<float> onFace(const arch::Wall* wall, int face, float t)
    {
        // Face i runs from ring point i to the next one, and the modulo closes the ring, so face 5
        // ends at point 0. With a face from (0, 0) to (4, 0) and t = 0.5 the plan point is (2, 0),
        // returned as the scene point (0, 1, 2). The ring needs at least six points.
        const math::Polygon2f& ring = wall->getGeometry().contours.front();
        const math::Vector2f a = ring[static_cast<std::size_t>(face)];
        const math::Vector2f b = ring[static_cast<std::size_t>((face + 1) % 6)];
        const math::Vector2f p = a + (b - a) * t;
        return {p.y, 1.0f, p.x};
    }

    // Declared first so that it is destroyed last: the platform and the resources were given paths
    // inside it, and the resources are freed only with the fixture's members.
    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::ObjectBooleanManager> booleans;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<Target> target;
    core::ArchitectureSite* site = nullptr;
    // Borrowed from the open scene and not owned here, so it must not be used once TearDown has
    // freed the application.
    core::StoreyNode* node = nullptr;
    FakeCameraClock clock;
    // What event() packs into each material drag. SetUp gives it an id, and tests overwrite the id
    // or the tint before they enter.
    core::DatabaseManager::MaterialInformation record;
    std::unique_ptr<core::DragAndDrop> drag;
};

// Calls the wall's handlers directly, so the hit point along the face decides between one side and
// the whole room without depending on what a pixel happens to pick.
TEST_F(MaterialDragSceneGLTest, AMaterialOverAWallPaintsOneSideAndOnlyTheDropStays)
{
    ASSERT_TRUE(enterThreeDimensions());
    arch::Room* room = nullptr;
    arch::Wall* wall = roomWall(room);
    ASSERT_NE(wall, nullptr);
    WallEntity* entity = WallEntity::wallEntityOf(wall);
    ASSERT_NE(entity, nullptr);
    const int inner = wall->getSideFacing(room);
    // Materials are kept by wall side, while the geometry and the pickable parts go by face. Both
    // must name the same side of the wall, or the checks would read a side other than the one
    // dragged over.
    const int face = inner == arch::Wall::LeftSide ? WallEntity::FaceLeft : WallEntity::FaceRight;
    core::SubEntity* part = entity->getFace(face);
    // Close enough that the wall spans far more than three paint-line insets on screen.
    lookAt(onFace(wall, face, 0.5f), -0.3f, 5.0f);
    engine3D::Material dragged;
    dragged.setName("paint_taupe");
    const std::vector<std::string> before = allSides();
    utilities::UndoStack* history = application->getUndoStack();
    const std::int32_t index = history->getIndex();

    // Between the paint lines: that side of that wall only, with both lines shown.
    math::Vector3<float> middle = onFace(wall, face, 0.5f);
    {
        auto a = pixelOf(onFace(wall, face, 0.0f)), b = pixelOf(onFace(wall, face, 1.0f));
    }
    ASSERT_TRUE(entity->onMaterialDragEnter(part, &middle, &dragged, false));
    EXPECT_TRUE(application->hasCommandGroup());
    EXPECT_EQ(material(wall, inner), "paint_taupe");
    EXPECT_TRUE(entity->getSubEntity("startPaintLine")->isVisible());
    EXPECT_TRUE(entity->getSubEntity("endPaintLine")->isVisible());
    std::vector<std::string> expected = before;
    int changed = 0;
    const std::vector<std::string> now = allSides();
    // Each differing side adds one. Together with the check of the inner side above, a total of 1
    // means that this side changed and no other did, provided it did not already carry the dragged
    // material.
    for (std::size_t i = 0; i < now.size(); ++i)
        changed += now[i] != before[i];
    EXPECT_EQ(changed, 1);

    // Near the wall's end: every face of the room. Each move shows one result only.
    math::Vector3<float> nearEnd = onFace(wall, face, 0.02f);
    entity->onMaterialDragOver(part, &nearEnd, &dragged, false);
    std::vector<arch::Element*> around;
    room->collectSegmentElements(around);
    // The collected elements need not be walls, and hidden walls are left out of the check. A wall
    // is asked for the side facing this room, since its other side may belong to a neighbour.
    for (arch::Element* element : around)
        if (arch::Wall* w = element->asWall())
            if (w->isVisible())
                EXPECT_EQ(material(w, w->getSideFacing(room)), "paint_taupe");
    // Going back to the middle has to undo the whole-room preview before it paints the single
    // side. If previews piled up, the count below would include the room's other walls.
    entity->onMaterialDragOver(part, &middle, &dragged, false);
    changed = 0;
    for (std::size_t i = 0; i < now.size(); ++i)
        changed += allSides()[i] != before[i];
    EXPECT_EQ(changed, 1);

    // Leaving takes it all back, with nothing in the history.
    entity->onMaterialDragLeave(part, &middle, &dragged, false);
    EXPECT_EQ(allSides(), before);
    EXPECT_FALSE(application->hasCommandGroup());
    EXPECT_EQ(history->getIndex(), index);
    EXPECT_FALSE(entity->getSubEntity("startPaintLine")->isVisible());

    // A drop is one undo step, and undo takes it back.
    ASSERT_TRUE(entity->onMaterialDragEnter(part, &nearEnd, &dragged, false));
    entity->onMaterialDrop(part, &nearEnd, &dragged, false);
    EXPECT_FALSE(application->hasCommandGroup());
    // The drop near the end paints several sides at once, yet the history grows by one entry, so a
    // single undo has to restore the complete snapshot.
    EXPECT_EQ(history->getIndex(), index + 1);
    EXPECT_NE(allSides(), before);
    application->undo();
    EXPECT_EQ(allSides(), before);
}

TEST_F(MaterialDragSceneGLTest, AnOverlayColourOnlyShowsAndHidesThePaintLines)
{
    arch::Room* room = nullptr;
    arch::Wall* wall = roomWall(room);
    ASSERT_NE(wall, nullptr);
    WallEntity* entity = WallEntity::wallEntityOf(wall);
    engine3D::Material dragged;
    dragged.setName("paint_taupe");
    const std::vector<std::string> before = allSides();
    math::Vector3<float> middle = onFace(wall, WallEntity::FaceLeft, 0.5f);
    // The last argument marks an overlay colour. The wall accepts the drag but opens no command
    // group, so there is nothing to take back, and after the drop the materials are as before and
    // the wall no longer holds a drag target.
    EXPECT_TRUE(entity->onMaterialDragEnter(entity->getFace(WallEntity::FaceLeft), &middle, &dragged, true));
    EXPECT_FALSE(application->hasCommandGroup());
    entity->onMaterialDrop(entity->getFace(WallEntity::FaceLeft), &middle, &dragged, true);
    EXPECT_EQ(allSides(), before);
    EXPECT_EQ(entity->getDragTargetSubEntity(), nullptr);
}

TEST_F(MaterialDragSceneGLTest, ATileDraggedOntoARoomFloorIn3DIsOneUndoStep)
{
    ASSERT_TRUE(enterThreeDimensions());
    arch::Room* room = indoorRoom();
    const std::string before = room->floorMaterial();
    const engine3D::GUIPixel at = floorPixelOf(room);
    ASSERT_GE(at.x, 0) << "no floor of the room on screen";
    utilities::UndoStack* history = application->getUndoStack();
    const std::int32_t index = history->getIndex();

    enter({at.x - 60, at.y - 60});
    // Seven moves in steps of 10 pixels: step 0 is 60 pixels up and left of the target and step 6
    // lands on it. The drag may preview on other parts along the way, and those previews must not
    // add undo steps of their own.
    for (int step = 0; step <= 6; ++step)
        move({at.x - 60 + step * 10, at.y - 60 + step * 10});
    drop(at);
    EXPECT_FALSE(application->hasCommandGroup());
    EXPECT_EQ(room->floorMaterial(), "paint_taupe");
    EXPECT_EQ(history->getIndex(), index + 1);
    // A preview taken back on the way must not be left behind as something to redo.
    EXPECT_FALSE(application->canRedo());
    application->undo();
    EXPECT_EQ(room->floorMaterial(), before);
}

// Materials dropped in the view lead the scene's recently used list, one entry each however
// often dropped, and the list is saved with the scene and read back in its order.
TEST_F(MaterialDragSceneGLTest, DroppedMaterialsLeadTheRecentlyUsedListAndComeBackWithTheScene)
{
    ASSERT_TRUE(enterThreeDimensions());
    const engine3D::GUIPixel at = floorPixelOf(indoorRoom());
    ASSERT_GE(at.x, 0) << "no floor of the room on screen";
    // A reference to the live list, so it shows the effect of each drop, while loaded and dropped
    // are copies that stay as they were taken.
    const std::vector<std::string>& recent = application->getSceneManager()->getHistories().materials;
    const std::vector<std::string> loaded = recent;
    // The id is set before entering, because the payload is built from record with each event.
    auto dropOnFloor = [&](const char* id) {
        record.id = id;
        enter({at.x - 40, at.y});
        move({at.x - 20, at.y});
        move(at);
        drop(at);
    };
    // The repeated material is the point of this order. After two drops the list starts with
    // floor_beech, paint_taupe; the third moves paint_taupe back to the front instead of adding it
    // again, which gives paint_taupe, floor_beech and a count of 1.
    dropOnFloor("paint_taupe");
    dropOnFloor("floor_beech");
    dropOnFloor("paint_taupe");
    ASSERT_GE(recent.size(), 2u);
    EXPECT_EQ(recent[0], "paint_taupe");
    EXPECT_EQ(recent[1], "floor_beech");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "paint_taupe"), 1);
    const std::vector<std::string> dropped = recent;
    EXPECT_NE(dropped, loaded);

    const std::string scene = application->getCurrentProjectScenePath();
    ASSERT_TRUE(application->saveProject(scene, false));
    ASSERT_TRUE(application->loadProject(scene));
    // Asked for afresh from the scene manager, so the comparison is with what the load has put
    // there and not with a reference taken before it.
    EXPECT_EQ(application->getSceneManager()->getHistories().materials, dropped);
}

// The pipette's tap on a floor tells the material it shows and hands the plan back to the
// selection, whose taking over clears the pipette's pick; a right-button tap is not the
// pipette's.
TEST_F(MaterialDragSceneGLTest, ThePipettesTapOnAFloorTellsItsMaterialAndEndsThePipette)
{
    // Keeps each material it is told in order, so the test can check the sequence of calls as well
    // as the last value.
    struct Told : core::ApplicationListener {
        void onLastPickedMaterialChanged(core::Application*, const std::string& material) override
        {
            materials.push_back(material);
        }
        std::vector<std::string> materials;
    } told;
    ASSERT_TRUE(enterThreeDimensions());
    arch::Room* room = indoorRoom();
    const engine3D::GUIPixel at = floorPixelOf(room);
    ASSERT_GE(at.x, 0) << "no floor of the room on screen";
    const std::string floor = room->floorMaterial();
    ASSERT_FALSE(floor.empty());
    application->setSelectedTool(core::ToolStatePipette);
    auto* pipette = dynamic_cast<core::PipetteTool*>(application->getToolManager()->getCurrentTool());
    ASSERT_NE(pipette, nullptr);
    application->addListener(&told);
    engine3D::GUIGestureState tap;
    tap.gestureStart = tap.current = at;
    tap.buttons = 2;
    EXPECT_FALSE(pipette->onTap(tap));
    EXPECT_TRUE(told.materials.empty());
    EXPECT_EQ(application->getSelectedTool(), core::ToolStatePipette);
    tap.buttons = 1;
    EXPECT_TRUE(pipette->onTap(tap));
    // Two calls are expected: the floor's material from the tap, then an empty name when the pick
    // is cleared. A clearing that came first, or twice, would fail here.
    EXPECT_EQ(told.materials, (std::vector<std::string>{floor, ""}));
    EXPECT_EQ(application->getSelectedTool(), core::ToolStateSelection);
    // The listener is a local, so it has to be unregistered before the test returns. The checks
    // since addListener do not return early on failure, so this line is reached.
    application->removeListener(&told);
}

// Catalogue objects dropped into the plan: a piece of furniture joins the object history, a
// window dropped on a wall the joinery history.
TEST_F(MaterialDragSceneGLTest, ADroppedObjectOrWindowJoinsItsOwnHistory)
{
    core::SceneManager* scene = application->getSceneManager();
    arch::Room* room = nullptr;
    arch::Wall* wall = roomWall(room);
    ASSERT_NE(wall, nullptr);
    const math::Vector2f middle = (wall->segment().start + wall->segment().end) * 0.5f;
    // Plays a whole drag at one pixel, with a frame after each event. The plan point is swapped
    // into scene coordinates at floor height, and the pixel is computed for each call from the
    // camera as it then stands.
    auto dropObject = [&](const char* id, int constraint, const math::Vector2f& at) {
        core::DatabaseManager::ObjectInformation object;
        object.id = id;
        object.constraintType = constraint;
        const engine3D::GUIPixel pixel = pixelOf({at.y, 0.0f, at.x});
        for (const std::int32_t type : {std::int32_t(engine3D::DragEnter), std::int32_t(engine3D::DragMove),
                                        std::int32_t(engine3D::Drop)})
            deliver(*drag, objectEvent(type, object, pixel));
    };
    const std::size_t objects = node->getStorey()->getObjects().size();
    const std::vector<std::string> joineries = scene->getHistories().joineries;

    // A chair a metre into the room from the wall's middle.
    const math::Vector2f d = (wall->segment().end - wall->segment().start).normalizedOrZero(1e-6f);
    const int inner = wall->getSideFacing(room);
    // The normal to the left of the wall's direction: for a wall running along (1, 0) it is (0,
    // 1). When the room lies on the right side the normal is turned round, so the chair lands
    // inside the room and not beyond the wall.
    const math::Vector2f left(-d.y, d.x);
    const math::Vector2f intoRoom = inner == arch::Wall::LeftSide ? left : left * -1.0f;
    dropObject("chair", arch::Object::FreeStanding, middle + intoRoom * 1.0f);
    ASSERT_EQ(node->getStorey()->getObjects().size(), objects + 1);
    ASSERT_FALSE(scene->getHistories().objects.empty());
    EXPECT_EQ(scene->getHistories().objects.front(), "chair");
    EXPECT_EQ(scene->getHistories().joineries, joineries);

    dropObject("window_double", arch::Object::Opening, middle);
    // A window counts among the storey's objects as well, so the total is now two above the start,
    // although the object history still leads with the chair.
    ASSERT_EQ(node->getStorey()->getObjects().size(), objects + 2);
    ASSERT_FALSE(scene->getHistories().joineries.empty());
    EXPECT_EQ(scene->getHistories().joineries.front(), "window_double");
    EXPECT_EQ(scene->getHistories().objects.front(), "chair");
}

// A material dragged over a selected room or object takes it out of the selection itself,
// not only its highlight: nothing holds it once the material is over it.
TEST_F(MaterialDragSceneGLTest, AMaterialOverASelectedRoomOrObjectLeavesTheSelectionEmpty)
{
    arch::Room* room = indoorRoom();
    ASSERT_FALSE(node->getStorey()->getObjects().empty());
    arch::Object* object = node->getStorey()->getObjects().front();
    auto* roomEntity = dynamic_cast<core::RoomEntity*>(core::ElementEntity::of(room));
    core::ObjectEntity* objectEntity = core::ElementEntity::of(object)->asObjectEntity();
    ASSERT_NE(roomEntity, nullptr);
    ASSERT_NE(objectEntity, nullptr);
    // The table below takes the first part, which needs a list that is not empty.
    ASSERT_FALSE(objectEntity->getMaterialParts().empty());
    struct Case {
        const char* what;
        core::Entity* entity;
        core::SubEntity* part;
    } const cases[] = {
        {"room", roomEntity, roomEntity->getSubEntity("floor")},
        {"object", objectEntity, objectEntity->getMaterialParts().front()},
    };
    core::SelectionModel& selection = application->getContext().getSelection();
    engine3D::Material dragged;
    dragged.setName("paint_taupe");
    math::Vector3<float> hit(0.0f, 0.0f, 0.0f);
    // Selects, enters and leaves for each entity in turn. Leaving takes the preview back and
    // closes the command group, so the object case starts as cleanly as the room case did.
    for (const Case& c : cases) {
        ASSERT_NE(c.part, nullptr) << c.what;
        selection.select(c.entity, true);
        ASSERT_TRUE(c.entity->isSelected()) << c.what;
        ASSERT_TRUE(c.entity->onMaterialDragEnter(c.part, &hit, &dragged, false)) << c.what;
        EXPECT_FALSE(c.entity->isSelected()) << c.what;
        EXPECT_TRUE(selection.isEmpty()) << c.what;
        c.entity->onMaterialDragLeave(c.part, &hit, &dragged, false);
        EXPECT_FALSE(application->hasCommandGroup()) << c.what;
    }
}

// A drag that enters again before its exit was heard (the tile lost its press on the way)
// takes the first object back: after the drop or the exit no edit stays open, undo works and
// the next edit is saved.
TEST_F(MaterialDragSceneGLTest, AnObjectDragEnteringTwiceLeavesNoEditOpen)
{
    core::DatabaseManager::ObjectInformation chair;
    chair.id = "chair";
    chair.constraintType = arch::Object::FreeStanding;
    const math::Vector2f middle = indoorRoom()->getContourCentroid();
    const engine3D::GUIPixel at = pixelOf({middle.y, 0.0f, middle.x});
    arch::Storey* storey = node->getStorey();
    // The same broken sequence is ended once by a drop and once by an exit: enter, move, enter,
    // move, end, with no exit between the two entries.
    for (const std::int32_t end : {std::int32_t(engine3D::Drop), std::int32_t(engine3D::DragExit)}) {
        const std::size_t objects = storey->getObjects().size();
        const std::int32_t index = application->getUndoStack()->getIndex();
        for (const std::int32_t type : {std::int32_t(engine3D::DragEnter), std::int32_t(engine3D::DragMove),
                                        std::int32_t(engine3D::DragEnter), std::int32_t(engine3D::DragMove), end})
            deliver(*drag, objectEvent(type, chair, at));
        const bool dropped = end == engine3D::Drop;
        EXPECT_FALSE(application->hasCommandGroup()) << end;
        // A drop must add exactly one object. Two would mean that the one from the first entry
        // stayed in the plan; after an exit neither may remain.
        EXPECT_EQ(storey->getObjects().size(), objects + (dropped ? 1 : 0)) << end;
        EXPECT_EQ(application->getUndoStack()->getIndex(), index + (dropped ? 1 : 0)) << end;
        if (dropped) {
            ASSERT_TRUE(application->canUndo());
            application->undo();
            EXPECT_EQ(storey->getObjects().size(), objects);
        }

        // The drop was undone above and the exit added nothing, so the history stands at index in
        // both cases, and this edit must bring it to index + 1. It would not count as a step of
        // its own if a group were still open around it.
        core::Transaction next = application->getSession().begin("Ceiling");
        indoorRoom()->setCeilingVisible(!indoorRoom()->isCeilingVisible(), true);
        next.end(true);
        EXPECT_EQ(application->getUndoStack()->getIndex(), index + 1) << end;
        // The edit is expected to be saved by the time one more frame has run, so the modified
        // flag is read only after it.
        frame();
        EXPECT_FALSE(application->isProjectModified()) << end << ": the next edit was not saved";
    }
}

// A catalogue object dragged over the 3D view stays under the pointer when the camera moves
// under it, wherever on the plan it is.
TEST_F(MaterialDragSceneGLTest, ACatalogueObjectDraggedIn3DStaysUnderThePointerWhenTheCameraMoves)
{
    ASSERT_TRUE(enterThreeDimensions());
    // The middle of a room, clear of the walls an object would snap to.
    const math::Vector2f middle = indoorRoom()->getContourCentroid();
    const math::Vector3<float> ground(middle.y, 0.0f, middle.x);
    lookAt(ground, -0.6f, 12.0f);
    core::CameraManager* camera = application->getCameraManager();
    core::GUIInteractionComponent* interaction = application->getGUIManager()->getInteractionComponent();
    ASSERT_NE(interaction, nullptr);
    core::DatabaseManager::ObjectInformation chair;
    chair.id = "chair";
    chair.constraintType = arch::Object::FreeStanding;
    const engine3D::GUIPixel at = pixelOf(ground);
    ASSERT_TRUE(at.x > 0 && at.x < 640 && at.y > 0 && at.y < 480) << at.x << " " << at.y;
    // Sent to the interaction component and not to the fixture's own drag handler, because the
    // component can be asked for the entity being dragged.
    deliver(*interaction, objectEvent(engine3D::DragEnter, chair, at));
    deliver(*interaction, objectEvent(engine3D::DragMove, chair, at));
    auto* entity = dynamic_cast<core::ObjectEntity*>(interaction->getDraggedEntity());
    ASSERT_NE(entity, nullptr);
    // How far the object stands from the point under the pointer at its own height.
    auto offPointer = [&] {
        // The scene transform follows the object when read.
        entity->getTransform();
        const math::Vector3<float> p = entity->getSceneNode()->getWorldTransform().position;
        // The horizontal plane through the object's origin: an object at height 0.5 gives an
        // offset of -0.5. Meeting the pointer's ray at that height, and not on the floor, keeps
        // perspective out of the distance, so x and z are enough.
        const math::Vector3<float> under =
            application->getSceneManager()->screenToPlane({at.x, at.y}, core::PickPlane{{0, 1, 0}, -p.y});
        return std::hypot(p.x - under.x, p.z - under.z);
    };
    ASSERT_LT(offPointer(), 0.01f);
    // No drag event is sent between the camera's move and the check, so the object has to follow
    // within the frame itself. The first step shifts the target by about 1.4 mm and shows that a
    // tiny move causes no jump; the second shifts it by about 0.7 m, far beyond the 1 cm allowed.
    for (const float step : {0.001f, 0.5f}) {
        camera->setOrbitTarget(camera->getOrbitTarget() + math::Vector3<float>(step, 0.0f, step));
        frame();
        EXPECT_LT(offPointer(), 0.01f) << "after a camera move of " << step;
    }
    deliver(*interaction, objectEvent(engine3D::DragExit, chair, at));
    EXPECT_FALSE(application->hasCommandGroup());
}

// Any drag over the 3D view near its border scrolls it, as in the plan, until the drag ends,
// however it ends.
TEST_F(MaterialDragSceneGLTest, ADragAtTheBorderOfThe3DViewScrollsIt)
{
    ASSERT_TRUE(enterThreeDimensions());
    core::CameraManager* camera = application->getCameraManager();
    // With zones of 40 pixels, (10, 240) lies in the left one only and (320, 240) in none, so the
    // expected scroll has a single component.
    for (int side = 0; side < 4; ++side)
        camera->setBorderZone(side, 40.0f);
    // The three ways a drag can end. Each must stop the scrolling and close the command group,
    // which also gives the next case a fresh start.
    struct Case {
        const char* what;
        std::function<void()> end;
    } const cases[] = {
        {"left", [&] { leave({10, 240}); }},
        {"dropped", [&] { drop({10, 240}); }},
        {"aborted", [&] { drag->abortDrag(); }},
    };
    for (const Case& c : cases) {
        enter({320, 240});
        move({320, 240});
        move({10, 240});
        EXPECT_EQ(camera->getBorderScrollTotal(), math::Vector3<float>(-1.0f, 0.0f, 0.0f)) << c.what;
        c.end();
        EXPECT_EQ(camera->getBorderScrollTotal(), math::Vector3<float>(0.0f, 0.0f, 0.0f)) << c.what;
        EXPECT_FALSE(application->hasCommandGroup()) << c.what;
    }
}

} // namespace

namespace {

// Every file under a folder with its size, to see whether anything was written there.
std::map<std::string, std::uintmax_t> filesUnder(const std::string& folder)
{
    std::map<std::string, std::uintmax_t> files;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty map instead of an
    // exception. Files are told apart by path and size; their contents are not read.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file())
            files[entry.path().string()] = entry.file_size();
    return files;
}

} // namespace

// A tinted material goes into the project only when it is dropped on a part: a drag that
// leaves the view again writes nothing there.
TEST_F(MaterialDragSceneGLTest, ATintedMaterialIsWrittenIntoTheProjectOnlyWhenDropped)
{
    dmvtest::RecordingDelegate delegate;
    core::ProjectManager library(&delegate, scratch.path() + "/library");
    library.loadProjects();
    library.createNewProjectTemplate();
    ASSERT_TRUE(library.openProject(library.createNewProject()));
    // The library is a local lent to the context, so the context must let go of it before the test
    // returns.
    application->getContext().setProjectManager(&library);
    const std::string folder = library.getCurrentProject()->getBackupLocation();
    ASSERT_FALSE(folder.empty());
    record.overlayColor[0] = 200.0f;
    record.overlayColor[1] = 100.0f;
    record.overlayColor[2] = 50.0f;
    record.overlayColorIndexes[0] = 3.0f;
    record.overlayColorIndexes[1] = 4.0f;
    // The name is computed from the record, so the tint has to be filled in before this line.
    const std::string written = folder + "/Materials/" + core::DragAndDrop::overlayName(record) + ".mat";

    ASSERT_TRUE(enterThreeDimensions());
    arch::Room* room = indoorRoom();
    const engine3D::GUIPixel at = floorPixelOf(room);
    ASSERT_GE(at.x, 0) << "no floor of the room on screen";
    const auto before = filesUnder(folder);
    enter({at.x - 30, at.y - 30});
    for (int step = 0; step <= 3; ++step)
        move({at.x - 30 + step * 10, at.y - 30 + step * 10});
    // Shows that the drag really had a part under it. Without this, an unchanged folder after
    // leaving would prove nothing about taking a material back.
    ASSERT_NE(drag->getMaterialTarget(), nullptr) << "the floor never took the material";
    leave({0, 0});
    EXPECT_EQ(filesUnder(folder), before) << "a cancelled drag wrote into the project";

    // Repeats the same path, ending on the same pixel at step 3, so that only the ending differs
    // from the cancelled drag.
    enter({at.x - 30, at.y - 30});
    for (int step = 0; step <= 3; ++step)
        move({at.x - 30 + step * 10, at.y - 30 + step * 10});
    drop(at);
    EXPECT_TRUE(platform::FileHelper::exists(written)) << written;

    // An overlay drag takes the colour the pipette picked last, not the record's.
    core::PickedOverlay picked;
    picked.colour[0] = 51.0f;
    picked.colour[1] = 102.0f;
    picked.colour[2] = 153.0f;
    picked.colourIndex = 5.0f;
    picked.contrastIndex = 6.0f;
    application->getContext().setLastPickedOverlay(picked);
    // Built by hand because event() marks its materials as plain. The record still carries its own
    // tint, so the check can tell which colour was used.
    auto overlay = engine3D::GUIDragAndDropEvent(
        engine3D::DragEnter, engine3D::GUIPositions::unrelocated({at.x - 30, at.y - 30}, {0.0f, 0.0f}, {0.0f, 0.0f}),
        "MaterialOverlay",
        core::SharedDragPayload(std::make_shared<const core::DragPayload>(core::MaterialDrag{record, true})));
    drag->onDragEnter(overlay);
    const float* tint = drag->getDraggedMaterial().overlayColor();
    // The colours are scaled by 255: 51, 102 and 153 become 0.2, 0.4 and 0.6. The record's 200,
    // 100 and 50 would give about 0.78, 0.39 and 0.20, each outside the tolerance.
    EXPECT_NEAR(tint[0], 0.2f, 1e-3f);
    EXPECT_NEAR(tint[1], 0.4f, 1e-3f);
    EXPECT_NEAR(tint[2], 0.6f, 1e-3f);
    // The drag is ended while the project manager is still set, and only then is the library
    // withdrawn from the context.
    drag->abortDrag();
    application->getContext().setProjectManager(nullptr);
}
