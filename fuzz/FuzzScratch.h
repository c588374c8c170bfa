#pragma once

#include <QDir>

#include <cstdlib>
#include <string>

#include <stdlib.h>

#include "Platform/Logger.h"

namespace dmvfuzz {

// Swallows the log: a fuzz run writes millions of refusals.
class QuietLog : public LogObserver {
public:
    void onLogEntry(int, const char*, int, const std::string&) override {}
};

inline void silenceLog()
{
    static QuietLog quiet;
    Logger::addObserver(&quiet);
}

// The target's private folder under /tmp, made at the first call and removed at exit.
inline const std::string& scratchFolder(const char* name)
{
    static const std::string* path = [name] {
        std::string pattern = std::string("/tmp/dmv-fuzz-") + name + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        // Never freed: it must outlive every static that still runs at exit.
        auto* made = new std::string(pattern);
        std::atexit([] { QDir(QString::fromStdString(*path)).removeRecursively(); });
        return made;
    }();
    return *path;
}

} // namespace dmvfuzz
