/*
 * Reads a saved scene in two passes over one descriptor: the first checks its counts against
 * limits, the second parses it, so an oversized file is refused before the record is filled. The
 * result steers EditSession::load: Missing makes it try the "_tmp" copy, while the other failures
 * end the load. The record holds a whole scene only when Read is returned.
 */
#include "Core/Session/SceneReader.h"

#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <google/protobuf/io/zero_copy_stream_impl.h>

#include "Architecture/HouseLimits.h"
#include "Core/core.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace core {

namespace {

// The house's own limits, and the scene's around them.
const std::vector<arch::CountLimit>& sceneCountLimits()
{
    // Built on the first call and shared by later ones.
    static const std::vector<arch::CountLimit> limits = [] {
        std::vector<arch::CountLimit> all = arch::houseCountLimits();
        all.push_back({"proto.core.ArchitectureSiteManager.architecture_sites", arch::HouseLimits::kSites});
        return all;
    }();
    return limits;
}

} // namespace

ESceneRead readSceneFile(const std::string& path, proto::core::SceneManager& record, std::string* why)
{
    record.Clear();
    const platform::FileHelper::EEntry kind = platform::FileHelper::entryAt(path);
    if (kind == platform::FileHelper::EEntry::Missing)
        return ESceneRead::Missing;
    // A regular file of its own only: never through a link, never waiting on a pipe.
    struct stat info;
    std::string reason;
    const int fd = platform::FileHelper::openPlainFile(AT_FDCWD, path, info, false, &reason);
    if (fd < 0) {
        LOG_ERROR("Can't open the scene \"%s\": %s", path.c_str(), reason.c_str());
        // An ordinary file that won't open counts as Missing, so the "_tmp" copy gets its chance;
        // `why` stays untouched.
        if (kind == platform::FileHelper::EEntry::File)
            return ESceneRead::Missing;
        if (why)
            *why = reason;
        return ESceneRead::NotPlain;
    }
    ESceneRead result = ESceneRead::Unreadable;
    arch::ECountCheck counted = arch::ECountCheck::Unreadable;
    // An empty file holds no scene; `counted` stays Unreadable, so both branches below are
    // skipped.
    if (info.st_size == 0) {
        result = ESceneRead::Missing;
    } else {
        google::protobuf::io::FileInputStream stream(fd);
        counted = arch::checkSavedCounts(stream, *proto::core::SceneManager::descriptor(), sceneCountLimits(), &reason);
    }
    if (counted == arch::ECountCheck::Beyond) {
        LOG_ERROR("\"%s\" refused: it holds %s", path.c_str(), reason.c_str());
        // The counting pass moved the descriptor's offset, so parsing must rewind first; a failed
        // rewind leaves Unreadable.
        result = ESceneRead::TooLarge;
    } else if (counted == arch::ECountCheck::Within && ::lseek(fd, 0, SEEK_SET) == 0) {
        google::protobuf::io::FileInputStream stream(fd);
        result = record.ParseFromZeroCopyStream(&stream) ? ESceneRead::Read : ESceneRead::Unreadable;
    }
    ::close(fd);
    return result;
}

} // namespace core
