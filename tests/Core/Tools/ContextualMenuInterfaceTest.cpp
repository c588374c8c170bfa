/*
 * Exercises the contextual menu on a real application: most tests hand entities to the menu,
 * trigger an action or field write, and then compare the menu, the model and the undo stack. A
 * shared fixture loads a small scene and connects the menu to two test doubles, one recording
 * listener calls and one standing in for the selection's owner. Menu properties are read after an
 * update, while model values are read straight from the elements. Undo behaviour is checked by
 * differences in the stack index and by undoing to see which values return. One test works without
 * the fixture and checks the category arithmetic on bare bit masks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Element.h"
#include "Architecture/Node.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Shallow.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/MergeSolver.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Settings.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/ContextFields.h"
#include "Core/Tools/ContextualMenuInterface.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/FakeModelCatalogue.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

using core::ContextualMenuInterface;
using core::ElementEntity;
using core::Entity;

namespace {

// Records the listener operations by name, in order.
class Recorder : public core::ContextualMenuInterfaceListener {
public:
// The slot argument goes unused; only the method name matters. As the overrides are generated from
// the slot list itself, an operation added to that list is recorded without touching this class.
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
    // Keeps only the last entity handed over, as a borrowed pointer. It stays null until the menu
    // asks for a selection, which the wall splitting test relies on.
    void select(Entity* entity) override { selected = entity; }
    int cleared = 0;
    int deleted = 0;
    Entity* selected = nullptr;
};

// An application with one loaded site (two walls, one room, two objects, a comment), and the
// menu following a selection handed over by hand.
class ContextualMenuTest : public ::testing::Test {
protected:
    // The order matters: the platform object is initialised before the application exists, the
    // scene is loaded before the site and storey are looked up, and the menu comes last because it
    // needs the application's context.
    ContextualMenuTest()
    {
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(dmvtest::scratchLocations(scratch));
        platformObject->init();
        app = std::make_unique<core::Application>();
        app->createSceneManager();
        proto::core::SceneManager record;
        dmvtest::fillScene(&record, 2, 1, 2);
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and so cannot
        // be used in a constructor.
        EXPECT_TRUE(app->getSceneManager()->loadFromProto(record));
        site = app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
        storey = site->getActiveStorey();
        menu = std::make_unique<ContextualMenuInterface>(app->getContext(), nullptr);
        menu->addListener(&recorder);
        menu->setSelectionActions(&selection);
    }
    // The menu goes first, while the application whose context it was built with is still alive.
    // Resetting it by hand also matters for the recorder and the selection: they are declared
    // after the menu, so implicit member destruction would remove them before it.
    ~ContextualMenuTest() override
    {
        menu.reset();
        app->destroyManagers();
        app.reset();
    }
    // Returns borrowed pointers in the order of the active storey node, skipping null entries and
    // entities without an element. The list is a snapshot: call it again after a split, undo or
    // redo instead of reusing an earlier result.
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
    // Gives nullptr when the storey has no element of that type. The wall() helper dereferences
    // the result directly, so it may be used only while at least one wall exists.
    ElementEntity* first(arch::ElementType type) const
    {
        auto all = entitiesOf(type);
        return all.empty() ? nullptr : all.front();
    }
    // Announces the selection and then runs one update, so that properties such as
    // isVisibleAvailable can be read right after the call. Tests that change the model or the
    // edition mode later must call update or select again themselves.
    void select(std::vector<Entity*> entities)
    {
        menu->onSelectionChanged(entities);
        menu->update();
    }
    // Looks the wall up anew on each call, so it means whichever wall comes first at that moment.
    // A test that needs the same wall across a structural change keeps the pointer instead.
    arch::Wall* wall() const { return static_cast<arch::Wall*>(first(arch::ElementType::Wall)->getElement()); }
    static int field(const char* key) { return core::ContextFields::indexOf(key); }
    bool available(const char* key) { return menu->readFieldAvailable(field(key)); }
    template <typename T>
    T value(const char* key)
    {
        // T must be the type the field really holds: std::get throws on any other alternative,
        // which fails the test.
        return std::get<T>(menu->readFieldValue(field(key)));
    }
    // The result tells whether the write was accepted, not whether anything changed: a clamped
    // value and a repeated value both give true, while a non-finite number, a wrong type or an
    // unavailable field gives false.
    bool set(const char* key, core::FieldValue v) { return menu->setField(field(key), std::move(v)); }
    // Tests compare this index with one taken earlier and never with a fixed number, so they do
    // not depend on what loading the scene left on the stack.
    std::int32_t steps() const { return app->getUndoStack()->getIndex(); }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<core::Application> app;
    // The snapping test switches snap on through this member and checks that Settings::instance()
    // reports it.
    core::Settings settings;
    // The site and storey are borrowed from the scene manager. After the scene is cleared and
    // loaded again both must be fetched anew, as the default house test does.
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
    // The masks are combined with AND and the highest remaining bit is the category. For wall and
    // room, 13 is 01101 and 21 is 10101 in binary; they share 00101, whose highest bit is 2. For
    // wall and object, 13 and 33 share only bit 0. With no bit left the answer is 11, one past the
    // highest category listed here.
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
    // The failure message prints the first mask, so a new case needs at least one entry in its
    // list.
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

    // The mode is set before selecting, because the availability of fields such as wallHeight
    // depends on it.
    app->setEditionModeState(core::EditionModeStateEditionMode3D);
    select({wallEntity});
    EXPECT_EQ(menu->getCommonObjectCategory(), 3);
    EXPECT_TRUE(menu->isVisibleAvailable.get());
    EXPECT_TRUE(menu->isAddControlPointAvailable.get());
    EXPECT_TRUE(menu->isAddControlPointEnabled.get()); // 1 m
    EXPECT_TRUE(available("wallHeight"));              // bounds no room, 3D
    EXPECT_FALSE(menu->isScalingAvailable.get());
    EXPECT_EQ(menu->getThumbnail(), "wallIcon.webp");
    EXPECT_FLOAT_EQ(value<float>("wallThickness"), wall()->thickness());

    app->setEditionModeState(core::EditionModeStateEditionMode2D);
    select({roomEntity});
    EXPECT_EQ(menu->getCommonObjectCategory(), 4);
    EXPECT_TRUE(available("name"));
    EXPECT_TRUE(menu->isCeilingVisibleAvailable.get());
    EXPECT_FALSE(available("wallHeight"));
    EXPECT_EQ(value<std::string>("name"), "Room 1");
    EXPECT_EQ(menu->getThumbnail(), "roomIcon.webp");
    // Neither an update nor a new selection follows, so the thumbnail has to reflect the room's
    // state at the moment it is asked for.
    static_cast<arch::Room*>(roomEntity->getElement())->setTerrainWithoutCommand(true);
    EXPECT_EQ(menu->getThumbnail(), "terrainIcon.webp");

    select({objects[0], objects[1]});
    EXPECT_EQ(menu->getCommonObjectCategory(), 5);
    EXPECT_TRUE(menu->isScalingAvailable.get() && menu->isResetDimensionsAvailable.get() &&
                menu->isCopyObjectAvailable.get());
    // With several objects selected, the id expected is the type name of the first one.
    EXPECT_EQ(menu->getObjectId(), static_cast<arch::Object*>(objects[0]->getElement())->typeName());
    // No catalogue here: no record, no icon.
    EXPECT_EQ(menu->getThumbnail(), "");

    // A mixed selection offers only what its kinds share. The wall alone had the visibility switch
    // and the room alone had a name, yet together they lose both, and the thumbnail too.
    select({wallEntity, roomEntity});
    EXPECT_EQ(menu->getCommonObjectCategory(), 2);
    EXPECT_FALSE(menu->isVisibleAvailable.get() || available("name") || menu->isScalingAvailable.get());
    EXPECT_EQ(menu->getThumbnail(), "");

    // A grip is a plain Entity and not an ElementEntity, so it ends in the same category as an
    // empty mask, although something is selected.
    Entity grip(Entity::KindGrip, nullptr);
    select({&grip});
    EXPECT_EQ(menu->getCommonObjectCategory(), 11);
    EXPECT_EQ(menu->getThumbnail(), "");
}

TEST_F(ContextualMenuTest, EmptyingTheSelectionOnlySaysSoAndKeepsTheValues)
{
    select({first(arch::ElementType::Wall)});
    const float thickness = value<float>("wallThickness");
    // Drops the calls caused by selecting the wall, so the comparison below sees only what
    // emptying the selection sends.
    recorder.calls.clear();
    select({});
    // The whole list is compared, so any additional notification fails the test, including one
    // sent by the update that select() runs.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"onHasSelectionChanged"});
    EXPECT_FALSE(menu->hasSelection());
    // Uses getFieldValue, which still answers with the last value when nothing is selected,
    // instead of the value() helper, which reads through readFieldValue.
    EXPECT_FLOAT_EQ(std::get<float>(menu->getFieldValue(field("wallThickness"))), thickness);
}

TEST_F(ContextualMenuTest, AnObjectWithNegativeScaleYIsMirroredAndMirroringIsOneStepEach)
{
    ElementEntity* objectEntity = first(arch::ElementType::Object);
    auto* object = static_cast<arch::Object*>(objectEntity->getElement());
    math::Transform3f t = object->getTransform();
    t.scale.y = -1.0f;
    // Written without a command, so the prepared mirror leaves no undo step and the count below
    // covers only the two switches.
    object->setTransformWithoutCommand(t, true);
    select({objectEntity});
    EXPECT_TRUE(menu->isMirrored.get());

    // This local hides the fixture's steps() helper, which is why the index is read from the undo
    // stack directly further down.
    const auto steps = app->getUndoStack()->getIndex();
    EXPECT_TRUE(menu->switchMirror());
    menu->update();
    EXPECT_FALSE(menu->isMirrored.get());
    EXPECT_TRUE(menu->switchMirror());
    // Unlike repeated writes to one field, two mirror switches do not merge, even though the
    // second one restores the scale the object started with.
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 2);
    EXPECT_FLOAT_EQ(object->getTransform().scale.y, -1.0f);
}

// Writes of one field on one selection join one undo step, whatever their number; clamped,
// never non-finite; another selection's edit is a step of its own.
TEST_F(ContextualMenuTest, AWallThicknessEditedAgainIsOneStepClampedAndDeafToNonFiniteValues)
{
    auto walls = entitiesOf(arch::ElementType::Wall);
    ASSERT_GE(walls.size(), 2u);
    select({walls[0]});
    arch::Wall* w = wall();
    ASSERT_FLOAT_EQ(w->thickness(), 0.2f);
    const auto before = steps();
    // Both writes are accepted and share one step, so the later undo must go from 0.25 straight
    // back to 0.2 without stopping at 0.3.
    EXPECT_TRUE(set("wallThickness", 0.3f));
    EXPECT_TRUE(set("wallThickness", 0.25f));
    EXPECT_FLOAT_EQ(w->thickness(), 0.25f);
    // Clamping cannot be relied on for these values: a NaN compares false with both limits. They
    // must be refused outright, leaving the thickness and the step count alone.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(set("wallThickness", bad));
    EXPECT_FALSE(set("wallThickness", std::string("0.4"))) << "a text is no length";
    EXPECT_FLOAT_EQ(w->thickness(), 0.25f);
    EXPECT_EQ(steps(), before + 1);
    // The stored field value is checked only after an update, whereas the wall itself already has
    // the new thickness.
    menu->update();
    EXPECT_FLOAT_EQ(std::get<float>(menu->getFieldValue(field("wallThickness"))), 0.25f);
    app->undo();
    EXPECT_FLOAT_EQ(w->thickness(), 0.2f);

    // The accepted range is 0.05 to 1.0: asking for 2.0 gives 1.0 and asking for 0.01 gives 0.05.
    // The second pair leaves the wall at 0.05, which the repeated write below depends on.
    const std::pair<float, float> clamped[] = {{2.0f, 1.0f}, {0.01f, 0.05f}};
    for (const auto& [asked, applied] : clamped) {
        EXPECT_TRUE(set("wallThickness", asked));
        EXPECT_FLOAT_EQ(w->thickness(), applied) << asked;
    }
    // The same value again is no step at all.
    const auto settled = steps();
    EXPECT_TRUE(set("wallThickness", 0.05f));
    EXPECT_EQ(steps(), settled);

    // The next wall's edit does not join the first wall's step.
    select({walls[1]});
    auto* other = static_cast<arch::Wall*>(walls[1]->getElement());
    EXPECT_TRUE(set("wallThickness", 0.4f));
    EXPECT_EQ(steps(), settled + 1);
    // One undo must restore the second wall to 0.2 and leave the first at 0.05. Had the edits
    // joined, the first wall would have changed as well.
    app->undo();
    EXPECT_FLOAT_EQ(other->thickness(), 0.2f);
    EXPECT_FLOAT_EQ(w->thickness(), 0.05f);
}

TEST_F(ContextualMenuTest, ResetDimensionsBringsAnObjectBackInsideKeepingItsMirror)
{
    ElementEntity* objectEntity = first(arch::ElementType::Object);
    auto* object = static_cast<arch::Object*>(objectEntity->getElement());
    math::Transform3f t = object->getTransform();
    // Each value here is out of place in its own way: x and y lie beyond the limit of 50 on
    // opposite sides, z is above the floor, and the scales are too large, negative and too small.
    t.position = {80.0f, -70.0f, 1.2f};
    t.scale = {2.0f, -3.0f, 0.5f};
    object->setTransformWithoutCommand(t, true);
    select({objectEntity});
    menu->resetDimensions();
    const math::Transform3f& r = object->getTransform();
    EXPECT_EQ(r.position, math::Vector3f(50.0f, -50.0f, 0.0f));
    // Only the sign of the scale survives: 2 becomes 1, -3 becomes -1 and 0.5 becomes 1. Resetting
    // to plain ones would silently unmirror the object.
    EXPECT_EQ(r.scale, math::Vector3f(1.0f, -1.0f, 1.0f));
}

TEST_F(ContextualMenuTest, ANameTypedLetterByLetterIsOneStep)
{
    ElementEntity* roomEntity = first(arch::ElementType::Room);
    auto* room = static_cast<arch::Room*>(roomEntity->getElement());
    select({roomEntity});
    const auto before = steps();
    // Each prefix is a complete write of the field, as a text box would send it while typing. The
    // undo below must return to "Room 1" and not to "Kit".
    for (const char* text : {"K", "Ki", "Kit", "Kitchen"})
        EXPECT_TRUE(set("name", std::string(text)));
    EXPECT_EQ(room->roomName(), "Kitchen");
    EXPECT_EQ(steps(), before + 1);
    app->undo();
    EXPECT_EQ(room->roomName(), "Room 1");
}

// Finds the entity showing a given element among those of the active storey node, or nullptr if
// there is none. It does not refresh wall entities first, unlike entitiesOf.
ElementEntity* entityOf(core::ArchitectureSite* site, const arch::Element* element)
{
    for (ElementEntity* e : site->getActiveStoreyNode()->getEntities())
        if (e && e->isBoundTo(element))
            return e;
    return nullptr;
}

// The ceiling switch and the other fields, one case each on the element the panel edits.
TEST_F(ContextualMenuTest, CeilingAltitudeOpacityAndCommentEditsEachMakeTheirOwnStep)
{
    // The ceiling: one step off, undone on.
    ElementEntity* roomEntity = first(arch::ElementType::Room);
    auto* room = static_cast<arch::Room*>(roomEntity->getElement());
    select({roomEntity});
    ASSERT_TRUE(room->isCeilingVisible());
    auto before = steps();
    EXPECT_TRUE(menu->switchCeilingVisible());
    EXPECT_FALSE(room->isCeilingVisible());
    EXPECT_EQ(steps(), before + 1);
    app->undo();
    EXPECT_TRUE(room->isCeilingVisible());

    // A hung object's altitude, in 3D only: its lowest point stands at the value, clamped to
    // 5 m, and the edits of one selection undo at once.
    arch::ShallowObject shelf;
    shelf.constraintKind = 6;
    shelf.typeName = "shelf";
    // The box reaches 0.1 below the object's origin, so altitude and position differ: at unit
    // scale and without rotation, an altitude of 2.0 puts the origin at 2.1.
    shelf.bounds = {{-0.5f, -0.2f, -0.1f}, {0.5f, 0.2f, 0.3f}};
    shelf.transform.position = {1.0f, 1.0f, 1.5f};
    arch::Object* object = storey->createObjectWithoutCommand(shelf);
    ASSERT_NE(object, nullptr);
    site->getActiveStoreyNode()->update(0.0f);
    ElementEntity* objectEntity = entityOf(site, object);
    ASSERT_NE(objectEntity, nullptr);
    select({objectEntity});
    EXPECT_FALSE(available("objectAltitude")) << "not in the plan";
    // A field that is not available refuses the write too, so a caller cannot bypass the mode
    // restriction.
    EXPECT_FALSE(set("objectAltitude", 1.0f));
    app->setEditionModeState(core::EditionModeStateEditionMode3D);
    // Selected again after the mode change, so the availability is worked out for 3D.
    select({objectEntity});
    ASSERT_TRUE(available("objectAltitude"));
    const float start = arch::computeAABBMinZ(*object);
    before = steps();
    EXPECT_TRUE(set("objectAltitude", 2.0f));
    EXPECT_NEAR(arch::computeAABBMinZ(*object), 2.0f, 1e-4f);
    // This write is clamped and still joins the step of the previous one, so the undo returns to
    // the starting altitude and not to 2.0.
    EXPECT_TRUE(set("objectAltitude", 9.0f));
    EXPECT_NEAR(arch::computeAABBMinZ(*object), 5.0f, 1e-4f);
    EXPECT_EQ(steps(), before + 1);
    app->undo();
    EXPECT_NEAR(arch::computeAABBMinZ(*object), start, 1e-4f);
    app->setEditionModeState(core::EditionModeStateEditionMode2D);

    // The plan's opacity follows the slider, clamped, and is no step of the history.
    arch::ShallowPlan picture;
    arch::Plan* plan = storey->createPlanWithoutCommand(picture);
    ASSERT_NE(plan, nullptr);
    site->getActiveStoreyNode()->update(0.0f);
    ElementEntity* planEntity = entityOf(site, plan);
    ASSERT_NE(planEntity, nullptr);
    select({planEntity});
    ASSERT_TRUE(available("opacity"));
    before = steps();
    // The slider ends below zero on purpose: -0.5 is accepted and stored as 0. Since no step is
    // recorded, an undo would not bring the earlier opacity back.
    for (float moved : {0.9f, 0.6f, -0.5f})
        EXPECT_TRUE(set("opacity", moved));
    EXPECT_FLOAT_EQ(plan->opacity(), 0.0f);
    EXPECT_EQ(steps(), before);

    // A comment's text and colour: a step each, the colour clamped into 0..1.
    arch::ShallowComment note;
    note.position = {1.0f, 2.0f, 0.0f};
    note.text = "note";
    arch::Comment* comment = storey->createCommentWithoutCommand(note);
    ElementEntity* commentEntity = entityOf(site, comment);
    ASSERT_NE(commentEntity, nullptr);
    select({commentEntity});
    ASSERT_TRUE(available("commentText") && available("commentColor"));
    EXPECT_FALSE(available("name"));
    before = steps();
    const math::Vector4<float> colour = comment->color();
    // Text and colour are different fields, so they do not merge even though the same comment
    // stays selected.
    EXPECT_TRUE(set("commentText", std::string("Pipes run here")));
    EXPECT_TRUE(set("commentColor", math::Vector4<float>(1.0f, 0.5f, 2.0f, 1.0f)));
    EXPECT_EQ(comment->text(), "Pipes run here");
    // Each component is limited separately: only the 2.0 is cut to 1.0, and the 0.5 passes
    // unchanged.
    EXPECT_EQ(comment->color(), math::Vector4<float>(1.0f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(steps(), before + 2);
    // Undoing the colour must leave the new text in place; the second undo then restores the text.
    app->undo();
    EXPECT_EQ(comment->color(), colour);
    EXPECT_EQ(comment->text(), "Pipes run here");
    app->undo();
    EXPECT_EQ(comment->text(), "note");
}

TEST_F(ContextualMenuTest, NothingActsWhileAnotherEditHoldsAGroup)
{
    select({first(arch::ElementType::Wall)});
    const bool visible = wall()->isVisible();
    const float thickness = wall()->thickness();
    // The open transaction holds the edit group until end() is called, and every menu action in
    // between has to be turned down.
    core::Transaction edit = app->getSession().begin("Edit");
    EXPECT_FALSE(menu->switchVisible());
    menu->resetDimensions();
    menu->addControlPoint();
    menu->deleteSelection();
    EXPECT_FALSE(set("wallThickness", 0.6f));
    // The model is checked only after the transaction has ended, so an action that was merely
    // postponed until then would be caught as well.
    edit.end(true);
    EXPECT_EQ(wall()->isVisible(), visible);
    EXPECT_FLOAT_EQ(wall()->thickness(), thickness);
    // Deleting is delegated to the selection actions, so a refused delete shows as a count of zero
    // here and not as a wall still present.
    EXPECT_EQ(selection.deleted, 0);
    EXPECT_EQ(selection.cleared, 0);
}

TEST_F(ContextualMenuTest, AWallIsHiddenAndShownAgainByUndo)
{
    select({first(arch::ElementType::Wall)});
    ASSERT_TRUE(wall()->isVisible());
    EXPECT_TRUE(menu->switchVisible());
    // The wall is found through the entity list, so a hidden wall must keep its entity for this
    // lookup to work.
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
    // The split wall is no longer a valid selection: the menu clears it once and then selects
    // another entity, which the check for a non-null pointer below confirms.
    EXPECT_EQ(selection.cleared, 1);
    auto after = entitiesOf(arch::ElementType::Wall);
    EXPECT_EQ(storey->getWalls().size(), walls + 1);
    ASSERT_EQ(after.size(), walls + 1);
    // The halves are recognised by length, because their order in the list is not assumed: a wall
    // of 1 m gives two of 0.5 m. Exactly two are expected, so the other wall must not match.
    int halves = 0;
    for (ElementEntity* e : after) {
        auto* half = static_cast<arch::Wall*>(e->getElement());
        const float length = (half->controlPoint(0)->position() - half->controlPoint(1)->position()).length();
        if (std::fabs(length - 0.5f) < 1e-4f)
            ++halves;
    }
    EXPECT_EQ(halves, 2);
    EXPECT_NE(selection.selected, nullptr);
    // A single undo has to take back the whole split, the added wall included.
    app->undo();
    EXPECT_EQ(entitiesOf(arch::ElementType::Wall).size(), walls);
}

// A split keeps a wall where it stands even with snapping on: a wall a few centimetres off an
// axis would otherwise be pulled onto it, dragging the wall joined to it out of line.
TEST_F(ContextualMenuTest, SplittingASlightlyObliqueWallLeavesItAndItsNeighbourWhereTheyAre)
{
    settings.setSnap(true);
    ASSERT_TRUE(core::Settings::instance() && core::Settings::instance()->isSnapEnabled());
    // A plan view as the window shows it: alignment reaches a few centimetres.
    ASSERT_NE(core::CameraManager::instance(), nullptr);
    core::CameraManager::instance()->onViewportSizeChanged(1024, 600);
    // Makes sure the test can fail at all: with a reach above 0.05 the 4 cm offset made below lies
    // within snapping distance. In a narrower view the wall would stay put whether or not the
    // split avoids snapping.
    ASSERT_GT(core::CameraManager::instance()->getOrthoViewWidth() * 0.01f, 0.05f);
    arch::Wall* w = wall();
    arch::Wall* neighbour = nullptr;
    for (arch::Wall* other : storey->getWalls())
        if (other != w)
            neighbour = other;
    ASSERT_NE(neighbour, nullptr);
    // The two walls joined end to end at (1, 0); the first one's free end 4 cm off the axis
    // that the neighbour's far end lies on.
    arch::ControlPoint* end = w->controlPoint(0);
    {
        // Joining and moving share one transaction, and the enclosing block ends it before the
        // menu is used, since the menu refuses to act while an edit group is open.
        core::Transaction join = app->getContext().getSession().begin("join");
        core::MergeSolver::solveOnce(false, {neighbour->controlPoint(0)->getId()}, {neighbour->getId()}, false, storey);
        end->moveNodes(end->position() + math::Vector2f(0.0f, 0.04f));
        ASSERT_TRUE(join.commit());
    }
    // Two separate walls have four control points; sharing the joint leaves three.
    ASSERT_EQ(storey->getControlPoints().size(), 3u) << "the walls were not joined";
    ASSERT_EQ(neighbour->controlPoint(0), w->controlPoint(1));
    // The positions are copied before the split, so they stay valid as expectations even if the
    // control points move.
    const math::Vector2f start = end->position(), joint = w->controlPoint(1)->position();
    const math::Vector2f far = neighbour->controlPoint(1)->position();
    ASSERT_FLOAT_EQ(start.y, 0.04f);
    ASSERT_FLOAT_EQ(far.y, 0.0f);
    select({first(arch::ElementType::Wall)});
    menu->addControlPoint();
    // One half from the start to the middle of the wall as it was, one from there to the joint,
    // and the neighbour from the joint to its far end.
    const math::Vector2f middle = (start + joint) * 0.5f;
    // Accepts a wall in either direction, as the test does not fix which control point of a half
    // comes first.
    const auto joins = [](const arch::Wall* wall, const math::Vector2f& p, const math::Vector2f& q) {
        const math::Vector2f a = wall->controlPoint(0)->position(), b = wall->controlPoint(1)->position();
        return ((a - p).length() < 1e-3f && (b - q).length() < 1e-3f) ||
               ((a - q).length() < 1e-3f && (b - p).length() < 1e-3f);
    };
    const struct {
        math::Vector2f from, to;
        const char* what;
    } expected[] = {{start, middle, "the first half"}, {middle, joint, "the second half"}, {joint, far, "the neighbour"}};
    // With exactly three walls and three different expected spans, finding every span accounts for
    // every wall.
    ASSERT_EQ(storey->getWalls().size(), 3u);
    for (const auto& e : expected) {
        bool found = false;
        for (arch::Wall* each : storey->getWalls())
            found = found || joins(each, e.from, e.to);
        EXPECT_TRUE(found) << e.what << " moved";
    }
}

// The default house, its objects with model boxes: the wall holding the entrance door is split
// in its middle, and every door, window and piece of furniture stays where it stood, through
// undo and redo too.
TEST_F(ContextualMenuTest, SplittingAWallLeavesItsDoorsAndWindowsWhereTheyStand)
{
    dmvtest::FakeModelCatalogue catalogue;
    // Searching backwards from position 0 matches only at the start of the text, so this is a
    // prefix test: "door_entrance" counts as an opening, while a type merely containing "door"
    // further on does not.
    catalogue.kinds = [](const std::string& type) {
        return type.rfind("door", 0) == 0 || type.rfind("window", 0) == 0 ? arch::Object::Opening
                                                                            : arch::Object::FreeStanding;
    };
    catalogue.bounds = [](const std::string&) { return math::AABB3f({-0.1f, -0.45f, 0.0f}, {0.1f, 0.45f, 2.1f}); };
    app->getSession().setModelCatalogue(&catalogue);
    // Binary mode matters because the record is serialised protobuf data, which newline
    // translation would corrupt on some platforms.
    std::ifstream file(dmvtest::sourcePath("Resources/Projects/Allterran/0/project.proto"), std::ios::binary);
    proto::core::SceneManager record;
    ASSERT_TRUE(record.ParseFromString(std::string(std::istreambuf_iterator<char>(file), {})));
    // The selection is emptied before the scene is cleared, so the menu does not hold on to
    // entities of the site being removed.
    menu->onSelectionChanged({});
    app->getSceneManager()->clear();
    ASSERT_TRUE(app->getSceneManager()->loadFromProto(record));
    site = app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    storey = site->getActiveStorey();

    arch::Object* door = nullptr;
    for (arch::Object* object : storey->getObjects())
        if (object->typeName() == "door_entrance")
            door = object;
    ASSERT_NE(door, nullptr);
    // The door refers to its wall indirectly, through the node before it; the wall that follows
    // this node is the one to split.
    ASSERT_NE(door->getConstraint().previousNode, nullptr);
    arch::Wall* split = door->getConstraint().previousNode->getNextWall();
    ASSERT_NE(split, nullptr);
    ElementEntity* entity = nullptr;
    // Goes through entitiesOf and not entityOf, because the former brings the wall entities up to
    // date with the newly loaded model first.
    for (ElementEntity* e : entitiesOf(arch::ElementType::Wall))
        if (e->isBoundTo(split))
            entity = e;
    ASSERT_NE(entity, nullptr);

    // Objects are matched by index later on, so the comparison relies on the storey keeping its
    // object order through split, undo and redo.
    const auto places = [&] {
        std::vector<math::Vector3f> out;
        for (arch::Object* object : storey->getObjects())
            out.push_back(object->getTransform().position);
        return out;
    };
    const auto expectAt = [&](const std::vector<math::Vector3f>& expected, const char* when) {
        const std::vector<math::Vector3f> now = places();
        // Guards the indexing in the loop. A fatal assertion inside a lambda leaves only the
        // lambda, so the test itself goes on with the next stage.
        ASSERT_EQ(now.size(), expected.size()) << when;
        for (std::size_t i = 0; i < now.size(); ++i)
            EXPECT_LT((now[i] - expected[i]).length(), 1e-3f)
                << when << ": " << storey->getObjects()[i]->typeName() << " went from (" << expected[i].x << ", "
                << expected[i].y << ") to (" << now[i].x << ", " << now[i].y << ")";
    };
    const std::vector<math::Vector3f> before = places();
    const std::size_t walls = storey->getWalls().size();
    select({entity});
    ASSERT_TRUE(menu->isAddControlPointEnabled.get());
    menu->addControlPoint();
    ASSERT_EQ(storey->getWalls().size(), walls + 1);
    expectAt(before, "split");
    app->undo();
    expectAt(before, "undone");
    // Redo is compared with the original positions as well, so an object that drifts only when the
    // split is applied again is also noticed.
    app->redo();
    expectAt(before, "redone");
}

} // namespace
