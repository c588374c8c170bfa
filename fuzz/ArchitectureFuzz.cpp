// Arbitrary bytes as a saved architecture: whatever parses must load without crashing,
// hanging or leaking, give every geometry the views read, and save again as a complete record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/ModelCatalogue.h"
#include "Architecture/Node.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"

namespace {
// The loader reports every repair it makes; the fuzzer only cares whether it survives.
class QuietLog : public LogObserver {
public:
    void onLogEntry(int, const char*, int, const std::string&) override {}
};
// Some types have no model, so kept-as-read objects meet the rest of the load.
class SomeModelsMissing : public arch::ModelCatalogue {
public:
    int placementKind(const std::string& typeName) const override { return none().placementKind(typeName); }
    bool hasModel(const std::string& typeName) const override { return typeName.size() % 3 != 1; }
    math::AABB3f modelBounds(const std::string& typeName) const override { return none().modelBounds(typeName); }
    std::vector<arch::BooleanRing> booleanVolumes(const arch::Object& object) const override
    {
        return none().booleanVolumes(object);
    }
};

// What the views and the area pass read after a load: damaged cross-references surface here.
void readGeometry(const arch::Architecture& architecture)
{
    float sink = 0.0f;
    for (const auto& entry : architecture.getStoreys()) {
        const arch::Storey* storey = entry.second;
        for (const math::MultiPolygonf& part : storey->getGeometry())
            sink += part.area();
        for (const math::MultiPolygonf& part : storey->getOutdoorGeometry())
            sink += part.area();
        for (arch::Wall* wall : storey->getWalls()) {
            sink += wall->getGeometry().area() + wall->getAABB().maximum.z;
            for (const arch::Volume* volume : wall->volumes())
                sink += volume->top();
        }
        for (arch::Room* room : storey->getRooms()) {
            sink += room->getGeometry().area() + room->getIndoorAreaSize() + room->getOutdoorAreaSize();
            sink += room->getIndoorAreaExcludingBooleans() + room->getIndoorCeilingAreaExcludingBooleans();
            for (const arch::Volume* volume : room->volumes())
                sink += volume->top();
        }
        for (arch::Node* node : storey->getNodes())
            sink += node->getAABB().minimum.x;
        for (arch::Object* object : storey->getObjects())
            sink += object->getTransform().position.x + object->getAABB().minimum.z;
    }
    volatile float keep = sink;
    (void)keep;
}

void loadAndSave(const proto::arch::Architecture& message)
{
    static const SomeModelsMissing catalogue;
    arch::Architecture architecture(catalogue);
    architecture.loadFromProto(message);
    readGeometry(architecture);
    proto::arch::Architecture saved;
    architecture.saveToProto(&saved);
    if (!saved.IsInitialized())
        std::abort();
    std::string bytes;
    saved.SerializeToString(&bytes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    proto::arch::Architecture message;
    if (!message.ParseFromArray(data, static_cast<int>(size)))
        return 0;
    loadAndSave(message);
    // The repairs of converted projects, on every input.
    if (!message.v2project()) {
        message.set_v2project(true);
        loadAndSave(message);
    }
    return 0;
}
