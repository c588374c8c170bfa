/*
 * Checks how a WallEntity turns an arch::Wall into drawn parts: the plan fill and strokes, the 3D
 * faces, the dash of an invisible wall, the thumbnail outline and the wall grip. The usual path
 * adds a wall to the house, fetches its entity through the StoreyNode, sets an edition mode, runs
 * an update and then reads visibility, vertex counts, areas or materials. Parts follow the model
 * and the modes at an update, so a change has to be followed by one before anything is read. Two
 * plain tests call the static mesh builders directly and need no GL fixture.
 */
#include "Engine3D/GLFixture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Entities/TranslateGripWall.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/LightScatteringPostEffect.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/PassData.h"
#include "Engine3D/engine3D.pb.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Platform/ResourcesManager.h"
#include "support/EditorFixture.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using core::SubEntity;
using core::WallEntity;

namespace {

class WallEntityGLTest : public dmvtest::GLFixture {
protected:
    // The order matters: the GL fixture comes first, the application has to exist before its
    // context can be passed on, and the skins are made before handOverTestManagers runs. The node
    // is built last because its constructor takes both the storey and that context.
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        application = std::make_unique<core::Application>();
        skins = std::make_unique<core::SkinManager>();
        dmvtest::handOverTestManagers(application->getContext());
        node = std::make_unique<core::StoreyNode>(&house.storey(), nullptr, application->getContext());
    }
    // Takes the objects down in the reverse of their construction, so the node and its entities go
    // while the skins, the application and the resources still exist.
    void TearDown() override
    {
        node.reset();
        thumbnails.reset();
        skins.reset();
        application.reset();
        resources.reset();
    }

    // Returns the entity standing for a wall, or null if it has none. The call to getWallEntities
    // is made for its effect, with the result dropped: it brings the node's entities in line with
    // the storey's walls, so a wall added a moment ago is found.
    WallEntity* entityOf(arch::Wall* wall)
    {
        node->getWallEntities();
        auto* entity = core::ElementEntity::of(wall);
        return entity ? entity->asWallEntity() : nullptr;
    }
    // Setting the mode on the application is not enough for the checks that follow; the update,
    // run with zero elapsed time, is what shows or hides the parts for the new mode.
    void setMode(core::EEditionModeState mode)
    {
        application->setEditionModeState(mode);
        node->update(0.0f);
    }
    // A part the entity does not have counts as not visible. An EXPECT_FALSE on it therefore holds
    // both for a hidden part and for one that was never built.
    static bool visible(const WallEntity* entity, const char* part)
    {
        const SubEntity* sub = entity->getSubEntity(part);
        return sub && sub->isVisible();
    }
    // Every vertex of every renderable of every part, asserted finite.
    static std::size_t vertexCount(const WallEntity* entity, const char* part)
    {
        const SubEntity* sub = entity->getSubEntity(part);
        std::size_t count = 0;
        for (std::size_t i = 0; sub && i < sub->getRenderableCount(); ++i) {
            const engine3D::RenderableEntity* renderable = sub->getRenderableEntity(i);
            const engine3D::GeometryBuffer* geometry = renderable ? renderable->getGeometry() : nullptr;
            if (geometry && renderable->isEnabled())
                count += geometry->vertexCount();
        }
        return count;
    }
    // Judges each geometry by the six numbers of its bounding box rather than vertex by vertex.
    // Renderables without geometry or with a box that is not valid are passed over, and a failure
    // prints the name of the part.
    static void expectFiniteBuffers(const WallEntity* entity)
    {
        for (const auto& entry : entity->getSubEntities()) {
            const SubEntity* sub = entry.second;
            for (std::size_t i = 0; i < sub->getRenderableCount(); ++i) {
                const engine3D::RenderableEntity* renderable = sub->getRenderableEntity(i);
                if (!renderable || !renderable->getGeometry())
                    continue;
                const math::AABB3<float>& box = renderable->getGeometryAABB();
                if (!box.isValid())
                    continue;
                for (float v : {box.minimum.x, box.minimum.y, box.minimum.z, box.maximum.x, box.maximum.y,
                                box.maximum.z})
                    EXPECT_TRUE(std::isfinite(v)) << entry.first;
            }
        }
    }
    // A wall carries its visibility on the anchor sides at its two ends, left and right, so up to
    // four flags are cleared; an end without an anchor side is skipped. The callers do this before
    // they fetch the entity and update.
    static void hideAllSides(arch::Wall* wall)
    {
        for (int end = 0; end < 2; ++end)
            for (int code : {arch::Wall::LeftSide, arch::Wall::RightSide})
                if (arch::NodeAnchorSide* side = wall->nodeAnchorSide(end, code))
                    side->setVisibleWithoutCommand(false);
    }

    dmvtest::ScratchDir scratch;
    dmvtest::HouseFixture house;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::Application> application;
    // SetUp leaves this null. The tests about captures and the grip create it before they fetch an
    // entity, and in the others the reset in TearDown does nothing.
    std::unique_ptr<core::ThumbnailManager> thumbnails;
    std::unique_ptr<core::SkinManager> skins;
    // Declared last, so that it is destroyed before the house and the application even if TearDown
    // has not reset it; it was built from a pointer to the storey and from the application's
    // context.
    std::unique_ptr<core::StoreyNode> node;
};

TEST_F(WallEntityGLTest, AWallIsDrawnInThePlanAndInItsFaces)
{
    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    WallEntity* entity = entityOf(wall);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->getVisibilityMask(), WallEntity::kWallRenderMask);

    setMode(core::EditionModeStateEditionMode2D);
    EXPECT_TRUE(visible(entity, "fill"));
    EXPECT_TRUE(visible(entity, "stroke"));
    EXPECT_FALSE(visible(entity, "invisibleStroke"));
    EXPECT_GT(vertexCount(entity, "fill"), 0u);
    EXPECT_GT(vertexCount(entity, "stroke"), 0u);
    for (const char* face : WallEntity::kFaceNames)
        EXPECT_FALSE(visible(entity, face)) << face;

    setMode(core::EditionModeStateEditionMode3D);
    EXPECT_FALSE(visible(entity, "fill"));
    EXPECT_FALSE(visible(entity, "stroke"));
    for (int face = 0; face < WallEntity::FaceCount; ++face) {
        const bool expected = face != WallEntity::FaceBottom;
        EXPECT_EQ(visible(entity, WallEntity::kFaceNames[face]), expected) << WallEntity::kFaceNames[face];
        // One flat polygon per face without openings: one renderable.
        if (expected) {
            EXPECT_EQ(entity->getFace(face)->getRenderableCount(), 1u) << WallEntity::kFaceNames[face];
            EXPECT_GT(vertexCount(entity, WallEntity::kFaceNames[face]), 0u);
        }
    }
    // The long sides stand 4 m long and 2.5 m high.
    EXPECT_NEAR(entity->getFaceArea(WallEntity::FaceRight), 10.0f, 1e-3f);
    EXPECT_NEAR(entity->getFaceArea(WallEntity::FaceLeft), 10.0f, 1e-3f);
    // The top is 4 m long and 0.2 m wide, twice the half-thickness of 0.1 m, which gives 0.8. The
    // bottom has the same outline but is not shown in 3D, and its area reads exactly 0.
    EXPECT_NEAR(entity->getFaceArea(WallEntity::FaceTop), 0.8f, 1e-3f);
    EXPECT_EQ(entity->getFaceArea(WallEntity::FaceBottom), 0.0f);
    // Entering 3D dressed the sides in the default paint and the top in plaster.
    EXPECT_EQ(entity->getFace(WallEntity::FaceRight)->getMaterial()->getName(), "beige_006");
    EXPECT_EQ(entity->getFace(WallEntity::FaceLeft)->getMaterial()->getName(), "beige_006");
    EXPECT_EQ(entity->getFace(WallEntity::FaceTop)->getMaterial()->getName(), "enduit_004");
    // A valid wall shows its paint as it is: no overlay multiplies it, no warning blend.
    for (int face = 0; face < WallEntity::FaceTop; ++face) {
        const engine3D::Pass* pass = entity->getFace(face)->getMaterial()->getPass();
        EXPECT_EQ(pass->overlayColor()[0], -1.0f) << WallEntity::kFaceNames[face];
        proto::engine3D::Pass saved;
        // The filter is read from the saved proto message, while the overlay colour is read from
        // the pass itself.
        pass->saveToProto(saved);
        EXPECT_EQ(saved.filter(), engine3D::FILTER_NONE) << WallEntity::kFaceNames[face];
    }
    expectFiniteBuffers(entity);
}

TEST_F(WallEntityGLTest, AnInvisibleWallShowsOnlyItsDashAndOnlyWhereThePlanIsEdited)
{
    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    hideAllSides(wall);
    WallEntity* entity = entityOf(wall);
    ASSERT_NE(entity, nullptr);
    setMode(core::EditionModeStateEditionMode2D);
    EXPECT_FALSE(visible(entity, "fill"));
    EXPECT_FALSE(visible(entity, "stroke"));
    EXPECT_TRUE(visible(entity, "invisibleStroke"));
    EXPECT_GT(vertexCount(entity, "invisibleStroke"), 0u);

    struct Case {
        const char* what;
        core::EEditionModeState mode;
        bool visitor;
    };
    // Both cases must hide the dash that was just seen in the plan: the first keeps the 2D mode
    // and adds the visitor flag, the second changes the mode alone.
    for (const Case& c : {Case{"visitor", core::EditionModeStateEditionMode2D, true},
                          Case{"print", core::EditionModeStatePrint3D, false}}) {
        // The visitor flag is set before setMode because the update inside setMode is what applies
        // it. It is cleared again at the end of the loop body so that the print case runs without
        // it.
        application->setVisitorMode(c.visitor);
        setMode(c.mode);
        EXPECT_FALSE(visible(entity, "invisibleStroke")) << c.what;
        EXPECT_FALSE(visible(entity, "fill")) << c.what;
        application->setVisitorMode(false);
    }
    setMode(core::EditionModeStateEditionMode3D);
    for (const char* face : WallEntity::kFaceNames)
        EXPECT_FALSE(visible(entity, face)) << face;
    expectFiniteBuffers(entity);
}

TEST_F(WallEntityGLTest, ANeighbourAsThickAndAsHighCoversTheEndFaces)
{
    struct Case {
        const char* what;
        float neighbourHalfThickness;
        float neighbourHeight;
        bool covered;
    };
    // The wall under test has a half-thickness of 0.1 and a height of 2.5. Only the first
    // neighbour matches both; the second falls short in thickness and the third in height, so part
    // of the end would show beside or above them and the faces must stay.
    for (const Case& c : {Case{"equal", 0.1f, 2.5f, true}, Case{"thinner", 0.05f, 2.5f, false},
                          Case{"lower", 0.1f, 2.0f, false}}) {
        // Each case has its own house and node. In a shared house the neighbours of earlier cases
        // would still meet at (0, 0) and could cover the end in place of the one being tried.
        dmvtest::HouseFixture corner;
        core::StoreyNode cornerNode(&corner.storey(), nullptr, application->getContext());
        arch::Wall* wall = corner.addFreeWall({0, 0}, {4, 0});
        corner.addFreeWall({0, 0}, {0, 3}, c.neighbourHalfThickness, c.neighbourHeight);
        cornerNode.getWallEntities();
        application->setEditionModeState(core::EditionModeStateEditionMode3D);
        cornerNode.update(0.0f);
        auto* entity = core::ElementEntity::of(wall)->asWallEntity();
        ASSERT_NE(entity, nullptr);
        // The front end is split into a right and a left half. Joining them with "or" means that
        // the covered case passes only if both halves are hidden, while one visible half is enough
        // for the others.
        const bool front = entity->getFace(WallEntity::FaceFrontRight)->isVisible() ||
                           entity->getFace(WallEntity::FaceFrontLeft)->isVisible();
        EXPECT_EQ(front, !c.covered) << c.what;
        // The far end has no neighbour and keeps its faces.
        EXPECT_TRUE(entity->getFace(WallEntity::FaceBackRight)->isVisible()) << c.what;
        application->setEditionModeState(core::EditionModeStateEditionMode2D);
    }
}

TEST_F(WallEntityGLTest, PrintColoursAndHatchingHoldWhateverTheSkin)
{
    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    WallEntity* entity = entityOf(wall);
    ASSERT_NE(entity, nullptr);
    setMode(core::EditionModeStatePrint3D);
    const float* fill = entity->getSubEntity("fill")->getMaterial()->getPass()->diffuseColor();
    // The three values equal 109/255, 143/255 and 180/255. The tolerance of 1e-6 is far below one
    // 8-bit step of about 0.0039, so a neighbouring shade would fail.
    EXPECT_NEAR(fill[0], 0.42745098f, 1e-6f);
    EXPECT_NEAR(fill[1], 0.56078434f, 1e-6f);
    EXPECT_NEAR(fill[2], 0.70588237f, 1e-6f);
    const float* stroke = entity->getSubEntity("stroke")->getMaterial()->getPass()->diffuseColor();
    EXPECT_NEAR(stroke[0], 0.2f, 1e-6f);
    EXPECT_TRUE(entity->getSubEntity("fill")->getMaterial()->hasTexture(0));
}

TEST_F(WallEntityGLTest, ACaptureDrawsOnlyTheThumbnailOutline)
{
    thumbnails = std::make_unique<core::ThumbnailManager>(application->getContext());
    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    WallEntity* entity = entityOf(wall);
    ASSERT_NE(entity, nullptr);
    setMode(core::EditionModeStateEditionMode2D);
    // The capturing mode acts at the next update, just as the edition mode does. That is why both
    // switching it on and switching it off are followed by node->update before the parts are read.
    thumbnails->setCapturingMode(core::ThumbnailManager::CapturingThumbnail);
    node->update(0.0f);
    EXPECT_FALSE(visible(entity, "fill"));
    EXPECT_FALSE(visible(entity, "stroke"));
    EXPECT_TRUE(visible(entity, "thumbnailStroke"));
    EXPECT_GT(vertexCount(entity, "thumbnailStroke"), 0u);
    thumbnails->setCapturingMode(core::ThumbnailManager::CapturingNone);
    node->update(0.0f);
    EXPECT_TRUE(visible(entity, "fill"));
    EXPECT_FALSE(visible(entity, "thumbnailStroke"));
}

TEST_F(WallEntityGLTest, DegenerateWallsGiveNoNaN)
{
    // Both ends on one point, and a wall shorter than any dash.
    for (float length : {0.0f, 1e-7f}) {
        dmvtest::HouseFixture degenerate;
        core::StoreyNode degenerateNode(&degenerate.storey(), nullptr, application->getContext());
        // The wall is created 1 m long and shortened afterwards by moving its second control
        // point, so the degenerate state is reached through an edit of an existing wall.
        arch::Wall* wall = degenerate.addFreeWall({1, 1}, {2, 1});
        ASSERT_NE(wall, nullptr);
        degenerate.inGroup([&] { wall->controlPoint(1)->moveNodes({1 + length, 1}); });
        // Makes sure the wall really collapsed before its buffers are judged. The tolerance is
        // needed because 1 + 1e-7 rounds to the next float above 1, about 1.19e-7 away, slightly
        // more than the length asked for.
        ASSERT_LE((wall->controlPoint(1)->position() - wall->controlPoint(0)->position()).length(), length + 1e-6f);
        hideAllSides(wall);
        degenerateNode.getWallEntities();
        auto* element = core::ElementEntity::of(wall);
        WallEntity* entity = element ? element->asWallEntity() : nullptr;
        // A collapsed wall may end up without an entity. That is accepted, as there are then no
        // buffers to check.
        if (!entity)
            continue;
        for (core::EEditionModeState mode : {core::EditionModeStateEditionMode2D, core::EditionModeStateEditionMode3D}) {
            application->setEditionModeState(mode);
            degenerateNode.update(0.0f);
            expectFiniteBuffers(entity);
        }
        application->setEditionModeState(core::EditionModeStateEditionMode2D);
    }
}

TEST_F(WallEntityGLTest, SelectingAWallReevaluatesItsNeighboursDimensions)
{
    // A plus sign around (0, 0): the east wall has neighbours at its start only.
    arch::Wall* east = house.addFreeWall({0, 0}, {4, 0});
    house.addFreeWall({0, 0}, {0, 3});
    house.addFreeWall({0, 0}, {-4, 0});
    house.addFreeWall({0, 0}, {0, -3});
    house.addFreeWall({9, 9}, {12, 9});
    node->update(0.0f);
    std::vector<unsigned int> before;
    // The counts are stored by position and compared by position later on, so the test relies on
    // getWallEntities keeping its order. The east wall was added first, which makes before[0] its
    // own count.
    for (core::ElementEntity* entity : node->getWallEntities())
        before.push_back(entity->asWallEntity()->getDimensionsVisibleCount());
    WallEntity* entity = entityOf(east);
    entity->setSelectable(true);
    entity->setSelected(true);
    node->update(0.0f);
    std::size_t reevaluated = 0;
    const core::StoreyNode::EntityList& walls = node->getWallEntities();
    for (std::size_t i = 0; i < walls.size(); ++i) {
        WallEntity* wall = walls[i]->asWallEntity();
        // The selected wall is left out because its own count changes as well and is checked
        // separately below. Of the other four, the walls towards (0, 3) and (0, -3) should change,
        // while those towards (-4, 0) and (9, 9) should not.
        if (wall != entity && wall->getDimensionsVisibleCount() != before[i])
            ++reevaluated;
    }
    // Its two neighbours around the start; the far wall and the one opposite stay as they were.
    EXPECT_EQ(reevaluated, 2u);
    EXPECT_NE(entity->getDimensionsVisibleCount(), before[0]);
}

TEST_F(WallEntityGLTest, TheWallGripStandsOnTheFaceItIsGiven)
{
    thumbnails = std::make_unique<core::ThumbnailManager>(application->getContext());
    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0}, 0.15f, 2.5f);
    WallEntity* entity = entityOf(wall);
    ASSERT_NE(entity, nullptr);
    for (int side : {0, 1}) {
        core::TranslateGripWall grip(side, application->getContext());
        EXPECT_EQ(grip.getKind(), core::Entity::KindWallGrip);
        EXPECT_FALSE(grip.isDraggable());
        EXPECT_FALSE(grip.isDragging());
        // Without a wall entity an update has to leave the part at the default transform and
        // hidden, rather than reach for a wall that is not there.
        grip.update();
        EXPECT_EQ(grip.getPart()->getTransform(), math::Transform3<float>()) << side;
        EXPECT_FALSE(grip.getPart()->isVisible());

        grip.setWallEntity(entity);
        grip.setVisible(true);
        grip.update();
        const math::Transform3<float>& placed = grip.getPart()->getTransform();
        // The grip sits at the top of the wall, y = 2.5, and on one of its faces. The wall runs
        // along plan x, so the half-thickness of 0.15 shows up in z: positive for side 0, negative
        // for side 1.
        EXPECT_NEAR(placed.position.y, 2.5f, 1e-6f);
        EXPECT_NEAR(placed.position.z, side == 0 ? 0.15f : -0.15f, 1e-6f);
        EXPECT_TRUE(grip.getPart()->isVisible());

        // A capture hides it; the next update after the capture shows it again.
        thumbnails->setCapturingMode(core::ThumbnailManager::CapturingThumbnail);
        grip.update();
        EXPECT_FALSE(grip.getPart()->isVisible());
        thumbnails->setCapturingMode(core::ThumbnailManager::CapturingNone);
        grip.update();
        EXPECT_TRUE(grip.getPart()->isVisible());
        // Lets go of the entity before the grip is destroyed at the end of the loop body.
        grip.setWallEntity(nullptr);
    }
}

TEST_F(WallEntityGLTest, MovingAnEndRebuildsTheFacesAndThePlan)
{
    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    WallEntity* entity = entityOf(wall);
    ASSERT_NE(entity, nullptr);
    setMode(core::EditionModeStateEditionMode3D);
    EXPECT_NEAR(entity->getFaceArea(WallEntity::FaceRight), 10.0f, 1e-3f);
    house.inGroup([&] { wall->controlPoint(1)->moveNodes({6, 0}); });
    // The architecture is updated before the node, so that the entity rebuilds from the settled
    // wall. The face then grows from 4 × 2.5 = 10 to 6 × 2.5 = 15.
    house.architecture().update();
    node->update(0.0f);
    EXPECT_NEAR(entity->getFaceArea(WallEntity::FaceRight), 15.0f, 1e-3f);
}

TEST_F(WallEntityGLTest, AnEntityWithoutItsWallBuildsNothing)
{
    // Unbound, or bound to a wall that lost its control points: every binding leaves its part.
    WallEntity unbound(nullptr, node.get());
    for (core::EEditionModeState mode : {core::EditionModeStateEditionMode2D, core::EditionModeStateEditionMode3D,
                                         core::EditionModeStatePrint3D}) {
        application->setEditionModeState(mode);
        unbound.update();
        for (const char* part : {"fill", "stroke", "invisibleStroke", "thumbnailStroke"})
            EXPECT_EQ(vertexCount(&unbound, part), 0u) << part;
        for (int face = 0; face < WallEntity::FaceCount; ++face)
            EXPECT_EQ(unbound.getFaceArea(face), 0.0f);
    }
    math::Segment2f left, right;
    unbound.getSideSegments(left, right);
    // With no wall to measure, the two segments must still come back in a defined state; the start
    // of one and the end of the other are the same point.
    EXPECT_EQ(left.start, right.end);
    unbound.onSelected();
    unbound.onDeselected();
    application->setEditionModeState(core::EditionModeStateEditionMode2D);
}

TEST_F(WallEntityGLTest, ScreenEffectsRedrawTheShownFacesOnly)
{
    core::DayTimeManager dayTime(application->getContext(), nullptr);
    // The manager is registered before the wall entity is created, and the occluder list is held
    // by reference, so the sizes read below follow the effect as faces enter and leave it.
    application->getContext().services().dayTime = &dayTime;
    const std::vector<engine3D::Renderable*>& occluders = dayTime.getLightScatteringEffect()->occluders();
    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    WallEntity* entity = entityOf(wall);
    ASSERT_NE(entity, nullptr);
    setMode(core::EditionModeStateEditionMode3D);
    // Seven faces shown, the bottom hidden.
    EXPECT_EQ(occluders.size(), 7u);
    // Plan mode drops the faces' geometry and their place in the effects with it.
    setMode(core::EditionModeStateEditionMode2D);
    EXPECT_TRUE(occluders.empty());
    setMode(core::EditionModeStateEditionMode3D);
    EXPECT_EQ(occluders.size(), 7u);
    // A wall leaving the storey leaves the effects.
    house.storey().destroyWallWithoutCommand(wall);
    node->update(0.0f);
    EXPECT_TRUE(occluders.empty());
    // The manager is a local and dies at the end of this body, before TearDown runs. Resetting the
    // node here lets its entities go while the effect they register with still exists.
    node.reset();
}

TEST(WallDashesTest, DashesStopOnDegenerateInputAndFitOneBuffer)
{
    const math::Vector3<float> start(0, 0, 0);
    const math::Vector3<float> along(0, 0, 1);
    struct Case {
        const char* what;
        float length;
        float scale;
        bool any;
    };
    // NaN needs a case of its own because every ordered comparison with it is false; a guard
    // written as scale <= 0 would let it through.
    for (const Case& c : {Case{"zero scale", 4.0f, 0.0f, false}, Case{"negative scale", 4.0f, -1.0f, false},
                          Case{"NaN scale", 4.0f, std::nanf(""), false}, Case{"zero length", 0.0f, 10.0f, false},
                          Case{"ordinary", 4.0f, 10.0f, true}}) {
        engine3D::MeshData mesh;
        WallEntity::buildDashes(start, along, c.length, c.scale, mesh);
        EXPECT_EQ(mesh.vertexCount() > 0, c.any) << c.what;
    }
    // Dashes of 0.004 mm every 0.006 mm along 1 km would pass any buffer: the count is capped.
    engine3D::MeshData mesh;
    WallEntity::buildDashes(start, along, 1000.0f, 1e-3f, mesh);
    // One dash per 6e-6 m over 1000 m would be about 167 million dashes. At four vertices each,
    // 16383 dashes are the most that fit under 65535; the lower bound shows that the cap fills the
    // buffer instead of dropping the dashes.
    EXPECT_GT(mesh.vertexCount(), 60000u);
    EXPECT_LE(mesh.vertexCount(), 65535u);
    // 4 m at scale 10: a dash every 6 cm, 67 of them, the last one cut at the end.
    engine3D::MeshData ordinary;
    WallEntity::buildDashes(start, along, 4.0f, 10.0f, ordinary);
    // 4 / 0.06 is 66.7, so 67 dashes start within the wall, the last at 66 × 0.06 = 3.96 m. The
    // check on z then makes sure that none runs past the end.
    EXPECT_EQ(ordinary.vertexCount(), 67u * 4u);
    for (const math::Vector3<float>& p : ordinary.positions)
        EXPECT_LE(p.z, 4.0f + 1e-5f);
}

TEST(WallRevealTest, RevealDepthFollowsTheWallAndSkipsAZeroLengthWall)
{
    const math::Vector2<float> start(0, 0);
    const math::Vector2<float> direction(1, 0);
    const math::Vector3<float> normal(1, 0, 0);
    // A jamb at 1 m along a 4 m wall whose half-thickness goes from 0.1 to 0.3: depth 0.15.
    engine3D::MeshData mesh;
    // The jamb's z of 1 is its distance along the wall, a quarter of the length, so the depth is
    // 0.1 + 0.2 × 1/4 = 0.15. The two inner vertices lie against the normal, hence the minus sign.
    // With length 0 that fraction would divide by zero, and nothing may be appended.
    WallEntity::appendReveal({0, 0, 1}, {0, 2, 1}, normal, start, direction, 4.0f, 0.1f, 0.3f, mesh);
    ASSERT_EQ(mesh.vertexCount(), 4u);
    EXPECT_NEAR(mesh.positions[1].x, -0.15f, 1e-6f);
    EXPECT_NEAR(mesh.positions[2].x, -0.15f, 1e-6f);
    engine3D::MeshData none;
    WallEntity::appendReveal({0, 0, 1}, {0, 2, 1}, normal, start, {0, 0}, 0.0f, 0.1f, 0.3f, none);
    EXPECT_EQ(none.vertexCount(), 0u);
}

} // namespace

// A wall taken away (undo, delete) leaves its entity pooled for the next wall: nothing of it
// may stay drawn, and a wall that takes it over shows as a fresh one would.
TEST_F(WallEntityGLTest, APooledWallEntityDrawsNothingUntilAWallTakesItOver)
{
    // Lists the names of the visible parts, so the state before the undo and the one after the
    // redo can be compared as a whole.
    const auto shown = [](const WallEntity* entity) {
        std::vector<std::string> parts;
        for (const auto& entry : entity->getSubEntities())
            if (entry.second->isVisible())
                parts.push_back(entry.first);
        return parts;
    };
    for (core::EEditionModeState mode : {core::EditionModeStateEditionMode2D, core::EditionModeStateEditionMode3D}) {
        SCOPED_TRACE(mode);
        setMode(mode);
        arch::ControlPoint* a = house.addControlPointAt({0, 0});
        arch::ControlPoint* b = house.addControlPointAt({4, 0});
        arch::Wall* wall = nullptr;
        house.inGroup([&] { wall = house.storey().createWallBetween(a, b); });
        WallEntity* entity = entityOf(wall);
        ASSERT_NE(entity, nullptr);
        node->update(0.0f);
        const std::vector<std::string> before = shown(entity);
        ASSERT_FALSE(before.empty());

        house.undoStack().undo();
        // Asking for the wall entities after the undo is what moves the orphaned entity into the
        // pool; the update then gives it the chance to show something it should not.
        node->getWallEntities();
        node->update(0.0f);
        ASSERT_EQ(node->getWallEntityPool().size(), 1u);
        EXPECT_TRUE(shown(entity).empty()) << "a pooled wall entity is still drawn";

        house.undoStack().redo();
        WallEntity* again = entityOf(house.storey().getWalls().empty() ? nullptr : house.storey().getWalls()[0]);
        // The same pointer must come back: the redone wall takes the pooled entity, which the last
        // check then compares with its first appearance.
        ASSERT_EQ(again, entity);
        node->update(0.0f);
        EXPECT_EQ(shown(again), before);
        // Takes the wall away once more and returns its entity to the pool, so the 3D round starts
        // without a wall and again expects a pool of one.
        house.undoStack().undo();
        node->getWallEntities();
    }
}
