#pragma once

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Sees every entry, whatever its level and whether or not a logger exists (tests use it
// to check what was reported).
class LogObserver {
public:
    virtual ~LogObserver() = default;
    virtual void onLogEntry(int level, const char* sourceFile, int line, const std::string& text) = 0;
};

// The process-wide log writer: entries at or above INFO go to the day's log file under the
// platform's temporary folder and to the debug output. A crash lock left by a run that did
// not shut down turns that run's log into a ".crash" log.
class Logger {
public:
    enum Level {
        DEBUG = 0,
        TRACE = 1,
        INFO = 2,
        DUMP = 3, // raw text, no prefix
        WARNING = 4,
        ASSERT = 5,
        ERROR = 6,
        FATAL = 7 // stops the program once written
    };

    // Local wall-clock time of an entry.
    using Clock = std::function<std::tm()>;

    struct Options {
        std::string tempPath; // empty: the platform's temporary folder
        Clock clock;          // empty: the system clock
    };

    explicit Logger(const std::string& name);
    Logger(const std::string& name, const Options& options);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    static Logger* instance();

    // Formats and hands the text to the process-wide logger; without one the entry goes to
    // standard error so that nothing reported before start-up or after shutdown is lost.
    static void log(int level, const char* sourceFile, int line, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void vlog(int level, const char* sourceFile, int line, const char* format, va_list args);
    // printf expansion into a string of any length; empty when the expansion fails.

    void print(int level, const char* sourceFile, int line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void write(int level, const char* sourceFile, int line, const std::string& text);

    static void addObserver(LogObserver* observer);
    static void removeObserver(LogObserver* observer);

    static const char* levelName(int level);

    // The logs folder, ending in "/"; empty when there is no temporary folder.
    std::string logsDirectory() const;
    // This run's log file.
    std::string logFilePath() const;
    bool crashed() const { return m_crashed; }
    // False when the crash lock could not be written, or another instance holds it: an unclean
    // end of this run goes unnoticed.
    bool crashDetection() const { return m_lockWritten; }
    // True when another running instance holds the crash lock.
    bool otherInstanceRunning() const { return m_otherInstance; }
    void removeCrashLock();
    // Hands buffered entries to the system.
    void flush();

private:
    void init();
    void trimLogs();
    void trimLineLog();
    void checkCrashLock();
    void keepAsCrashLog(const std::string& previousName);
    std::string timeText();
    void echo(const std::string& text);

    int m_threshold = INFO;
    unsigned long long m_sizeLimit = 8192000ULL;
    bool m_crashed = false;
    std::FILE* m_file = nullptr;
    std::string m_logName;
    int m_entryCount = 0;
    std::string m_name;

    Options m_options;
    std::string m_baseFolder;
    std::string m_logsFolder;
    bool m_lockWritten = false;
    bool m_otherInstance = false;
    int m_lockFd = -1;
    std::time_t m_cachedSecond = -1;
    std::string m_cachedTime;
    std::string m_entry; // buffers reused under the lock
    std::string m_echo;
    std::mutex m_mutex;
};

#define DMV_LOG(level, ...) ::Logger::log((level), __FILE__, __LINE__, __VA_ARGS__)
#define LOG_DEBUG(...) DMV_LOG(::Logger::DEBUG, __VA_ARGS__)
#define LOG_INFO(...) DMV_LOG(::Logger::INFO, __VA_ARGS__)
#define LOG_DUMP(...) DMV_LOG(::Logger::DUMP, __VA_ARGS__)
#define LOG_WARNING(...) DMV_LOG(::Logger::WARNING, __VA_ARGS__)
#define LOG_ERROR(...) DMV_LOG(::Logger::ERROR, __VA_ARGS__)

// Bad data met at run time: when `condition` does not hold, logs the message (printf
// arguments) as an error and returns `result` from the function; leave `result` empty in a
// function that returns nothing.
#define DMV_CHECK(condition, result, ...)                                                                    \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            LOG_ERROR(__VA_ARGS__);                                                                          \
            return result;                                                                                   \
        }                                                                                                    \
    } while (0)

// A programming error: something the code itself must make true. Logged with the condition
// and its place; the program goes on.
#define DMV_ASSERT(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            DMV_LOG(::Logger::ASSERT, "Assertion failed: %s", #condition);                                   \
    } while (0)
