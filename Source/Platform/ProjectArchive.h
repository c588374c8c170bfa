#pragma once

#include <functional>
#include <string>

namespace platform {
// Whole-folder archives of projects.
namespace ProjectArchive {

// The user's documents folder, or the platform's temporary folder when the system names none;
// created when missing. Empty when neither can be had.
std::string defaultExportFolder();

// Every entry of the archive into `folder`, which it replaces whole. The archive is checked
// first and refused, with nothing written, when an entry is absolute, leads outside the folder
// once normalised, or is a link, or when it holds no "project.meta"; it is extracted beside the
// folder and swapped in only once every entry is out, and once `accept` (when given) has found
// the extracted folder sound. False (logged) on any failure, the folder then left as it was and
// nothing of the archive kept.
bool extractReplacing(const std::string& archivePath, const std::string& folder,
                      const std::function<bool(const std::string& extracted)>& accept = {});

// The entry name once "." and empty parts are dropped and ".." resolved; empty when the name
// is absolute or leads outside the folder it is extracted into.
std::string normalisedEntryName(const std::string& name);

} // namespace ProjectArchive
} // namespace platform
