#include "Platform/Logger.h"

#include <algorithm>
#include <cstdio>

// Provisional body: the real file writer replaces it. Keeps the interface usable meanwhile.
namespace {
Logger* g_instance = nullptr;
std::mutex g_observerMutex;
std::vector<LogObserver*> g_observers;

std::string formatText(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    std::string text(static_cast<size_t>(n), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

void notifyObservers(int level, const char* file, int line, const std::string& text)
{
    std::vector<LogObserver*> copy;
    {
        std::lock_guard<std::mutex> lock(g_observerMutex);
        copy = g_observers;
    }
    for (LogObserver* o : copy)
        o->onLogEntry(level, file, line, text);
}
}

std::string Logger::vformat(const char* format, va_list args) { return formatText(format, args); }

Logger::Logger(const std::string& name) : m_name(name) { g_instance = this; init(); }
Logger::~Logger() { g_instance = nullptr; }
Logger* Logger::instance() { return g_instance; }
void Logger::init() {}
std::string Logger::logsDirectory() const { return std::string(); }
void Logger::removeCrashLock() { m_crashed = false; }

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
    std::string text = formatText(format, args);
    notifyObservers(level, sourceFile, line, text);
    if (g_instance)
        g_instance->write(level, sourceFile, line, text);
    else if (level >= INFO)
        std::fprintf(stderr, "%s:%d: %s\n", sourceFile, line, text.c_str());
}

void Logger::print(int level, const char* sourceFile, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlog(level, sourceFile, line, format, args);
    va_end(args);
}

void Logger::write(int level, const char* sourceFile, int line, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (level >= m_threshold)
        std::fprintf(stderr, "file:///%s:%d: %d - %s\n", sourceFile, line, m_entryCount, text.c_str());
    ++m_entryCount;
}

void Logger::addObserver(LogObserver* observer)
{
    std::lock_guard<std::mutex> lock(g_observerMutex);
    g_observers.push_back(observer);
}

void Logger::removeObserver(LogObserver* observer)
{
    std::lock_guard<std::mutex> lock(g_observerMutex);
    g_observers.erase(std::remove(g_observers.begin(), g_observers.end(), observer), g_observers.end());
}
