/*
 * Loads one saved house into three architectures, each built with a different model catalogue, and
 * checks that object kind, object bounds and the room's floor area follow that house's own
 * catalogue. Two catalogues are fakes that answer through lambdas, and the third is the built-in
 * empty one. All houses exist side by side before the first check, so state shared between them
 * would show up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ModelCatalogue.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"
#include "support/FakeModelCatalogue.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {

// Compares exactly, without tolerance: the boxes are expected to come through unchanged.
bool sameBox(const math::AABB3f& a, const math::AABB3f& b)
{
    return a.minimum == b.minimum && a.maximum == b.maximum;
}

} // namespace

// One saved house opened three times at once, each house with its own catalogue: each takes
// its objects' kind and bounds, and its room's floor cut, from its own catalogue only.
TEST(ModelCatalogueTest, EachHouseAsksTheCatalogueItWasMadeWith)
{
    dmvtest::HouseFixture source;
    NodeList* contour = source.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    source.addRoom(contour);
    source.addObject(Object::FreeStanding, {2, 1.5f}, contour);
    proto::arch::Architecture message;
    source.architecture().saveToProto(&message);

    // Stairs: a floor fixture that opens 1 m x 1 m of floor.
    const math::AABB3f stairsBox({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 2.5f});
    dmvtest::FakeModelCatalogue stairs;
    stairs.kinds = [](const std::string&) { return static_cast<int>(Object::FloorFixture); };
    // Captures the box by reference, so it is declared before the catalogue and outlives it.
    stairs.bounds = [&](const std::string&) { return stairsBox; };
    stairs.cuts = [](const Object&) {
        BooleanRing ring;
        ring.kind = Room::FloorBoolean;
        // The ring is laid out in x and z with y at 0, whereas the bounds above have their height
        // in z. Its area is 1 x 1.
        ring.points = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
        return std::vector<BooleanRing>{ring};
    };
    // A lamp: a small ceiling fixture that cuts nothing.
    const math::AABB3f lampBox({-0.2f, -0.2f, -0.3f}, {0.2f, 0.2f, 0.0f});
    dmvtest::FakeModelCatalogue lamps;
    lamps.kinds = [](const std::string&) { return static_cast<int>(Object::CeilingFixture); };
    lamps.bounds = [&](const std::string&) { return lampBox; };

    // The 4 x 3 contour loses 0.1 on each side: 3.8 x 2.8 = 10.64. With the stairs cut out, 9.64
    // is left.
    const float indoor = 3.8f * 2.8f;
    struct Case {
        const char* name;
        // A reference, so that the address comparison below can tell whether the house kept this
        // very catalogue.
        const ModelCatalogue& catalogue;
        int kind;
        math::AABB3f bounds;
        float floorArea;
    };
    const Case cases[] = {
        {"stairs", stairs, Object::FloorFixture, stairsBox, indoor - 1.0f},
        {"lamps", lamps, Object::CeilingFixture, lampBox, indoor},
        {"no catalogue", ModelCatalogue::none(), 0, math::AABB3f(), indoor},
    };
    // Declared after the catalogues, so the houses that refer to them are destroyed first.
    std::vector<std::unique_ptr<Architecture>> houses;
    for (const Case& c : cases) {
        houses.push_back(std::make_unique<Architecture>(c.catalogue));
        houses.back()->loadFromProto(message);
    }
    // Houses were added in the order of the cases, so one index serves both.
    for (std::size_t i = 0; i < houses.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(&houses[i]->getModelCatalogue(), &c.catalogue);
        const Storey& storey = *houses[i]->getStoreys().begin()->second;
        ASSERT_EQ(storey.getObjects().size(), 1u);
        ASSERT_EQ(storey.getRooms().size(), 1u);
        const Object* object = storey.getObjects().front();
        EXPECT_EQ(object->constraintKind(), c.kind);
        EXPECT_TRUE(sameBox(object->bounds(), c.bounds));
        EXPECT_NEAR(storey.getRooms().front()->getIndoorAreaExcludingBooleans(), c.floorArea, 1e-3f);
    }
}
