/*
 * Checks structure entities bound to elements of a fixture house but attached to a real site: what
 * they bind to, which object entities they gather from a wall and when openings cut a face. The
 * fixture joins the house and the site through a storey node built by hand, and each entity is
 * created on that node. For the cutting test a subclass supplies the opening volume itself, so no
 * object entity is needed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Wall.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/StructureEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "support/HouseFixture.h"
#include "support/EditorFixture.h"

using core::ElementEntity;
using core::StructureEntity;
using math::Vector3f;

namespace {

class StructureEntityTest : public ::testing::Test {
protected:
    // These initialisers rely on the order in which the members are declared: the site comes from
    // the manager, and the storey node needs both house and site. The reference is only a
    // shorthand for what the pointer owns, and must not be used after the reset in the destructor.
    StructureEntityTest()
        : manager(&root, editor.context), site(manager.createArchitectureSite()),
          storeyNode(std::make_unique<core::StoreyNode>(&house.storey(), site, editor.context)), node(*storeyNode)
    {
    }
    // The storey node lets its entities' nodes go from its site: it goes before the site does.
    ~StructureEntityTest() override
    {
        storeyNode.reset();
        manager.removeAllArchitectureSites();
    }

    dmvtest::Editor editor;
    engine3D::SceneNode root{"root"};
    core::ArchitectureSiteManager manager;
    core::ArchitectureSite* site;
    dmvtest::HouseFixture house;
    std::unique_ptr<core::StoreyNode> storeyNode;
    core::StoreyNode& node;
};

// A wall that hands the cutter one volume of its own, as object entities do for their wall.
class CuttingWall : public StructureEntity {
public:
    using StructureEntity::StructureEntity;
    // Read as a triangle list, three points for each triangle.
    std::vector<Vector3f> volume;
    // One entry for each call, so the size tells how often openings were asked for: once for a
    // wall, not at all for a comment.
    std::vector<int> keys;

protected:
    void addOpeningVolumes(int booleanKey, core::FaceCutter& cutter) override
    {
        keys.push_back(booleanKey);
        cutter.addVolume(volume);
    }
};

// The quad is split along the diagonal from (x0, y0) to (x1, y1) and lies at z = 0, in the plane
// of the face it is to cut.
std::vector<Vector3f> quadThrough(float x0, float x1, float y0, float y1)
{
    // Two triangles facing the wall, enough for a silhouette.
    return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

} // namespace

TEST_F(StructureEntityTest, HangsUnderTheSiteRootAndCastsToItself)
{
    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    {
        // The inner scope ends the entity while the wall lives on, so that the last check can ask
        // the wall about it.
        StructureEntity entity(wall, &node);
        EXPECT_EQ(entity.getSceneNode(), site->getSceneNode());
        EXPECT_EQ(entity.asStructureEntity(), &entity);
        EXPECT_EQ(static_cast<const ElementEntity&>(entity).asStructureEntity(), &entity);
        EXPECT_EQ(entity.asWallEntity(), nullptr);
        EXPECT_EQ(entity.asObjectEntity(), nullptr);
        EXPECT_EQ(entity.getStructure(), wall);
        EXPECT_EQ(core::ElementEntity::of(wall), &entity);

        arch::Comment* comment = house.addComment({0, 0, 0}, "c");
        entity.setStructure(comment);
        EXPECT_EQ(entity.getStructure(), comment);
        EXPECT_EQ(core::ElementEntity::of(wall), nullptr);
        // Bound to the wall again so that the destructor has it to let go. Otherwise the check
        // after the scope would hold already.
        entity.setStructure(wall);
    }
    // The destroyed entity let both its node and its element go.
    EXPECT_EQ(core::ElementEntity::of(wall), nullptr);
}

TEST_F(StructureEntityTest, AttachedObjectEntitiesComeInOrderNullsIncluded)
{
    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    arch::NodeList* list = house.controlPointAt({0, 0})->node(0)->nodeList();
    arch::Object* window =
        house.addWallObject(arch::Object::Opening, "window", math::AABB3f({-0.6f, -0.1f, 1}, {0.6f, 0.1f, 2.2f}), list, 0);
    house.addWallObject(arch::Object::Opening, "door", math::AABB3f({-0.45f, -0.1f, 0}, {0.45f, 0.1f, 2}), list, 1);
    std::vector<arch::Object*> attached;
    wall->attachedElements(attached);
    ASSERT_EQ(attached.size(), 2u);

    StructureEntity entity(wall, &node);
    // An element entity that is no object entity stands for an object without one.
    ElementEntity plain(window, &node);
    EXPECT_EQ(core::ElementEntity::of(window), &plain);
    // Starts with one entry to show that the call appends: that one, plus one for the window and
    // one for the door, makes three. The window's entity is of another kind and the door has no
    // object entity, so both give null.
    std::vector<core::ObjectEntity*> found(1, nullptr);
    entity.collectAttachedObjectEntities(found);
    EXPECT_EQ(found, std::vector<core::ObjectEntity*>(3, nullptr)) << "one per attached element, after what was there";

    // A structure that is not a wall adds nothing, not even nulls.
    StructureEntity notAWall(house.addComment({0, 0, 0}, "c"), &node);
    found.clear();
    notAWall.collectAttachedObjectEntities(found);
    EXPECT_TRUE(found.empty());
}

TEST_F(StructureEntityTest, OnlyAWallGetsItsFacesCutByOpenings)
{
    const std::vector<Vector3f> side{{0, 0, 0}, {4, 0, 0}, {4, 2.5f, 0}, {0, 2.5f, 0}};
    // The bounds follow the face's own two axes and not x and y: the height, 0 to 2.5, comes
    // first, and the length comes second and negated, from -4 to 0.
    const math::AABB2f bounds({0, -4}, {2.5f, 0});
    const struct {
        bool wall;
        size_t openings;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        arch::Element* element = c.wall ? static_cast<arch::Element*>(house.addFreeWall({0, 5}, {4, 5}))
                                        : house.addComment({0, 0, 0}, "c");
        CuttingWall entity(element, &node);
        entity.volume = quadThrough(1, 2, 1, 2);
        StructureEntity::TriangleLists triangles;
        std::vector<core::MultiPolygon3> openings;
        std::vector<core::Segment3> edges;
        entity.cutFaceByBooleans(0, {0, 0, 1}, side, triangles, openings, edges, bounds);
        // The face comes back as one triangle list whether it was cut or not. What differs is the
        // number of openings.
        ASSERT_EQ(triangles.size(), 1u);
        EXPECT_EQ(openings.size(), c.openings);
        EXPECT_EQ(entity.keys.size(), c.openings);
    }
}
