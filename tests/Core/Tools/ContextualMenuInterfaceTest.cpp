#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Element.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Settings.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/ContextualMenuInterface.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

using core::ContextualMenuInterface;
using core::ElementEntity;
using core::Entity;

namespace {

// Records the listener operations by name, in order.
class Recorder : public core::ContextualMenuInterfaceListener {
public:
#define DMV_RECORD(slot, name)                                                                                       \
    void name(ContextualMenuInterface*) override { calls.push_back(#name); }
    DMV_CONTEXTUAL_MENU_SLOTS(DMV_RECORD)
#undef DMV_RECORD
    std::vector<std::string> calls;
};

// Selection actions that only count.
class Selection : public core::SelectionActions {
public:
    void clearSelection() override { ++cleared; }
    void deleteSelection() override { ++deleted; }
    void select(Entity* entity) override { selected = entity; }
    int cleared = 0;
    int deleted = 0;
    Entity* selected = nullptr;
};

// An application with one loaded site (two walls, one room, two objects, a comment), and the
// menu following a selection handed over by hand.
class ContextualMenuTest : public ::testing::Test {
protected:
    ContextualMenuTest()
    {
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(dmvtest::scratchLocations(scratch));
        platformObject->init();
        app = std::make_unique<core::Application>();
        app->createSceneManager();
        proto::core::SceneManager record;
        dmvtest::fillScene(&record, 2, 1, 2);
        app->getSceneManager()->loadFromProto(record);
        site = app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
        storey = site->getActiveStorey();
        menu = std::make_unique<ContextualMenuInterface>(app->getContext(), nullptr);
        menu->addListener(&recorder);
        menu->setSelectionActions(&selection);
    }
    ~ContextualMenuTest() override
    {
        menu.reset();
        app->destroyManagers();
        app.reset();
    }
    std::vector<ElementEntity*> entitiesOf(arch::ElementType type) const
    {
        std::vector<ElementEntity*> out;
        // Wall entities follow the model on their first read.
        site->getActiveStoreyNode()->getWallEntities();
        for (ElementEntity* e : site->getActiveStoreyNode()->getEntities())
            if (e && e->getElement() && e->getElement()->getType() == static_cast<int>(type))
                out.push_back(e);
        return out;
    }
    ElementEntity* first(arch::ElementType type) const
    {
        auto all = entitiesOf(type);
        return all.empty() ? nullptr : all.front();
    }
    void select(std::vector<Entity*> entities)
    {
        menu->onSelectionChanged(entities);
        menu->update();
    }
    arch::Wall* wall() const { return static_cast<arch::Wall*>(first(arch::ElementType::Wall)->getElement()); }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<core::Application> app;
    core::Settings settings;
    core::ArchitectureSite* site = nullptr;
    arch::Storey* storey = nullptr;
    std::unique_ptr<ContextualMenuInterface> menu;
    Recorder recorder;
    Selection selection;
};

TEST(ContextualMenuCategoryTest, TheHighestSharedKindBitNamesTheCategory)
{
    struct Case {
        std::vector<std::uint32_t> masks;
        int category;
    };
    const Case cases[] = {
        {{13}, 3},         // wall
        {{21}, 4},         // room
        {{33, 33}, 5},     // two objects
        {{13, 21}, 2},     // wall and room: structure
        {{13, 33}, 0},     // wall and object: element
        {{257}, 8},        // plan
        {{1025}, 10},      // comment
        {{0}, 11},         // nothing shared
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContextualMenuInterface::categoryOfMasks(c.masks), c.category) << c.masks.front();
}

TEST_F(ContextualMenuTest, TheSelectionDecidesCategoryFlagsAndThumbnail)
{
    ElementEntity* wallEntity = first(arch::ElementType::Wall);
    ElementEntity* roomEntity = first(arch::ElementType::Room);
    auto objects = entitiesOf(arch::ElementType::Object);
    ASSERT_TRUE(wallEntity && roomEntity);
    ASSERT_EQ(objects.size(), 2u);

    app->setEditionModeState(core::EditionModeStateEditionMode3D);
    select({wallEntity});
    EXPECT_EQ(menu->getCommonObjectCategory(), 3);
    EXPECT_TRUE(menu->isVisibleAvailable.get());
    EXPECT_TRUE(menu->isAddControlPointAvailable.get());
    EXPECT_TRUE(menu->isAddControlPointEnabled.get()); // 1 m
    EXPECT_TRUE(menu->isWallHeightAvailable.get());    // bounds no room, 3D
    EXPECT_FALSE(menu->isScalingAvailable.get());
    EXPECT_EQ(menu->getThumbnail(), "wallIcon.webp");
    EXPECT_FLOAT_EQ(menu->wallThickness.get(), wall()->thickness());

    app->setEditionModeState(core::EditionModeStateEditionMode2D);
    select({roomEntity});
    EXPECT_EQ(menu->getCommonObjectCategory(), 4);
    EXPECT_TRUE(menu->isRenameAvailable.get());
    EXPECT_TRUE(menu->isCeilingVisibleAvailable.get());
    EXPECT_FALSE(menu->isWallHeightAvailable.get());
    EXPECT_EQ(menu->name.get(), "Room 1");
    EXPECT_EQ(menu->getThumbnail(), "roomIcon.webp");
    static_cast<arch::Room*>(roomEntity->getElement())->setTerrainWithoutCommand(true);
    EXPECT_EQ(menu->getThumbnail(), "terrainIcon.webp");

    select({objects[0], objects[1]});
    EXPECT_EQ(menu->getCommonObjectCategory(), 5);
    EXPECT_TRUE(menu->isScalingAvailable.get() && menu->isResetDimensionsAvailable.get() &&
                menu->isCopyObjectAvailable.get());
    EXPECT_EQ(menu->getObjectId(), static_cast<arch::Object*>(objects[0]->getElement())->typeName());
    // No catalogue here: no record, no icon.
    EXPECT_EQ(menu->getThumbnail(), "");

    select({wallEntity, roomEntity});
    EXPECT_EQ(menu->getCommonObjectCategory(), 2);
    EXPECT_FALSE(menu->isVisibleAvailable.get() || menu->isRenameAvailable.get() || menu->isScalingAvailable.get());
    EXPECT_EQ(menu->getThumbnail(), "");

    Entity grip(Entity::KindGrip);
    select({&grip});
    EXPECT_EQ(menu->getCommonObjectCategory(), 11);
    EXPECT_EQ(menu->getThumbnail(), "");
}

TEST_F(ContextualMenuTest, EmptyingTheSelectionOnlySaysSoAndKeepsTheValues)
{
    select({first(arch::ElementType::Wall)});
    const float thickness = menu->wallThickness.get();
    recorder.calls.clear();
    select({});
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"onHasSelectionChanged"});
    EXPECT_FALSE(menu->hasSelection());
    EXPECT_FLOAT_EQ(menu->wallThickness.getStoredValue(), thickness);
}

TEST_F(ContextualMenuTest, AnObjectWithNegativeScaleYIsMirroredAndMirroringIsOneStepEach)
{
    ElementEntity* objectEntity = first(arch::ElementType::Object);
    auto* object = static_cast<arch::Object*>(objectEntity->getElement());
    math::Transform3f t = object->getTransform();
    t.scale.y = -1.0f;
    object->setTransformWithoutCommand(t, true);
    select({objectEntity});
    EXPECT_TRUE(menu->isMirrored.get());

    const auto steps = app->getUndoStack()->getIndex();
    EXPECT_TRUE(menu->switchMirror());
    menu->update();
    EXPECT_FALSE(menu->isMirrored.get());
    EXPECT_TRUE(menu->switchMirror());
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 2);
    EXPECT_FLOAT_EQ(object->getTransform().scale.y, -1.0f);
}

TEST_F(ContextualMenuTest, AWallThicknessEditIsOneStepClampedAndDeafToNonFiniteValues)
{
    select({first(arch::ElementType::Wall)});
    arch::Wall* w = wall();
    ASSERT_FLOAT_EQ(w->thickness(), 0.2f);
    const auto steps = app->getUndoStack()->getIndex();
    menu->beginWallThicknessModification();
    EXPECT_TRUE(menu->setWallThickness(0.3f));
    EXPECT_TRUE(menu->setWallThickness(0.25f));
    EXPECT_FLOAT_EQ(w->thickness(), 0.25f);
    EXPECT_FALSE(menu->setWallThickness(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(menu->setWallThickness(std::numeric_limits<float>::infinity()));
    EXPECT_FLOAT_EQ(w->thickness(), 0.25f);
    menu->endWallThicknessModification();
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 1);
    app->undo();
    EXPECT_FLOAT_EQ(w->thickness(), 0.2f);

    const std::pair<float, float> clamped[] = {{2.0f, 1.0f}, {0.01f, 0.05f}};
    for (const auto& [asked, applied] : clamped) {
        menu->beginWallThicknessModification();
        menu->setWallThickness(asked);
        menu->endWallThicknessModification();
        EXPECT_FLOAT_EQ(w->thickness(), applied) << asked;
    }
    // Without begin nothing is set.
    EXPECT_FALSE(menu->setWallThickness(0.4f));
}

TEST_F(ContextualMenuTest, ResetDimensionsBringsAnObjectBackInsideKeepingItsMirror)
{
    ElementEntity* objectEntity = first(arch::ElementType::Object);
    auto* object = static_cast<arch::Object*>(objectEntity->getElement());
    math::Transform3f t = object->getTransform();
    t.position = {80.0f, -70.0f, 1.2f};
    t.scale = {2.0f, -3.0f, 0.5f};
    object->setTransformWithoutCommand(t, true);
    select({objectEntity});
    menu->resetDimensions();
    const math::Transform3f& r = object->getTransform();
    EXPECT_EQ(r.position, math::Vector3f(50.0f, -50.0f, 0.0f));
    EXPECT_EQ(r.scale, math::Vector3f(1.0f, -1.0f, 1.0f));
}

TEST_F(ContextualMenuTest, ANameTypedLetterByLetterIsOneStep)
{
    ElementEntity* roomEntity = first(arch::ElementType::Room);
    auto* room = static_cast<arch::Room*>(roomEntity->getElement());
    select({roomEntity});
    const auto steps = app->getUndoStack()->getIndex();
    menu->beginNameModification();
    for (const char* text : {"K", "Ki", "Kit", "Kitchen"})
        menu->setName(text);
    menu->endNameModification();
    EXPECT_EQ(room->roomName(), "Kitchen");
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 1);
    app->undo();
    EXPECT_EQ(room->roomName(), "Room 1");
}

TEST_F(ContextualMenuTest, NothingActsWhileAnotherEditHoldsAGroup)
{
    select({first(arch::ElementType::Wall)});
    const bool visible = wall()->isVisible();
    const float thickness = wall()->thickness();
    app->beginCommandGroup();
    EXPECT_FALSE(menu->switchVisible());
    menu->resetDimensions();
    menu->addControlPoint();
    menu->deleteSelection();
    menu->beginWallThicknessModification();
    EXPECT_FALSE(menu->setWallThickness(0.6f));
    app->endCommandGroup();
    EXPECT_EQ(wall()->isVisible(), visible);
    EXPECT_FLOAT_EQ(wall()->thickness(), thickness);
    EXPECT_EQ(selection.deleted, 0);
    EXPECT_EQ(selection.cleared, 0);
}

TEST_F(ContextualMenuTest, AWallIsHiddenAndShownAgainByUndo)
{
    select({first(arch::ElementType::Wall)});
    ASSERT_TRUE(wall()->isVisible());
    EXPECT_TRUE(menu->switchVisible());
    EXPECT_FALSE(wall()->isVisible());
    menu->update();
    EXPECT_FALSE(menu->isVisible.get());
    app->undo();
    EXPECT_TRUE(wall()->isVisible());
}

TEST_F(ContextualMenuTest, AddingAControlPointSplitsALongWallInOneStep)
{
    ElementEntity* wallEntity = first(arch::ElementType::Wall);
    arch::Wall* w = wall();
    select({wallEntity});
    ASSERT_TRUE(menu->isAddControlPointEnabled.get());
    const std::size_t walls = entitiesOf(arch::ElementType::Wall).size();
    const auto steps = app->getUndoStack()->getIndex();
    menu->addControlPoint();
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 1);
    EXPECT_EQ(selection.cleared, 1);
    auto after = entitiesOf(arch::ElementType::Wall);
    EXPECT_EQ(storey->getWalls().size(), walls + 1);
    ASSERT_EQ(after.size(), walls + 1);
    int halves = 0;
    for (ElementEntity* e : after) {
        auto* half = static_cast<arch::Wall*>(e->getElement());
        const float length = (half->controlPoint(0)->position() - half->controlPoint(1)->position()).length();
        if (std::fabs(length - 0.5f) < 1e-4f)
            ++halves;
    }
    EXPECT_EQ(halves, 2);
    EXPECT_NE(selection.selected, nullptr);
    app->undo();
    EXPECT_EQ(entitiesOf(arch::ElementType::Wall).size(), walls);
}

// A split keeps a wall where it stands even with snapping on: a wall a few centimetres off an
// axis would otherwise be pulled onto it, bending its neighbours.
TEST_F(ContextualMenuTest, SplittingASlightlyObliqueWallLeavesItsEndsWhereTheyAre)
{
    settings.setSnap(true);
    ASSERT_TRUE(core::Settings::instance() && core::Settings::instance()->isSnapEnabled());
    // A plan view as the window shows it: alignment reaches a few centimetres.
    ASSERT_NE(core::CameraManager::instance(), nullptr);
    core::CameraManager::instance()->onViewportSizeChanged(1024, 600);
    ASSERT_GT(core::CameraManager::instance()->getOrthoViewWidth() * 0.01f, 0.05f);
    arch::Wall* w = wall();
    // Its free end 4 cm off the axis its other end shares with the next wall.
    arch::ControlPoint* end = w->controlPoint(0);
    {
        core::Transaction move = app->getContext().getSession().begin("move");
        end->moveNodes(end->position() + math::Vector2f(0.0f, 0.04f));
        ASSERT_TRUE(move.commit());
    }
    const math::Vector2f start = end->position(), finish = w->controlPoint(1)->position();
    ASSERT_FLOAT_EQ(start.y, 0.04f);
    select({first(arch::ElementType::Wall)});
    menu->addControlPoint();
    // One half from the start to the middle of the wall as it was, one from there to its end.
    const math::Vector2f middle = (start + finish) * 0.5f;
    const auto joins = [](const arch::Wall* half, const math::Vector2f& p, const math::Vector2f& q) {
        const math::Vector2f a = half->controlPoint(0)->position(), b = half->controlPoint(1)->position();
        return ((a - p).length() < 1e-3f && (b - q).length() < 1e-3f) ||
               ((a - q).length() < 1e-3f && (b - p).length() < 1e-3f);
    };
    bool first = false, second = false;
    for (arch::Wall* half : storey->getWalls()) {
        first = first || joins(half, start, middle);
        second = second || joins(half, middle, finish);
    }
    EXPECT_TRUE(first && second) << "the split moved the wall";
    EXPECT_FLOAT_EQ(end->position().y, start.y);
}

} // namespace
