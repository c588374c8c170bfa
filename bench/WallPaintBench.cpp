// Distance lines and material drags on large plans, each beside a reference in the same run.
//
// Distance lines: a storey of ~500 walls and 300 free objects; one selection measures the four
// distance lines (kinds 3 to 6) of one object to the nearest wall outline ahead, once through
// the storey's spatial index of nodes and once by scanning every wall outline. Before timing,
// every object's four hits are compared between the two (counter "mismatches", expected 0).
//
// Material drag: a 10 x 10 grid of rooms; one move of a material over a room wall near its end
// reverts what the previous move painted and floods the room again (counter "sides_painted"),
// beside a move that reverts and paints one side only. The target for a move is under 16 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/CotationEntity.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/WallEntity.h"
#include "GLBench.h"
#include "Platform/ResourcesManager.h"
#include "Utilities/UndoCommand.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

namespace {

using core::CotationEntity;

constexpr int kKinds[4] = {CotationEntity::KindLeft, CotationEntity::KindUp, CotationEntity::KindRight,
                           CotationEntity::KindDown};
const math::Vector2f kDirections[4] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};

struct Hit {
    bool found = false;
    math::Vector2f at;
    float distance = 0.0f;
    bool operator==(const Hit& o) const
    {
        return found == o.found && (!found || (at == o.at && distance == o.distance));
    }
};

Hit indexed(arch::Storey& storey, const math::Vector2f& o, int k)
{
    Hit hit;
    hit.found = CotationEntity::nearestWallCrossing(storey, kKinds[k], o, kDirections[k], hit.at, hit.distance);
    return hit;
}

// The reference: every wall outline of the storey.
Hit scanned(arch::Storey& storey, const math::Vector2f& o, int k)
{
    Hit hit;
    for (const arch::Wall* wall : storey.getWalls())
        hit.found = CotationEntity::crossWallOutline(*wall, kKinds[k], o, kDirections[k], hit.found, hit.at,
                                                     hit.distance);
    return hit;
}

struct Plan {
    explicit Plan(std::size_t walls, std::size_t objects)
    {
        const dmvtest::GridHouseShape shape = dmvtest::gridShapeForWalls(walls);
        dmvtest::buildGridHouse(house, shape);
        // Objects spread over the grid, off the walls.
        const float width = static_cast<float>(shape.columns) * shape.cellWidth;
        const float depth = static_cast<float>(shape.rows) * shape.cellDepth;
        dmvtest::Picker pick(7);
        for (std::size_t i = 0; i < objects; ++i) {
            const math::Vector2f at(0.3f + (width - 0.6f) * static_cast<float>(pick(1000)) / 1000.0f,
                                    0.3f + (depth - 0.6f) * static_cast<float>(pick(1000)) / 1000.0f);
            if (arch::Object* object = house.addObject(arch::Object::FreeStanding, at))
                origins.push_back({object->getTransform().position.x, object->getTransform().position.y});
        }
        house.architecture().update();
    }
    dmvtest::HouseFixture house;
    std::vector<math::Vector2f> origins;
};

std::unique_ptr<Plan> g_plan;

void BM_DistanceLinesThroughTheIndex(benchmark::State& state)
{
    arch::Storey& storey = g_plan->house.storey();
    std::size_t next = 0;
    for (auto _ : state) {
        const math::Vector2f& o = g_plan->origins[next++ % g_plan->origins.size()];
        for (int k = 0; k < 4; ++k)
            benchmark::DoNotOptimize(indexed(storey, o, k));
    }
    state.counters["walls"] = static_cast<double>(storey.getWalls().size());
    state.counters["objects"] = static_cast<double>(g_plan->origins.size());
}

void BM_DistanceLinesScanningEveryWall(benchmark::State& state)
{
    arch::Storey& storey = g_plan->house.storey();
    std::size_t next = 0;
    for (auto _ : state) {
        const math::Vector2f& o = g_plan->origins[next++ % g_plan->origins.size()];
        for (int k = 0; k < 4; ++k)
            benchmark::DoNotOptimize(scanned(storey, o, k));
    }
    state.counters["walls"] = static_cast<double>(storey.getWalls().size());
}

// Commands pushed here run at once, as in the application's open group.
struct LiveGroup : utilities::UndoCommandGroup {
    bool isLive() const override { return true; }
};

struct Rooms {
    explicit Rooms(int side)
    {
        dmvtest::GridHouseShape shape;
        shape.columns = side;
        shape.rows = side;
        shape.rooms = true;
        // The node first: it makes the rooms' entities as the storey reports them.
        node = std::make_unique<core::StoreyNode>(&house.storey(), nullptr, core::Application::instance()->getContext());
        dmvtest::buildGridHouse(house, shape);
        // In 3D, where the faces wear their materials.
        core::Application::instance()->setEditionModeState(core::EditionModeStateEditionMode3D);
        node->update(0.0f);
        // A wall of a middle room, the face towards that room.
        arch::Room* room = house.storey().getRooms()[house.storey().getRooms().size() / 2];
        std::vector<arch::Element*> around;
        room->collectSegmentElements(around);
        for (arch::Element* element : around)
            if (arch::Wall* wall = element ? element->asWall() : nullptr) {
                entity = core::WallEntity::wallEntityOf(wall);
                face = wall->getSideFacing(room) == arch::Wall::LeftSide ? core::WallEntity::FaceLeft
                                                                         : core::WallEntity::FaceRight;
                side = wall->getSideFacing(room);
                break;
            }
        house.architecture().setCurrentCommandGroup(&group);
    }
    ~Rooms() { house.architecture().setCurrentCommandGroup(nullptr); }
    dmvtest::HouseFixture house;
    std::unique_ptr<core::StoreyNode> node;
    core::WallEntity* entity = nullptr;
    int face = 0;
    int side = 0;
    LiveGroup group;
};

std::unique_ptr<Rooms> g_rooms;

void BM_MaterialDragMoveRevertAndFloodTheRoom(benchmark::State& state)
{
    bool red = false;
    for (auto _ : state) {
        g_rooms->group.undoAndClear();
        g_rooms->entity->spreadMaterial(g_rooms->face, red ? "paint_hue_0" : "paint_hue_120");
        // The frame after the move shows it: the painted faces load their material.
        g_rooms->node->update(0.0f);
        red = !red;
    }
    state.counters["rooms"] = static_cast<double>(g_rooms->house.storey().getRooms().size());
    state.counters["sides_painted"] = static_cast<double>(g_rooms->group.getChildren().size() / 4);
    g_rooms->group.undoAndClear();
}

void BM_MaterialDragMoveRevertAndPaintOneSide(benchmark::State& state)
{
    bool red = false;
    for (auto _ : state) {
        g_rooms->group.undoAndClear();
        core::WallEntity::applySideMaterial(g_rooms->entity, g_rooms->side, red ? "paint_hue_0" : "paint_hue_120");
        g_rooms->node->update(0.0f);
        red = !red;
    }
    g_rooms->group.undoAndClear();
}

BENCHMARK(BM_DistanceLinesThroughTheIndex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DistanceLinesScanningEveryWall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaterialDragMoveRevertAndFloodTheRoom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaterialDragMoveRevertAndPaintOneSide)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    dmvbench::GLSession session;
    if (!session.startOrSkip(argc, argv, "WallPaintBench"))
        return 0;
    auto application = std::make_unique<core::Application>();
    dmvtest::ScratchDir scratch;
    platform::ResourcesManager resources(dmvtest::sourcePath("Resources"), scratch.path());
    core::ObjectBooleanManager volumes;
    const bool smoke = dmvbench::smoke();
    g_plan = std::make_unique<Plan>(smoke ? 60 : 500, smoke ? 30 : 300);
    // Every object's four lines meet the same wall at the same point either way.
    int mismatches = 0;
    for (const math::Vector2f& o : g_plan->origins)
        for (int k = 0; k < 4; ++k)
            mismatches += !(indexed(g_plan->house.storey(), o, k) == scanned(g_plan->house.storey(), o, k));
    std::printf("distance lines: %d mismatches between the index and the scan\n", mismatches);
    g_rooms = std::make_unique<Rooms>(smoke ? 3 : 10);
    if (!g_rooms->entity) {
        std::printf("WallPaintBench skipped: no room wall\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_rooms.reset();
    g_plan.reset();
    return mismatches == 0 ? 0 : 1;
}
