#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {
// Whole-folder archives of projects.
namespace ProjectArchive {

// What an archive may unpack to; beyond any of them it is refused before a byte is written.
// Real projects stay far within them: a scene, a thumbnail and materials, most of them
// already compressed pictures.
struct Limits {
    std::uint64_t totalBytes = 512ULL << 20;
    std::uint64_t entryBytes = 512ULL << 20;
    std::size_t entries = 10000;
    // An entry above `ratioFloorBytes` may unpack to at most this many times its packed size
    // (0: any); only a made-up entry, zeros or one byte repeated, goes beyond.
    std::uint64_t ratio = 100;
    std::uint64_t ratioFloorBytes = 1ULL << 20;
};
Limits limits();
void setLimits(const Limits& limits);

// Why an archive was refused.
enum class ERefusal {
    None,
    // Not a zip, cut short, or it does not describe a sound project.
    Damaged,
    // An entry is a link, absolute, or leads outside the folder.
    Unsafe,
    // It would unpack beyond the limits.
    TooLarge,
    // The folder beside the target could not be written.
    Unwritable
};
struct Refusal {
    ERefusal kind = ERefusal::None;
    std::string text; // the log line
};

// False (logged, the reason in `refusal` when given) when the archive cannot be read or its
// entries would unpack beyond the limits; nothing is unpacked.
[[nodiscard]] bool checkSizes(const std::string& archivePath, Refusal* refusal = nullptr);

// The user's documents folder, or the platform's temporary folder when the system names none;
// created when missing. Empty when neither can be had.
std::string defaultExportFolder();

// Every entry of the archive into `folder`, which it replaces whole. The archive is checked
// first and refused, with nothing written, when an entry is absolute, leads outside the folder
// once normalised, or is a link, when it holds no "project.meta", or when it unpacks to more
// than the limits allow; it is extracted beside the folder (into "<folder>.incoming-XXXXXX"),
// one block of each entry at a time, and swapped in only once every entry is out and `accept`
// (when given) has found the extracted folder sound. False (logged, and the reason in
// `refusal` when given) on any failure, the folder then left as it was and nothing of the
// archive kept.
[[nodiscard]] bool extractReplacing(const std::string& archivePath, const std::string& folder,
    const std::function<bool(const std::string& extracted)>& accept = {}, Refusal* refusal = nullptr);

// Puts right what an interrupted extraction left beside the folders of `parent`: a half-written
// "<name>.incoming-XXXXXX" goes; a "<name>.old-XXXXXX" goes back to its name when that is
// missing, and goes otherwise.
void cleanInterrupted(const std::string& parent);

// The entry name once "." and empty parts are dropped and ".." resolved; empty when the name
// is absolute or leads outside the folder it is extracted into.
std::string normalisedEntryName(const std::string& name);

} // namespace ProjectArchive
} // namespace platform
