#include "Core/Session/SceneReader.h"

#include <fstream>
#include <vector>

#include <google/protobuf/io/zero_copy_stream_impl.h>

#include "Architecture/HouseLimits.h"
#include "Core/core.pb.h"
#include "Platform/Logger.h"

namespace core {

namespace {

// The house's own limits, and the scene's around them.
const std::vector<arch::CountLimit>& sceneCountLimits()
{
    static const std::vector<arch::CountLimit> limits = [] {
        std::vector<arch::CountLimit> all = arch::houseCountLimits();
        all.push_back({"proto.core.ArchitectureSiteManager.architecture_sites", arch::HouseLimits::kSites});
        return all;
    }();
    return limits;
}

} // namespace

ESceneRead readSceneFile(const std::string& path, proto::core::SceneManager& record)
{
    record.Clear();
    std::ifstream file(path, std::ios::binary);
    if (!file || file.peek() == std::ifstream::traits_type::eof())
        return ESceneRead::Missing;
    std::string reason;
    arch::ECountCheck counted = arch::ECountCheck::Unreadable;
    {
        google::protobuf::io::IstreamInputStream stream(&file);
        counted = arch::checkSavedCounts(stream, *proto::core::SceneManager::descriptor(), sceneCountLimits(), &reason);
    }
    if (counted == arch::ECountCheck::Beyond) {
        LOG_ERROR("\"%s\" refused: it holds %s", path.c_str(), reason.c_str());
        return ESceneRead::TooLarge;
    }
    if (counted == arch::ECountCheck::Unreadable)
        return ESceneRead::Unreadable;
    file.clear();
    file.seekg(0);
    return file && record.ParseFromIstream(&file) ? ESceneRead::Read : ESceneRead::Unreadable;
}

} // namespace core
