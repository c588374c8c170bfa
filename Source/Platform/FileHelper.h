#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

// Every way the program touches files and folders. Paths are UTF-8; failures give false, an
// empty result or null plus a log line; nothing here keeps state, so any thread may call.
namespace platform {
namespace FileHelper {

bool exists(const std::string& path);
[[nodiscard]] bool renameFile(const std::string& from, const std::string& to);
bool deleteFile(const std::string& path);
// Frees the path at once by renaming the tree aside, then removes it; a plain file or a
// symbolic link is deleted itself.
bool removeRecursively(const std::string& path);
[[nodiscard]] bool rename(const std::string& from, const std::string& to);
// Moves `from` over `to` in one step: `to` holds its old content or the new, never neither.
bool replaceFile(const std::string& from, const std::string& to);
int64_t fileSize(const std::string& path);
bool copyFile(const std::string& from, const std::string& to);
bool makePath(const std::string& path);
bool createFile(const std::string& path);
[[nodiscard]] bool copyRecursively(const std::string& from, const std::string& to);

// Pixel buffers: 8-bit RGB or RGBA, rows padded to 4 bytes, bottom row first.
[[nodiscard]] bool saveImage(const unsigned char* pixels, int width, int height, const char* path, int targetWidth,
               int targetHeight, bool hasAlpha);
// Looks in the resources folder first, then at the path itself. The caller frees with delete[].
// Pictures larger than the caps below are refused before they are decoded.
unsigned char* loadImage(const char* path, int& width, int& height, bool& hasAlpha);

// Larger than any texture the program uses; a bigger declared size is a damaged or hostile file.
constexpr int kMaxImageSide = 8192;
constexpr int64_t kMaxImagePixels = 64LL * 1024 * 1024;
// Whether the size an image file declares (read from its header only) is within the caps;
// false with a log line when it is not or cannot be read. Every decoder asks this first.
bool checkImageSize(const std::string& path, int* width = nullptr, int* height = nullptr);
// The same for a picture held in memory; `what` names it in the log line.
bool checkImageDataSize(const std::string& bytes, const std::string& what, int* width = nullptr,
                        int* height = nullptr);

std::string absolutePath(const std::string& path);
std::string localFileUrlPath(const std::string& path);

std::list<std::string> listEntries(const std::string& path, bool folders);
std::list<std::string> listFilesWithSuffix(const std::string& path, const std::string& suffix);
std::list<std::string> listFilesRecursively(const std::string& path);

bool readFile(const std::string& path, std::string& text);
// Whole-file writes replace the file only once every byte is on disk; a failed write leaves
// the previous content in place.
[[nodiscard]] bool writeFile(const std::string& path, const std::string& text);
// The same for a raw buffer; `opened` (when given) tells an unopenable file from a failed write.
[[nodiscard]] bool saveWholeFile(const std::string& path, const char* data, size_t size, bool* opened = nullptr);
bool appendToFile(const std::string& path, const std::string& text);

// Archives hold files only, named relative to the folder with "/", in IBM866 or, for names
// IBM866 cannot hold, in UTF-8 with the entry's UTF-8 flag.
[[nodiscard]] bool zipDirectory(const std::string& archivePath, const std::string& folderPath, const std::string& comment);
void collectFilesForZip(const std::string& folder, std::list<std::string>& paths);
// Extracts the entries whose names contain `filter` (all when empty), the matching one under
// `renameTo` when given. Entries that would land outside the destination are skipped.
bool testRead(const std::string& archivePath, const std::string& destination, const std::string& filter,
              const std::string& renameTo);
bool fileToBase64File(const std::string& source, const std::string& target);

} // namespace FileHelper
} // namespace platform
