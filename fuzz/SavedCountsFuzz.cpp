// Arbitrary bytes as a scene file, counted on the wire before any parse: the count never
// crashes nor holds memory, and it never refuses as unreadable what the parser would take.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/stubs/logging.h>

#include "Architecture/HouseLimits.h"
#include "Core/core.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (google::protobuf::SetLogHandler(nullptr), true);
    (void)quiet;
    google::protobuf::io::ArrayInputStream in(data, static_cast<int>(size));
    std::string why;
    const arch::ECountCheck counted =
        arch::checkSavedCounts(in, *proto::core::SceneManager::descriptor(), arch::houseCountLimits(), &why);
    if (counted == arch::ECountCheck::Beyond && why.empty())
        std::abort();
    proto::core::SceneManager record;
    if (counted == arch::ECountCheck::Unreadable && record.ParsePartialFromArray(data, static_cast<int>(size)))
        std::abort();
    return 0;
}
