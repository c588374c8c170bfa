// Save, load and save again gives the same bytes, whatever a house holds and whether the
// program that loads it knows its catalogue: a load never moves what it loads.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/Wire.h"
#include "Architecture/architecture.pb.h"
#include "support/FakeModelCatalogue.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {

// Type names name their kind and their box: "kind<k>-<box>".
const math::AABB3f kBoxes[] = {
    math::AABB3f({-0.3f, -0.5f, 0.0f}, {0.3f, 0.5f, 2.0f}),   // a wardrobe standing on its origin
    math::AABB3f({-0.1f, -0.6f, 0.0f}, {0.1f, 0.6f, 1.2f}),   // a window
    math::AABB3f({-0.2f, -0.2f, -0.4f}, {0.2f, 0.2f, 0.0f}),  // a light hanging from its origin
    math::AABB3f({-0.15f, -0.4f, -0.2f}, {0.15f, 0.4f, 0.3f}), // a shelf around its origin
};

std::string typeNameOf(int kind, int box) { return "kind" + std::to_string(kind) + "-" + std::to_string(box); }

// The fixture's own objects ("test::object<k>") end in their kind.
int kindOf(const std::string& typeName)
{
    if (typeName.rfind("kind", 0) == 0 && typeName.size() > 4)
        return typeName[4] - '0';
    return typeName.empty() ? 0 : typeName.back() - '0';
}

math::AABB3f boxOf(const std::string& typeName)
{
    const std::size_t dash = typeName.find('-');
    if (typeName.rfind("kind", 0) == 0 && dash != std::string::npos)
        return kBoxes[typeName[dash + 1] - '0'];
    return math::AABB3f({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
}

// The catalogue of the program that made the house; without it a program knows no boxes.
dmvtest::FakeModelCatalogue catalogueOf(bool known)
{
    dmvtest::FakeModelCatalogue catalogue;
    catalogue.kinds = &kindOf;
    if (known)
        catalogue.bounds = &boxOf;
    return catalogue;
}

// Four storeys, one of them a mezzanine half a storey up, each with a room (some with a hole),
// a free wall, and objects of every placement kind: on walls at several heights, in rooms, at
// the ceiling, loose, at z 3.0 above their floor or below it.
void buildOddHouse(dmvtest::HouseFixture& house, unsigned seed)
{
    dmvtest::Picker next(seed);
    const float altitudes[] = {0.0f, 1.5f, 3.0f, 6.0f};
    for (float altitude : altitudes) {
        Storey* storey = altitude == 0.0f ? &house.storey() : house.architecture().createStorey(altitude);
        house.useStorey(storey);
        const float w = 4.0f + static_cast<float>(next(4)), d = 3.0f + static_cast<float>(next(3));
        NodeList* contour = house.addChain({{0, 0}, {w, 0}, {w, d}, {0, d}}, true);
        std::vector<NodeList*> holes;
        if (next(2))
            holes.push_back(house.addChain({{1, 1}, {1.8f, 1}, {1.8f, 1.8f}, {1, 1.8f}}, true));
        house.inGroup([&] { house.addRoom(contour, holes); });
        house.addFreeWall({w + 2, 0}, {w + 2, d});
        NodeList* free = nullptr;
        for (NodeList* list : storey->getNodeLists())
            if (!list->isClosed())
                free = list;
        for (int kind = 0; kind <= 6; ++kind) {
            const int box = kind == Object::Opening ? 1 : kind == Object::CeilingFixture ? 2 : kind == 6 ? 3 : 0;
            NodeList* on = next(2) ? contour : free;
            Object* object = house.addWallObject(kind, typeNameOf(kind, box), kBoxes[box], on,
                                                 0.5f * static_cast<float>(next(3)) - 0.5f);
            const float heights[] = {0.0f, 1.0f, 3.0f, -0.5f};
            const float z = altitude + heights[next(4)];
            house.inGroup([&] {
                math::Transform3f placed = object->getTransform();
                placed.position.z = z;
                object->setTransform(placed);
                if (next(2)) {
                    ObjectConstraint constraint = object->getConstraint();
                    constraint.altitude = z;
                    object->setConstraint(constraint);
                }
            });
            // And one standing loose or in the room, where the user left it.
            Object* loose = house.addObject(kind, {0.5f + static_cast<float>(next(static_cast<unsigned>(w))), 0.5f},
                                            next(2) ? contour : nullptr);
            house.inGroup([&] {
                math::Transform3f placed = loose->getTransform();
                placed.position.z = altitude + heights[next(4)];
                loose->setTransform(placed);
            });
        }
    }
    house.useStorey(house.architecture().getStoreys().begin()->second);
}

std::string saved(const Architecture& architecture)
{
    proto::arch::Architecture message;
    architecture.saveToProto(&message);
    return message.SerializeAsString();
}

// The objects whose records differ between two saves, as text.
std::string objectDifferences(const std::string& a, const std::string& b)
{
    proto::arch::Architecture first, second;
    first.ParseFromString(a);
    second.ParseFromString(b);
    std::string out;
    for (int s = 0; s < first.storeys_size() && s < second.storeys_size(); ++s)
        for (int o = 0; o < first.storeys(s).objects_size() && o < second.storeys(s).objects_size(); ++o) {
            const std::string x = first.storeys(s).objects(o).ShortDebugString();
            const std::string y = second.storeys(s).objects(o).ShortDebugString();
            if (x != y)
                out += "storey " + std::to_string(s) + " object " + std::to_string(o) + "\n  " + x + "\n  " + y + "\n";
        }
    return out;
}

// Every element of every storey destroyed in one group, as selecting all and deleting does; a
// destruction that takes nothing away ends its kind's round.
void destroyEverything(dmvtest::HouseFixture& house)
{
    const auto drain = [](auto&& items, auto&& destroy) {
        for (std::size_t guard = 0; guard < 100000; ++guard) {
            const auto list = items();
            if (list.empty())
                return;
            const std::size_t before = list.size();
            destroy(list.front());
            if (items().size() >= before)
                return;
        }
    };
    house.inGroup([&] {
        for (const auto& entry : house.architecture().getStoreys()) {
            Storey* storey = entry.second;
            drain([&] { return storey->getObjects(); }, [&](Object* o) { storey->destroyObject(o); });
            drain([&] { return storey->getRooms(); }, [&](Room* r) { storey->destroyRoom(r); });
            drain([&] { return storey->getNodeLists(); }, [&](NodeList* l) { storey->destroyNodeListRecursive(l); });
            drain([&] { return storey->getWalls(); }, [&](Wall* w) { storey->destroyWall(w); });
            drain([&] {
                std::vector<ControlPoint*> points;
                for (const auto& point : storey->getControlPoints())
                    points.push_back(point.second);
                return points;
            }, [&](ControlPoint* p) { storey->destroyControlPoint(p); });
            drain([&] { return storey->getNodes(); }, [&](Node* n) { storey->destroyNode(n); });
            drain([&] { return storey->getWires(); }, [&](Wire* w) { storey->destroyWire(w); });
            drain([&] { return storey->getComments(); }, [&](Comment* c) { storey->destroyComment(c); });
            if (Plan* plan = storey->getPlan())
                storey->destroyPlan(plan);
        }
    });
}

} // namespace

TEST(SaveLoadStabilityTest, AnOddFourStoreyHouseSavesTheSameBytesAfterALoadWithOrWithoutItsCatalogue)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        std::string first;
        {
            const dmvtest::FakeModelCatalogue catalogue = catalogueOf(true);
            dmvtest::HouseFixture house(catalogue);
            buildOddHouse(house, seed);
            first = saved(house.architecture());
        }
        for (bool known : {true, false}) {
            SCOPED_TRACE(known ? "with the catalogue" : "without the catalogue");
            const dmvtest::FakeModelCatalogue catalogue = catalogueOf(known);
            proto::arch::Architecture message;
            ASSERT_TRUE(message.ParseFromString(first));
            dmvtest::HouseFixture loaded(catalogue);
            loaded.architecture().loadFromProto(message);
            const std::string second = saved(loaded.architecture());
            EXPECT_TRUE(second == first) << objectDifferences(first, second);
        }
    }
}

// Saved houses with one to three bits flipped: whatever the load accepts is a model every
// command can undo, so destroying everything and undoing gives the loaded model back.
TEST(SaveLoadStabilityTest, WhateverADamagedFileLoadsAsDestroyingEverythingUndoesBackToIt)
{
    const dmvtest::FakeModelCatalogue catalogue = catalogueOf(true);
    std::vector<std::string> fixtures;
    {
        dmvtest::HouseFixture house(catalogue);
        dmvtest::buildTwoStoreyHouse(house);
        fixtures.push_back(saved(house.architecture()));
    }
    {
        dmvtest::HouseFixture house(catalogue);
        buildOddHouse(house, 1);
        fixtures.push_back(saved(house.architecture()));
    }
    int loaded = 0;
    std::vector<std::string> broken;
    for (std::size_t f = 0; f < fixtures.size(); ++f)
        for (unsigned variant = 0; variant < 1600; ++variant) {
            std::mt19937 random(variant * 2u + static_cast<unsigned>(f));
            std::string bytes = fixtures[f];
            for (unsigned flips = 1 + random() % 3; flips > 0; --flips) {
                const std::size_t bit = random() % (bytes.size() * 8);
                bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
            }
            proto::arch::Architecture message;
            if (!message.ParseFromString(bytes))
                continue;
            ++loaded;
            dmvtest::HouseFixture house(catalogue);
            house.architecture().loadFromProto(message);
            const std::string before = house.serialise();
            destroyEverything(house);
            house.undoStack().undo();
            if (house.serialise() != before)
                broken.push_back("fixture " + std::to_string(f) + " variant " + std::to_string(variant));
        }
    EXPECT_GT(loaded, 500);
    EXPECT_EQ(broken, std::vector<std::string>());
}
