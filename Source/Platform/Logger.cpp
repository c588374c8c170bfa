/*
 * Formats log entries and passes each to the observers, then, from the threshold up, to a daily
 * file and to Qt's message output. At start it takes a lock file, renames the log of a run that
 * ended uncleanly, trims old logs and opens the file of the day, in that order. The destructor
 * removes the lock file, so one that remains with no holder marks a crash. One mutex guards the
 * file, the counter and the reused buffers; another guards the observer list, which all loggers
 * share.
 */
#include "Platform/Logger.h"
#include "Platform/StringUtils.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "Platform/PlatformSpecifications.h"

namespace {

std::atomic<Logger*> g_instance{nullptr};
std::mutex g_observerMutex;
std::vector<LogObserver*> g_observers;

const char* const kLevelNames[8] = {"DEBUG", "TRACE", "INFO", "DUMP", "WARNING", "ASSERT", "ERROR", ""};
const char* const kLockName = ".crash_lock";
// The line log the platform layer keeps beside the logs.
const char* const kLineLogName = "reporter.log";
// Added to every open here: a symbolic link as the last part of the path is refused, and the
// descriptor does not pass to programs started later.
const int kOpenFlags = O_NOFOLLOW | O_CLOEXEC;

void notifyObservers(int level, const char* file, int line, const std::string& text)
{
    // Calling from a copy with the mutex released lets an observer add or remove observers during
    // its call. One removed meanwhile by another thread may still get this entry.
    std::vector<LogObserver*> copy;
    {
        std::lock_guard<std::mutex> lock(g_observerMutex);
        if (g_observers.empty())
            return;
        copy = g_observers;
    }
    for (LogObserver* o : copy)
        o->onLogEntry(level, file, line, text);
}

// Creates the folder and its missing parents, private to this user.
bool makePath(const std::string& path)
{
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over the slash found last: "/a/b" creates "/a", then
        // "/a/b".
        size_t next = path.find('/', pos + 1);
        partial = path.substr(0, next);
        pos = next;
        if (partial.empty() || partial == "/")
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info;
    // EEXIST above also covers a file or a link, so success is decided by what really stands at
    // the full path.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A log name read back from the lock names a file: only a date "YYYY-MM-DD" is taken.
bool isLogName(const std::string& name)
{
    // Ten characters, digits but for the two dashes, leave no room for a "/" or "..", so the name
    // stays inside the logs folder. Month and day ranges are not checked.
    if (name.size() != 10)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? name[i] != '-' : (name[i] < '0' || name[i] > '9'))
            return false;
    }
    return true;
}

// Moves a file to a name that must not exist yet; false with EEXIST when it does.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only "not supported" goes on to the fallback. Other errors are final, and errno is left for
    // keepAsCrashLog, which tries another name on EEXIST.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without no-replace renames: a hard link refuses an existing target too.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    return false;
}

std::tm systemLocalTime(std::time_t seconds)
{
    std::tm result{};
    localtime_r(&seconds, &result);
    return result;
}

std::string formatTime(const std::tm& time, const char* format)
{
    char buffer[256];
    size_t n = std::strftime(buffer, sizeof buffer, format, &time);
    return std::string(buffer, n);
}

} // namespace

// A level outside 0 to 7 gives an empty name, never a null pointer.
const char* Logger::levelName(int level) { return level >= 0 && level < 8 ? kLevelNames[level] : ""; }

Logger::Logger(const std::string& name) : Logger(name, Options()) {}

Logger::Logger(const std::string& name, const Options& options) : m_name(name), m_options(options)
{
    // Set before init(), so entries logged during start-up already find this logger. The logger
    // constructed last becomes the instance.
    g_instance = this;
    init();
}

Logger::~Logger()
{
    // The exchange clears the global pointer only if it still names this logger; a newer one stays
    // in place. It needs a local copy because it overwrites that variable on a mismatch.
    Logger* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
    removeCrashLock();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

Logger* Logger::instance() { return g_instance; }

void Logger::init()
{
    // The folder given in the options wins over the platform's.
    std::string temp = m_options.tempPath;
    if (temp.empty()) {
        if (platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance())
            temp = platform->getTempPath();
    }
    if (temp.empty()) {
        // Normally checkCrashLock sets the log name; this early exit skips it. The folders stay
        // empty, so logFilePath() gives an empty string.
        m_logName = formatTime(m_options.clock ? m_options.clock() : systemLocalTime(std::time(nullptr)), "%Y-%m-%d");
        print(WARNING, __FILE__, __LINE__,
              "No temporary folder: running on without a log file and without crash detection");
        return;
    }
    m_baseFolder = temp + "/Domovia_" + m_name;
    m_logsFolder = m_baseFolder + "/logs/";

    // The crashed log is kept first: trimming could otherwise delete it, being the oldest.
    checkCrashLock();
    trimLogs();
    makePath(m_logsFolder.substr(0, m_logsFolder.size() - 1));

    const std::string path = logFilePath();
    // Appending lets a later run on the same day continue that day's file.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | kOpenFlags, 0600);
    if (fd >= 0) {
        m_file = ::fdopen(fd, "a");
        if (!m_file)
            ::close(fd);
        else
            std::setvbuf(m_file, nullptr, _IOFBF, 1 << 16);
    }

    // Reported only now, so the message itself can reach the log file if that opened. The
    // other-instance case is tested before the failed lock because it leaves m_lockWritten false
    // too.
    if (!m_lockWritten && !m_file)
        print(WARNING, __FILE__, __LINE__,
              "Can't write in \"%s\": running on without a log file and without crash detection",
              m_baseFolder.c_str());
    else if (m_otherInstance)
        print(INFO, __FILE__, __LINE__, "Another instance holds the crash lock in \"%s\": this one runs without crash detection",
              m_baseFolder.c_str());
    else if (!m_lockWritten)
        print(WARNING, __FILE__, __LINE__, "Can't write the crash lock in \"%s\": running on without crash detection",
              m_baseFolder.c_str());
    else if (!m_file)
        print(WARNING, __FILE__, __LINE__, "Can't open the log file \"%s\": entries are not stored", path.c_str());
}

void Logger::trimLogs()
{
    DIR* dir = ::opendir(m_logsFolder.c_str());
    if (!dir)
        return;
    // The map sorts by name, and for names that are dates this puts the oldest log first.
    std::map<std::string, unsigned long long> logs;
    unsigned long long total = 0;
    const int dirFd = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info;
        if (!endsWith(name, ".txt") || ::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        logs[name] = static_cast<unsigned long long>(info.st_size);
        total += static_cast<unsigned long long>(info.st_size);
    }
    // Deletes until the total is below the limit: with a limit of 100 and logs of 40, 40 and 30,
    // removing the first leaves 70 and the loop ends. A file that cannot be deleted still counts,
    // and the next one is tried.
    for (auto it = logs.begin(); it != logs.end() && total >= m_sizeLimit; ++it) {
        if (::unlinkat(dirFd, it->first.c_str(), 0) == 0)
            total -= it->second;
    }
    ::closedir(dir);
    trimLineLog();
}

void Logger::trimLineLog()
{
    // The platform layer's reporter appends a line per event to one file that never rolls over:
    // past half the limit it keeps only its newest lines, a quarter of the limit at most.
    const std::string path = m_logsFolder + kLineLogName;
    const int fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0)
        return;
    struct stat info;
    const unsigned long long keep = m_sizeLimit / 4;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<unsigned long long>(info.st_size) < m_sizeLimit / 2) {
        ::close(fd);
        return;
    }
    std::string tail(static_cast<std::size_t>(keep), '\0');
    // Never negative: the file holds at least half the limit here and `keep` is a quarter. With a
    // limit of 100 and a file of 60, reading starts at 35.
    const off_t from = info.st_size - static_cast<off_t>(keep);
    const ssize_t read = ::pread(fd, &tail[0], tail.size(), from);
    ::close(fd);
    if (read < 0)
        return;
    tail.resize(static_cast<std::size_t>(read));
    // The cut usually falls inside a line, so everything up to the first line break goes. A tail
    // without any line break is dropped whole.
    const std::size_t lineStart = tail.find('\n');
    tail.erase(0, lineStart == std::string::npos ? tail.size() : lineStart + 1);
    const std::string temporary = path + ".trim";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kOpenFlags, 0600);
    if (out < 0)
        return;
    // A short write counts as a failure. The rename runs only after a complete write and a clean
    // close, so until then the old log stays as it was.
    const bool written = ::write(out, tail.data(), tail.size()) == static_cast<ssize_t>(tail.size());
    if (::close(out) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0)
        ::unlink(temporary.c_str());
}

void Logger::checkCrashLock()
{
    // The running program holds an advisory lock on the file, which the system drops with the
    // process: a lock file nobody holds is left by a run that ended uncleanly, one that is held
    // belongs to another instance still running, whose lock and log this one leaves alone.
    const std::string lockPath = m_baseFolder + "/" + kLockName;
    m_logName = formatTime(m_options.clock ? m_options.clock() : systemLocalTime(std::time(nullptr)), "%Y-%m-%d");

    int fd = ::open(lockPath.c_str(), O_RDWR | kOpenFlags);
    if (fd >= 0) {
        // LOCK_NB makes a held lock fail at once instead of stopping the start-up until the other
        // instance ends.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            m_otherInstance = true;
            return;
        }
        // The unheld file alone proves the unclean end; the name inside only tells which log to
        // keep, and an unreadable one leaves this flag set.
        m_crashed = true;
        char buffer[64];
        ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
        const std::string previous = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
        if (isLogName(previous))
            keepAsCrashLog(previous);
    } else {
        makePath(m_baseFolder);
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0600);
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // created between our two calls by an instance starting at the same moment
            ::close(fd);
            m_otherInstance = true;
            return;
        }
    }
    // Stores this run's log name for the next start to read if this run crashes. Emptying the file
    // first leaves no remains of a longer old content, which isLogName would reject.
    m_lockWritten = ::ftruncate(fd, 0) == 0 &&
                    ::pwrite(fd, m_logName.data(), m_logName.size(), 0) == static_cast<ssize_t>(m_logName.size());
    if (m_lockWritten)
        m_lockFd = fd;
    else
        ::close(fd);
}

void Logger::keepAsCrashLog(const std::string& previousName)
{
    // A day can end uncleanly more than once: later crash logs of that day take a number
    // instead of being left to mix with the next run's entries.
    const std::string from = m_logsFolder + previousName + ".txt";
    // For a day D the names tried are D.crash, D_2.crash, D_3.crash and so on up to 999. Any error
    // but EEXIST, such as no log to move, ends the search. The .crash ending also keeps these
    // files out of trimLogs, which looks at .txt only.
    for (int i = 1; i < 1000; ++i) {
        const std::string to =
            m_logsFolder + previousName + (i == 1 ? std::string() : "_" + std::to_string(i)) + ".crash";
        if (renameNoReplace(from, to) || errno != EEXIST)
            return;
    }
}

std::string Logger::logsDirectory() const { return m_logsFolder; }

std::string Logger::logFilePath() const { return m_logsFolder.empty() ? std::string() : m_logsFolder + m_logName + ".txt"; }

void Logger::removeCrashLock()
{
    // Unlinked while still held, so no starting instance can take it for a crash in between.
    if (m_lockFd >= 0) {
        ::unlink((m_baseFolder + "/" + kLockName).c_str());
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    m_crashed = false;
}

void Logger::flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file)
        std::fflush(m_file);
}

void Logger::log(int level, const char* sourceFile, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlog(level, sourceFile, line, format, args);
    va_end(args);
}

void Logger::vlog(int level, const char* sourceFile, int line, const char* format, va_list args)
{
    if (!format)
        return;
    std::string text;
    utilities::vformat(format, args, text);
    // Without a logger, observers still get the entry, and stderr takes it from INFO up.
    if (Logger* logger = g_instance) {
        logger->write(level, sourceFile, line, text);
        return;
    }
    notifyObservers(level, sourceFile, line, text);
    if (level >= INFO)
        std::fprintf(stderr, "%s:%d: %s\n", sourceFile ? sourceFile : "", line, text.c_str());
}

void Logger::print(int level, const char* sourceFile, int line, const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    std::string text;
    utilities::vformat(format, args, text);
    va_end(args);
    write(level, sourceFile, line, text);
}

// Call with m_mutex held, as write() does: the cached second and its text are shared. The cache
// formats the time once per second; a clock from the options bypasses it.
std::string Logger::timeText()
{
    if (m_options.clock)
        return formatTime(m_options.clock(), "%Y/%m/%d %H:%M:%S");
    const std::time_t now = std::time(nullptr);
    if (now != m_cachedSecond) {
        m_cachedSecond = now;
        m_cachedTime = formatTime(systemLocalTime(now), "%Y/%m/%d %H:%M:%S");
    }
    return m_cachedTime;
}

// Sends each line as a message of its own and skips empty ones: "a\n\nb" gives two. It runs with
// m_mutex held, so a Qt message handler must not log back into this logger.
void Logger::echo(const std::string& text)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            qt_message_output(QtDebugMsg, QMessageLogContext(),
                              QString::fromUtf8(text.data() + start, static_cast<int>(end - start)));
        std::fflush(stdout);
        start = end + 1;
    }
}

void Logger::write(int level, const char* sourceFile, int line, const std::string& text)
{
    // Observers get every entry, whatever the threshold, and before m_mutex is taken, so one may
    // call flush() without a deadlock.
    notifyObservers(level, sourceFile, line, text);
    const bool written = level >= m_threshold;
    if (!written) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Entries below the threshold still use up a number, so a gap in the file shows that some
        // were left out: after 5 and a skipped 6 comes 7.
        ++m_entryCount;
        return;
    }

    // "file:///<source>:<line>: ", built before taking the lock; reused per thread.
    thread_local std::string location;
    location.assign("file:///").append(sourceFile ? sourceFile : "");
    std::replace(location.begin(), location.end(), '\\', '/');
    location.append(":").append(std::to_string(line)).append(": ");
    const bool raw = level == DUMP;
    const char* name = levelName(level);

    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string number = std::to_string(m_entryCount++);
    if (written) {
        if (m_file) {
            m_entry.clear();
            // A DUMP entry goes out as bare text, without time, number or source.
            if (!raw)
                m_entry.append(timeText()).append(" - ").append(number).append(" - ").append(name).append(" - ").append(location);
            m_entry.append(text);
            if (m_entry.empty() || m_entry.back() != '\n')
                m_entry.push_back('\n');
            std::fwrite(m_entry.data(), 1, m_entry.size(), m_file);
            // What explains a failure or a stop must be on disk whatever happens next.
            if (level >= ERROR)
                std::fflush(m_file);
        }
        if (raw) {
            echo(text);
        } else {
            m_echo.assign(location).append(number).append(" - ").append(name).append(" - ").append(text);
            echo(m_echo);
        }
    }
    // abort() runs no destructor, so the buffer is flushed by hand. A lock file this run holds
    // stays behind, and the next start treats the run as crashed.
    if (level == FATAL) {
        if (m_file)
            std::fflush(m_file);
        std::abort();
    }
}

void Logger::addObserver(LogObserver* observer)
{
    std::lock_guard<std::mutex> lock(g_observerMutex);
    g_observers.push_back(observer);
}

void Logger::removeObserver(LogObserver* observer)
{
    std::lock_guard<std::mutex> lock(g_observerMutex);
    // Takes out every registration of the observer, not just the first.
    g_observers.erase(std::remove(g_observers.begin(), g_observers.end(), observer), g_observers.end());
}
