#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace dmvtest {

std::string sourcePath(const std::string& relative)
{
    const char* root = std::getenv("DMV_SOURCE_DIR");
    std::string base = root ? root : DMV_SOURCE_DIR;
    return base + "/" + relative;
}

ScratchDir::ScratchDir() : m_dir(QDir::tempPath() + "/dmvtest-XXXXXX") {}

std::string ScratchDir::path() const { return m_dir.path().toStdString(); }

std::string ScratchDir::file(const std::string& name) const { return path() + "/" + name; }

std::string copyOfDefaultProject(const ScratchDir& scratch)
{
    const QDir from(QString::fromStdString(sourcePath("Resources/Projects/Allterran/0")));
    const QString to = QString::fromStdString(scratch.file("defaultProject"));
    if (!QDir().mkpath(to))
        return std::string();
    for (const QString& name : from.entryList(QDir::Files))
        if (!QFile::copy(from.filePath(name), to + "/" + name))
            return std::string();
    return (to + "/project.proto").toStdString();
}

LogCapture::LogCapture() { Logger::addObserver(this); }

LogCapture::~LogCapture() { Logger::removeObserver(this); }

void LogCapture::onLogEntry(int level, const char* sourceFile, int line, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back({level, sourceFile ? sourceFile : "", line, text});
}

std::vector<LogEntry> LogCapture::entries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

int LogCapture::count(int level) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const LogEntry& e : m_entries)
        n += e.level == level;
    return n;
}

bool LogCapture::contains(int level, const std::string& fragment) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const LogEntry& e : m_entries)
        if (e.level == level && e.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

} // namespace dmvtest
