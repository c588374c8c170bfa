#pragma once

#include <string>

namespace proto {
namespace core {
class SceneManager;
} // namespace core
} // namespace proto

namespace core {

enum class ESceneRead {
    // No such file, or one that cannot be read or is empty.
    Missing,
    // It holds more than a house can (logged with what): refused before it is parsed.
    TooLarge,
    // It is no scene record.
    Unreadable,
    // Something else than a regular file stands there (a link, a folder, a pipe): not opened.
    NotPlain,
    Read
};

// Reads a scene file into `record`. Its counts are checked on its bytes as they stream by, so a
// file of countless records is refused in the memory of a few; what passes is then parsed.
// `why` (when given) names what stands there instead of a file.
ESceneRead readSceneFile(const std::string& path, proto::core::SceneManager& record, std::string* why = nullptr);

} // namespace core
