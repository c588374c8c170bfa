/*
 * Checks how mesh names and triangle lists turn into cut volumes, using hand-made points and no
 * model files or GL context. Each test makes its own manager, which is also what the static
 * instance returns for as long as it lives.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Core/Entities/ObjectBooleanManager.h"

using core::Boolean3D;
using core::ObjectBooleanManager;
using Points = std::vector<math::Vector3f>;

namespace {

Points triangle(float x) { return {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}; }

TEST(ObjectBooleanManagerTest, MeshNamesGiveTheVolumeKinds)
{
    // The b counts only as a separate piece of the name, at its start or after a colon or
    // underscore, so bob and xb_ give nothing. An unknown ending such as b_x falls back to kind 0.
    const struct {
        const char* name;
        int kind; // -1: no volume
    } cases[] = {
        {"b_o", 0},         {"b_i", 0},      {"b_ceiling_2", 1}, {"hatch:b_ceiling", 1},
        {"my_b_piscine", 2}, {"pool:b_floor", 2}, {"b_x", 0},    {"part:b", 0},
        {"b", 0},            {"bob", -1},     {"xb_", -1},        {"i_glass", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ObjectBooleanManager::volumeKind(ObjectBooleanManager::classifyMesh(c.name)), c.kind) << c.name;
}

TEST(ObjectBooleanManagerTest, EachSubMeshOfACutMeshBecomesOneVolumeInOrder)
{
    ObjectBooleanManager manager;
    EXPECT_EQ(ObjectBooleanManager::instance(), &manager);
    manager.addMeshVolumes("door.mod", "frame", {triangle(0)});
    manager.addMeshVolumes("door.mod", "b_o", {triangle(1), triangle(2), Points()});
    manager.addMeshVolumes("door.mod", "b_ceiling_2", {triangle(3)});
    const ObjectBooleanManager::VolumeList& volumes = manager.getVolumes("door.mod");
    // frame adds nothing, b_o three and b_ceiling_2 one, in the order they were handed in.
    ASSERT_EQ(volumes.size(), 4u);
    EXPECT_EQ(volumes[0]->getPoints(), triangle(1));
    EXPECT_EQ(volumes[1]->getPoints(), triangle(2));
    // A cut sub-mesh without geometry is an empty volume.
    EXPECT_TRUE(volumes[2]->getPoints().empty());
    EXPECT_EQ(volumes[2]->getKind(), Boolean3D::KindWalls);
    EXPECT_EQ(volumes[3]->getKind(), Boolean3D::KindCeilings);
}

TEST(ObjectBooleanManagerTest, AnUnknownPathGivesAnEmptyEntry)
{
    ObjectBooleanManager manager;
    EXPECT_TRUE(manager.getVolumes("never.mod").empty());
    manager.addMeshVolumes("chair.mod", "seat", {triangle(0)});
    EXPECT_TRUE(manager.getVolumes("chair.mod").empty());
}

TEST(ObjectBooleanManagerTest, PlacedPointsAreAppended)
{
    Boolean3D volume(Boolean3D::KindFloors, triangle(0));
    math::Transform3f place;
    place.position = {10, 0, 0};
    place.scale = {2, 2, 2};
    Points out{{-1, -1, -1}};
    volume.transformPoints(place, out);
    // Scale comes before position: x of 1 becomes 1 * 2 + 10 = 12. The point already in the list
    // stays first.
    EXPECT_EQ(out, (Points{{-1, -1, -1}, {10, 0, 0}, {12, 0, 0}, {10, 2, 0}}));
    // Handing a volume its own points must not lose them.
    volume.setPoints(volume.getPoints());
    EXPECT_EQ(volume.getPoints(), triangle(0));
}

TEST(ObjectBooleanManagerTest, TheInstanceGoesWithTheManager)
{
    {
        ObjectBooleanManager manager;
    }
    EXPECT_EQ(ObjectBooleanManager::instance(), nullptr);
}

} // namespace
