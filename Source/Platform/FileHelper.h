#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>

class QString;
struct stat;

// Every way the program touches files and folders. Paths are UTF-8; failures give false, an
// empty result or null plus a log line; nothing here keeps state, so any thread may call.
namespace platform {
namespace FileHelper {

// Paths are bytes in the file-name encoding: UTF-8 wherever the name is valid UTF-8, and any
// other byte kept as it is. These two carry them to and from Qt without losing such a byte.
QString toQtPath(const std::string& path);
std::string fromQtPath(const QString& path);
// Makes Qt's own file-name conversion keep every byte; run once before any path is computed.
void keepFileNameBytes();

// What stands at a path, a link not followed.
enum class EEntry { Missing, File, Folder, Link, Other };
EEntry entryAt(const std::string& path);
// For the user: "a link", "a folder", "a file", "not a plain file", or the system's reason. `dir` is a
// folder descriptor the name is taken in (AT_FDCWD for a path).
std::string describeEntry(int dir, const std::string& name);
std::string describeEntry(const std::string& path);
// A regular file opened for reading, never a pipe or a device (nothing blocks), and through a
// link only when asked; -1 with errno and `why` set otherwise.
int openPlainFile(int dir, const std::string& name, struct stat& info, bool followLinks, std::string* why = nullptr);

// The descriptor read to its end in blocks handed to `sink`, which stops it by answering false;
// false with errno set when a read fails.
bool readAll(int fd, const std::function<bool(const char*, size_t)>& sink, size_t blockSize = 64 * 1024);
// Every byte written to the descriptor, through interruptions; false with errno set.
bool writeAll(int fd, const char* data, size_t count);

// Why a write failed: a full disk only when the system says so.
struct WriteFailure {
    bool diskFull = false;
    // Something else than a regular file stands at the path; `reason` says what ("a link").
    bool notPlain = false;
    std::string reason;
};

bool exists(const std::string& path);
[[nodiscard]] bool renameFile(const std::string& from, const std::string& to);
bool deleteFile(const std::string& path);
// Frees the path at once by renaming the tree aside, then removes it; a plain file or a
// symbolic link is deleted itself.
bool removeRecursively(const std::string& path);
[[nodiscard]] bool rename(const std::string& from, const std::string& to);
// Renames a file or folder only where nothing stands at `to`, in one step; false with errno
// (EEXIST, ENOTEMPTY when something is there).
[[nodiscard]] bool renameNoReplace(const std::string& from, const std::string& to);
// Moves `from` over `to` in one step: `to` holds its old content or the new, never neither.
bool replaceFile(const std::string& from, const std::string& to);
int64_t fileSize(const std::string& path);
// Never replaces an existing target; `failure` (when given) says why a copy failed.
bool copyFile(const std::string& from, const std::string& to, WriteFailure* failure = nullptr);
bool makePath(const std::string& path);
bool createFile(const std::string& path);
// Folders and regular files only: a link is never followed, so nothing outside the tree comes in.
// `failure` (when given) holds the first file that failed and why.
[[nodiscard]] bool copyRecursively(const std::string& from, const std::string& to, WriteFailure* failure = nullptr);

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

// Regular files only (a pipe or a device is refused, never waited on); a link is followed.
bool readFile(const std::string& path, std::string& text);
// The same, refused (logged) past `most` bytes.
bool readFile(const std::string& path, std::string& text, std::size_t most);
// The same for a file of the program's own, which is never read through a link nor past `most`
// bytes; `why` says what stood there instead, or that the file is larger.
bool readPlainFile(const std::string& path, std::string& text, std::string* why = nullptr,
                   std::size_t most = static_cast<std::size_t>(-1));
// Whole-file writes replace the file only once every byte is on disk; a failed write leaves
// the previous content in place.
[[nodiscard]] bool writeFile(const std::string& path, const std::string& text);
// The same for a raw buffer; `opened` (when given) tells an unopenable file from a failed write.
[[nodiscard]] bool saveWholeFile(const std::string& path, const char* data, size_t size, bool* opened = nullptr);
// Replaces the file through a temporary one beside it; refused, with nothing written, when a
// link, a folder or anything but a regular file stands at the path, so what a link points to is
// never written.
[[nodiscard]] bool writePlainFile(const std::string& path, const std::string& text, WriteFailure* failure = nullptr);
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
