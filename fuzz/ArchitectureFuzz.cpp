// Arbitrary bytes as a saved architecture: whatever parses must load without crashing,
// hanging or leaking, and must save again as a complete record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/Object.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"

namespace {
// The loader reports every repair it makes; the fuzzer only cares whether it survives.
class QuietLog : public LogObserver {
public:
    void onLogEntry(int, const char*, int, const std::string&) override {}
};
// Some types have no model, so kept-as-read objects meet the rest of the load.
bool modelFor(const std::string& typeName)
{
    return typeName.size() % 3 != 1;
}

void loadAndSave(const proto::arch::Architecture& message)
{
    arch::Architecture architecture;
    architecture.loadFromProto(message);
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
    arch::setModelLookup(&modelFor);
    loadAndSave(message);
    // The repairs of converted projects, on every input.
    if (!message.v2project()) {
        message.set_v2project(true);
        loadAndSave(message);
    }
    return 0;
}
