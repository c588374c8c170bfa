/*
 * Checks what elements have in common (kind masks, casts, flags, identifiers, bounding boxes) on
 * comments, control points, wires and a small structure defined here. Dependency tracking is
 * observed through a property whose binding reads one element and counts its own runs: the first
 * value() evaluates it, and a later change to what it read shows as a dirty state or one more run.
 * The structure returns newly allocated volumes from its binding and frees them itself. The last
 * test needs no model and pins the numeric command codes.
 */
#include <gtest/gtest.h>
#include <utility>

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/ElementCommands.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Storey.h"
#include "Architecture/Structure.h"
#include "Architecture/Wire.h"
#include "Architecture/architecture.pb.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

// Counts the evaluations of a binding that reads one element property.
template <typename Read>
struct Watcher {
    explicit Watcher(Read read) : read(read) {}
    int binding()
    {
        // Returns the run count as the property's value, so a re-evaluation also yields a new
        // value.
        ++runs;
        read();
        return runs;
    }
    void emptySlot() {}
    int value() { return prop.get(); }
    Read read;
    int runs = 0;
    // The property gets this object's address to call binding() on, so a watcher must stay where
    // it was built; a copy would carry a property still tied to the original.
    utilities::Property<int, Watcher, &Watcher::binding, &Watcher::emptySlot> prop{this};
};

// Deduces the lambda's type, which a caller could not spell out, and keeps the watcher at a fixed
// heap address. The caller owns the result and deletes it.
template <typename Read>
Watcher<Read>* watch(Read read)
{
    return new Watcher<Read>(read);
}

// A structure with a rectangle outline, for the shared structure part.
class Slab : public Structure {
public:
    Slab(Storey* storey, Id id, float height, PlanGeometry geometry)
        : Structure(storey, id), m_height(height), m_geometry(std::move(geometry))
    {
    }
    ~Slab() override
    {
        // The last set of volumes has no later binding run to free it, so it goes here.
        for (Volume* v : storedVolumes())
            delete v;
    }
    float getHeight() const override { return m_height; }
    const PlanGeometry& getGeometry() const override { return m_geometry; }
    void collectAnchorElements(std::vector<Element*>&) const override {}
    void collectNodeLists(std::vector<NodeList*>&) const override {}
    VolumeList volumesBinding() override
    {
        // Each run replaces the whole set, so the previous volumes are freed first. Volume
        // pointers a caller kept from an earlier evaluation dangle after this.
        for (Volume* v : storedVolumes())
            delete v;
        // Two volumes of different type and height over one outline, so that a type filter has
        // something to tell apart.
        return {new Volume(this, m_geometry, 14, 0.0f, m_height), new Volume(this, m_geometry, 1, 0.0f, 0.1f)};
    }

private:
    float m_height;
    PlanGeometry m_geometry;
};

} // namespace

TEST(ElementTest, KindsAndCasts)
{
    dmvtest::HouseFixture house;
    ControlPoint* point = house.addControlPoint();
    Wire* wire = house.addWire({0, 0, 0}, {1, 0, 0});
    Comment* comment = house.addComment({0, 0, 0}, "a");
    EXPECT_EQ(point->getType(), 1);
    // Bit 0 is common to all three masks and each kind adds one bit of its own: 0x3 is 1 + 2,
    // 0x201 is 1 + 0x200, 0x401 is 1 + 0x400.
    EXPECT_EQ(point->getKindMask(), 0x3u);
    EXPECT_EQ(wire->getKindMask(), 0x201u);
    EXPECT_EQ(comment->getKindMask(), 0x401u);
    EXPECT_EQ(point->asControlPoint(), point);
    EXPECT_EQ(point->asWire(), nullptr);
    EXPECT_EQ(static_cast<Element*>(wire)->asComment(), nullptr);
    EXPECT_EQ(point->getArchitecture(), &house.architecture());
}

TEST(ElementTest, SetValidAlwaysAddsAStepAndTheDirectFormMarksOnlyOnChange)
{
    dmvtest::HouseFixture house;
    Comment* comment = house.addComment({0, 0, 0}, "a");
    auto* w = watch([comment] { comment->isValid(); });
    // The first evaluation is what ties the property to the comment's flag; without it the run
    // counts below would not start at 1.
    w->value();

    house.beginGroup();
    // The comment is already valid, yet the command form still records a step: the group below has
    // size 1.
    comment->setValid(true);
    house.endGroup();
    EXPECT_EQ(house.undoStack().getChildren().back()->getKind(), -1);
    EXPECT_EQ(static_cast<utilities::UndoCommandGroup*>(house.undoStack().getChildren().back())->size(), 1u);

    // Writing the value it already has must leave the property clean, so the next value() answers
    // without a second run.
    comment->setValidWithoutCommand(true);
    w->value();
    EXPECT_EQ(w->runs, 1);
    comment->setValidWithoutCommand(false);
    w->value();
    EXPECT_EQ(w->runs, 2);
    delete w;
}

TEST(ElementTest, DestructionMarksReadersAndReleasesTheIdentifier)
{
    dmvtest::HouseFixture house;
    Comment* comment = house.addComment({0, 0, 0}, "a");
    // Copied out now, because the comment is gone by the time the identifier is compared.
    const Id id = comment->getId();
    auto* w = watch([comment] { comment->isDestroyed(); });
    w->value();
    house.storey().destroyCommentWithoutCommand(comment);
    // Looks at the state and does not call value(), which would run the lambda on the destroyed
    // comment.
    EXPECT_EQ(w->prop.getState(), utilities::PropertyDirty::Dirty);
    // A released identifier is handed out again first, so getting the same one back proves the
    // release.
    EXPECT_EQ(house.architecture().allocateId(), id);
    delete w;
}

TEST(ElementTest, FirstBoxReadCopiesIntoTheIndexedBox)
{
    dmvtest::HouseFixture house;
    Comment* comment = house.addComment({1, 2, 3}, "a");
    // This check has to come before getAABB(), since that first read is what fills the indexed
    // box.
    EXPECT_FALSE(comment->getIndexedAABB().isValid());
    const math::AABB3f& box = comment->getAABB();
    EXPECT_EQ(box.minimum, math::Vector3f(1, 2, 3));
    EXPECT_EQ(box.maximum, math::Vector3f(1, 2, 3));
    EXPECT_EQ(comment->getIndexedAABB().minimum, math::Vector3f(1, 2, 3));
}

TEST(ElementTest, SaveAndLoadKeepIdentifierAndGeneratedFlag)
{
    dmvtest::HouseFixture house;
    Comment* comment = house.addComment({0, 0, 0}, "a");
    // Set to false to show that validity is not carried by the message: the loaded element below
    // is valid again.
    comment->setValidWithoutCommand(false);
    proto::arch::Element message;
    // The qualified call runs the base class part alone, which is what an Element message holds.
    comment->Element::saveToProto(&message);
    EXPECT_FALSE(message.super().has_deprecated_id());
    EXPECT_TRUE(message.has_isgenerated());

    Comment loaded(&house.storey());
    loaded.Element::loadFromProto(message);
    EXPECT_EQ(loaded.getId(), comment->getId());
    EXPECT_TRUE(loaded.isValid());
    EXPECT_FALSE(loaded.isGenerated());
    loaded.setId(Id()); // not the owner of the identifier

    // A generated element reads back generated and writes the flag again.
    message.set_isgenerated(true);
    Comment generated(&house.storey());
    generated.Element::loadFromProto(message);
    EXPECT_TRUE(generated.isGenerated());
    proto::arch::Element again;
    generated.Element::saveToProto(&again);
    EXPECT_TRUE(again.has_isgenerated());
    EXPECT_TRUE(again.isgenerated());
    // A message without the flag reads as not generated, whatever the element was.
    message.clear_isgenerated();
    generated.Element::loadFromProto(message);
    EXPECT_FALSE(generated.isGenerated());
    generated.setId(Id());
}

TEST(ElementTest, StructureBoxSpansGeometryFromAltitudeToTopAndFiltersVolumes)
{
    Architecture architecture;
    Storey* storey = architecture.createStorey(1.5f);
    PlanGeometry geometry;
    geometry.addContour(math::Polygon2<float>({{1, 0}, {3, 0}, {3, 0.2f}, {1, 0.2f}}));
    Slab slab(storey, architecture.allocateId(), 2.5f, geometry);
    const math::AABB3f box = slab.getAABB();
    // The outline gives x and y; z runs from the storey's altitude 1.5 to 1.5 + 2.5 = 4.0.
    EXPECT_EQ(box.minimum, math::Vector3f(1, 0, 1.5f));
    EXPECT_EQ(box.maximum, math::Vector3f(3, 0.2f, 4.0f));
    EXPECT_EQ(slab.asStructure(), &slab);

    std::vector<Volume*> all, walls, none;
    // Filter 0 lets both volumes through, 14 matches the full-height one alone, and 0x100 matches
    // neither.
    slab.collectVolumes(all, 0);
    slab.collectVolumes(walls, 14);
    slab.collectVolumes(none, 0x100);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(walls.size(), 1u);
    EXPECT_TRUE(none.empty());

    // Without contours there is nothing to span, so the box stays invalid even though altitude and
    // height are known.
    Slab empty(storey, architecture.allocateId(), 2.0f, PlanGeometry());
    EXPECT_FALSE(empty.getAABB().isValid());

    // Not listed in the storey: a level without structures tops out at 0.
    EXPECT_FLOAT_EQ(storey->computeTopAltitude(), 0.0f);
}

// The stored codes are part of what the editor reads back: pinned here by name.
TEST(ElementTest, CommandKindCodesKeepTheirValues)
{
    // The codes have gaps (13 to 15, 18 and 21 do not appear), so a value cannot be worked out
    // from an entry's position in the list.
    const std::pair<ECommandKind, int> table[] = {
        {ECommandKind::ControlPoint, 0},    {ECommandKind::CreateRoom, 1},      {ECommandKind::DestroyRoom, 2},
        {ECommandKind::CreateNodeList, 3},  {ECommandKind::DestroyNodeList, 4}, {ECommandKind::CreateNode, 5},
        {ECommandKind::DestroyNode, 6},     {ECommandKind::CreateWall, 7},      {ECommandKind::DestroyWall, 8},
        {ECommandKind::CreateObject, 9},    {ECommandKind::DestroyObject, 10},  {ECommandKind::CreatePlan, 11},
        {ECommandKind::DestroyPlan, 12},    {ECommandKind::NodeLink, 16},       {ECommandKind::RemoveNode, 17},
        {ECommandKind::CloseNodeList, 19},  {ECommandKind::OpenNodeList, 20},   {ECommandKind::CreateWire, 22},
        {ECommandKind::DestroyWire, 23},    {ECommandKind::CreateComment, 24},  {ECommandKind::DestroyComment, 25},
    };
    for (const auto& entry : table)
        EXPECT_EQ(kindCode(entry.first), entry.second);
}
