#pragma once

#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Logger.h"

namespace dmvtest {

// Path of a file in the source tree (fixtures, resources), from the test environment.
std::string sourcePath(const std::string& relative);

// A fresh folder removed with the object.
class ScratchDir {
public:
    ScratchDir();
    std::string path() const;
    std::string file(const std::string& name) const;
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// Everything below a folder, links not followed and nothing but regular files opened: relative
// path -> "file:" + its bytes, "link:" + its target, "folder" or "other" (a pipe, a device).
std::map<std::string, std::string> entriesBelow(const std::string& folder);
// Runs `work` on a thread of its own. When it has not ended within `seconds` (held in open()
// by one of the named pipes), each pipe is opened for writing, which lets it go on, and the
// answer is false.
bool endsInTime(const std::function<void()>& work, const std::vector<std::string>& pipes, int seconds = 20);

// The built-in default house copied into `scratch`: the path of its "project.proto", or "" when
// it cannot be copied. Scene tests open this copy, since the application saves what it opened
// when it ends and the one in the resources must stay as the build made it.
std::string copyOfDefaultProject(const ScratchDir& scratch);

// "services.ini" in the platform's internal storage folder naming a content server at
// `address` ("" leaves none); false when the file cannot be written.
bool writeContentServer(const std::string& internalStorage, const std::string& address);

// The program's shaders under `resourceRoot`'s "Shader", for a test's own resources folder whose
// entities draw as the program's do; false when the link cannot be made.
bool linkProgramShaders(const ScratchDir& resourceRoot);

// A valid black PNG that declares `width` x `height` pixels in a file of a few megabytes at
// most (its rows deflate to almost nothing): the picture a decoder must not take on trust.
// The bytes of the file, empty when it cannot be made.
std::string hugeBlackPng(int width, int height);

// Raw protobuf wire form, for files no message class would write: a varint, one
// length-delimited field, a part repeated.
std::string wireVarint(std::uint64_t value);
std::string wireField(int number, const std::string& payload);
std::string wireRepeat(const std::string& part, int times);

// Writes an input file of a benchmark, which would time the wrong work without it: a file that
// cannot be written ends the program with the path on stderr.
void writeInputFile(const std::string& path, const std::string& bytes);

// How far a process's resident memory (this one's by default) rose above where it stood when
// the object was made (the kernel's peak is reset then): what a step held at its worst. -1
// where the kernel tells nothing of it.
// Whether a process's memory growth tells what it holds: the address sanitizer keeps freed blocks
// aside for a while, so there it also counts all that passed through.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryGrowthTellsWhatIsHeld = false;
#else
constexpr bool kMemoryGrowthTellsWhatIsHeld = true;
#endif

class PeakMemory {
public:
    explicit PeakMemory(long long pid = 0);
    long long growthBytes() const;

private:
    std::string m_folder; // "/proc/<pid>"
    long long m_start = -1;
};

struct LogEntry {
    int level;
    std::string file;
    int line;
    std::string text;
};

// Records every log entry made while it lives.
class LogCapture : public LogObserver {
public:
    LogCapture();
    ~LogCapture() override;
    void onLogEntry(int level, const char* sourceFile, int line, const std::string& text) override;

    std::vector<LogEntry> entries() const;
    int count(int level) const;
    bool contains(int level, const std::string& fragment) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<LogEntry> m_entries;
};

} // namespace dmvtest
