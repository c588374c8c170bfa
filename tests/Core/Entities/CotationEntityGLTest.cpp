/*
 * Checks the dimension and distance lines drawn around an object, both what they measure and what
 * happens when a value is typed into one. The first fixture builds walls and objects in a test
 * house, and its length() helper sets up a line for one object and returns the measured length.
 * The second adds a whole application with its own site, because typed values must pass through
 * the undo history. Expected lengths are worked out from wall faces and object footprints, not
 * from centre lines.
 */
#include "Engine3D/GLFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "EditorSite.h"
#include "Core/Entities/CotationEntity.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/TextEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/ResourcesManager.h"
#include "Utilities/UndoStack.h"
#include "support/HouseFixture.h"
#include "support/EditorFixture.h"
#include "support/TestSupport.h"

using core::CotationEntity;

namespace {

// Null both when the object has no entity and when its entity is not an object entity.
core::ObjectEntity* entityOf(arch::Object* object)
{
    auto* entity = core::ElementEntity::of(object);
    return entity ? entity->asObjectEntity() : nullptr;
}

class CotationEntityGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        node = std::make_unique<core::StoreyNode>(&house.storey(), nullptr, editor.context);
    }
    // Undoes SetUp in reverse, so the storey node goes while the resources manager still exists.
    void TearDown() override
    {
        node.reset();
        resources.reset();
    }
    // The measured length of a line of the kind on the object, NaN when it measures nothing.
    float length(arch::Object* object, int kind, math::Segment2f* out = nullptr)
    {
        // A new line is made for each measurement, so nothing carries over between calls. Kinds
        // below 3 get the dimension style and the rest the distance style.
        CotationEntity line(editor.context);
        line.init(kind, kind < 3 ? CotationEntity::StyleDimension : CotationEntity::StyleDistance);
        line.setObjectEntity(entityOf(object));
        math::Segment2f segment;
        math::Vector3<float> at, up;
        if (!line.measure(segment, at, up))
            return std::numeric_limits<float>::quiet_NaN();
        if (out)
            *out = segment;
        return (segment.end - segment.start).length();
    }

    dmvtest::ScratchDir scratch;
    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::StoreyNode> node;
};

TEST_F(CotationEntityGLTest, AWindowsDistanceLinesEndAtItsWallsFaceEnds)
{
    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    ASSERT_NE(wall, nullptr);
    arch::NodeList* list = wall->leftNodeList() ? wall->leftNodeList() : wall->rightNodeList();
    ASSERT_NE(list, nullptr);
    // 0.9 m wide along the wall, centred 1 m from its start.
    arch::Object* window = house.addWallObject(arch::Object::Opening, "window",
                                               math::AABB3f({-0.05f, -0.45f, 0.9f}, {0.05f, 0.45f, 2.1f}), list, -1.0f);
    ASSERT_NE(window, nullptr);
    ASSERT_NEAR(window->getTransform().position.x, 1.0f, 1e-4f);
    const float three = length(window, CotationEntity::KindLeft);
    const float five = length(window, CotationEntity::KindRight);
    // The window covers 0.55 to 1.45 on a wall from 0 to 4, which leaves 0.55 before it and 2.55
    // after it. The minimum and maximum are compared because which of them is left depends on the
    // face the window was attached to.
    EXPECT_NEAR(std::min(three, five), 0.55f, 1e-4f);
    EXPECT_NEAR(std::max(three, five), 2.55f, 1e-4f);
    // The lines on the other face measure the same ends.
    EXPECT_NEAR(length(window, CotationEntity::KindUp), three, 1e-4f);
    EXPECT_NEAR(length(window, CotationEntity::KindDown), five, 1e-4f);
    // Kind 0 is the wall's thickness across it, kind 1 the window's width along it.
    EXPECT_NEAR(length(window, CotationEntity::KindWidth), wall->thickness(), 1e-5f);
    EXPECT_NEAR(length(window, CotationEntity::KindDepth), 0.9f, 1e-5f);
    // Kind 2 and kinds past 6 measure nothing.
    EXPECT_TRUE(std::isnan(length(window, 2)));
    EXPECT_TRUE(std::isnan(length(window, 7)));
}

TEST_F(CotationEntityGLTest, AFreeObjectMeasuresToTheNearerFacesAlongThePlanAxes)
{
    // Walls 0.2 thick along y at x = 0 and x = 3: faces at 0.1 and 2.9.
    house.addFreeWall({0, -2}, {0, 2});
    house.addFreeWall({3, -2}, {3, 2});
    arch::Object* object = house.addObject(arch::Object::FreeStanding, {1.2f, 0.0f});
    ASSERT_NE(object, nullptr);
    const float left = length(object, CotationEntity::KindLeft);
    const float right = length(object, CotationEntity::KindRight);
    // The object is 1 wide and centred at 1.2, so it covers 0.7 to 1.7: 0.7 - 0.1 = 0.6 to the
    // left face and 2.9 - 1.7 = 1.2 to the right one.
    EXPECT_NEAR(left, 0.6f, 1e-4f);
    EXPECT_NEAR(right, 1.2f, 1e-4f);
    // The two gaps and the object's width of 1 add up to the clear space between the faces, 2.9 -
    // 0.1.
    EXPECT_NEAR(left + right + 1.0f, 2.8f, 1e-4f);
    // Nothing ahead along y: no line.
    EXPECT_FLOAT_EQ(length(object, CotationEntity::KindUp), 0.0f);

    // Turned by 45 degrees, the lines still run along x, from the turned footprint's edge.
    math::Transform3f turned = object->getTransform();
    // A quaternion takes half the angle: 0.3926991 is 22.5 degrees in radians, for a turn of 45
    // degrees about the vertical axis.
    turned.orientation = math::Quaternion<float>(std::cos(0.3926991f), 0.0f, 0.0f, std::sin(0.3926991f));
    house.inGroup([&] { object->setTransform(turned); });
    math::Segment2f segment;
    const float reach = length(object, CotationEntity::KindLeft, &segment);
    EXPECT_NEAR(segment.start.y, segment.end.y, 1e-5f);
    // The turned unit square reaches half its diagonal, sqrt(0.5) or about 0.707, from its centre.
    // From 1.2 to the face at 0.1 is 1.1, so about 0.393 remains.
    EXPECT_NEAR(reach, 1.1f - std::sqrt(0.5f), 1e-3f);
    // A narrow object in the way stops the line first.
    arch::Object* stool = house.addObject(arch::Object::FreeStanding, {0.3f, 0.0f});
    ASSERT_NE(stool, nullptr);
    // Scaled to 0.2 wide about x = 0.3, the stool covers 0.2 to 0.4. Its near edge at 0.4 replaces
    // the wall face, leaving about 0.093.
    stool->setTransformWithoutCommand([&] {
        math::Transform3f t = stool->getTransform();
        t.scale = {0.2f, 0.2f, 1.0f};
        return t;
    }(), true);
    EXPECT_NEAR(length(object, CotationEntity::KindLeft), 1.2f - std::sqrt(0.5f) - 0.4f, 1e-3f);
}

// Typed values go through the application's history.
class CotationApplyGLTest : public CotationEntityGLTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and, in TearDown, goes down last, so the application
        // lives entirely within it.
        CotationEntityGLTest::SetUp();
        editor = std::make_unique<dmvtest::EditorSite>();
        application = editor->application.get();
        site = editor->site;
    }
    void TearDown() override
    {
        editor.reset();
        CotationEntityGLTest::TearDown();
    }
    // Adds a unit cube centred at x on the active storey. It is created without a command, so the
    // undo steps counted by the test come from the typed values alone.
    arch::Object* addSiteObject(float x)
    {
        arch::ShallowObject snapshot;
        snapshot.transform.position = {x, 0.0f, 0.0f};
        snapshot.bounds = math::AABB3f({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
        snapshot.typeName = "absent";
        return site->getActiveStorey()->createObjectWithoutCommand(snapshot);
    }

    // Hides the base fixture's member of the same name, which has another type. It owns what
    // `application` and `site` point to, so those two are valid until it is reset.
    std::unique_ptr<dmvtest::EditorSite> editor;
    core::Application* application = nullptr;
    core::ArchitectureSite* site = nullptr;
};

TEST_F(CotationApplyGLTest, ATypedDistanceMovesTheObjectInOneUndoStep)
{
    arch::Object* object = addSiteObject(0.0f);
    ASSERT_NE(addSiteObject(-3.0f), nullptr);
    CotationEntity line(application->getContext());
    line.init(CotationEntity::KindLeft, CotationEntity::StyleDistance);
    line.setObjectEntity(entityOf(object));
    engine3D::SceneNode root(std::string("root"));
    line.setSceneNode(&root);
    line.onAddedToScene();
    line.update();
    // The neighbour at -3 ends at -2.5 and the object starts at -0.5, so the gap is 2.
    ASSERT_NEAR(line.getMeasuredValue(), 2.0f, 1e-4f);
    const std::size_t steps = application->getUndoStack()->size();
    // Values that are not finite must neither move the object nor leave an empty step in the
    // history.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        line.applyValue(bad);
        EXPECT_EQ(object->getTransform().position.x, 0.0f);
        EXPECT_EQ(application->getUndoStack()->size(), steps);
    }
    line.applyValue(2.5f);
    // The typed value is the new gap, not a shift: going from 2 to 2.5 moves the object 0.5 away
    // from its neighbour.
    EXPECT_NEAR(object->getTransform().position.x, 0.5f, 1e-5f);
    EXPECT_EQ(application->getUndoStack()->size(), steps + 1);
    line.update();
    EXPECT_NEAR(line.getMeasuredValue(), 2.5f, 1e-4f);
    application->undo();
    EXPECT_NEAR(object->getTransform().position.x, 0.0f, 1e-5f);

    // The object's own extents never move it.
    CotationEntity width(application->getContext());
    width.init(CotationEntity::KindWidth, CotationEntity::StyleDimension);
    width.setObjectEntity(entityOf(object));
    width.applyValue(4.0f);
    EXPECT_NEAR(object->getTransform().position.x, 0.0f, 1e-5f);
    // `root` is declared after `line` and is destroyed before it, so the line is detached from the
    // node first.
    line.onRemovedFromScene();
    line.setSceneNode(nullptr);
}

} // namespace
