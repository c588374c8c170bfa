// Arbitrary bytes as a saved architecture: whatever parses must load without crashing,
// hanging or leaking, and must save again as a complete record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"

namespace {
// The loader reports every repair it makes; the fuzzer only cares whether it survives.
class QuietLog : public LogObserver {
public:
    void onLogEntry(int, const char*, int, const std::string&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    proto::arch::Architecture message;
    if (!message.ParseFromArray(data, static_cast<int>(size)))
        return 0;
    arch::Architecture architecture;
    architecture.loadFromProto(message);
    proto::arch::Architecture saved;
    architecture.saveToProto(&saved);
    if (!saved.IsInitialized())
        std::abort();
    std::string bytes;
    saved.SerializeToString(&bytes);
    return 0;
}
