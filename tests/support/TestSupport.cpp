/*
 * Builds inputs for the tests and measures or records what happens while they run. The byte
 * builders return strings that writeInputFile() or a test can put on disk, while the project
 * helpers start from sourcePath() and write into a ScratchDir. Observation goes by lifetime:
 * LogCapture listens from construction to destruction, and PeakMemory takes its starting point
 * when made and compares with it when asked.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/FileHelper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

namespace dmvtest {

namespace {

// Walks depth first, with `relative` empty for the root itself and lengthened by one name at each
// level, so keys read like "a/b.txt". A folder that cannot be opened adds nothing below its own
// "folder" entry.
void collectEntries(const std::string& root, const std::string& relative, std::map<std::string, std::string>& out)
{
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // Names are gathered and the folder closed before descending, so a deep tree does not hold one
    // open descriptor per level.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        const std::string full = root + "/" + path;
        struct stat info;
        if (::lstat(full.c_str(), &info) != 0)
            continue;
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            // readlink() writes no terminating zero, so the string is cut by the returned size; a
            // failure gives -1 and an empty target.
            const ssize_t size = ::readlink(full.c_str(), target, sizeof(target));
            out[path] = "link:" + std::string(target, size > 0 ? static_cast<std::size_t>(size) : 0);
        } else if (S_ISDIR(info.st_mode)) {
            out[path] = "folder";
            collectEntries(root, path, out);
        } else if (S_ISREG(info.st_mode)) {
            std::string bytes;
            platform::FileHelper::readPlainFile(full, bytes);
            out[path] = "file:" + bytes;
        } else {
            out[path] = "other";
        }
    }
}

} // namespace

std::map<std::string, std::string> entriesBelow(const std::string& folder)
{
    std::map<std::string, std::string> entries;
    collectEntries(folder, std::string(), entries);
    return entries;
}

// The first wait alone decides the answer. The loop after it frees a stuck `work`, trying the
// pipes about every 100 ms because it may block on one after another. The function returns once
// `work` has ended, and it must join: the thread uses these locals by reference.
bool endsInTime(const std::function<void()>& work, const std::vector<std::string>& pipes, int seconds)
{
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread runner([&] {
        work();
        ended.set_value();
    });
    const bool inTime = done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        for (const std::string& pipe : pipes) {
            // O_NONBLOCK makes the open fail at once when nobody is reading the pipe. A reader
            // held in open() is let through, and the close then gives it end of file.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    runner.join();
    return inTime;
}

std::string sourcePath(const std::string& relative)
{
    const char* root = std::getenv("DMV_SOURCE_DIR");
    std::string base = root ? root : DMV_SOURCE_DIR;
    return base + "/" + relative;
}

namespace {

void putU32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// The length counts the data alone, while the checksum covers the four type letters as well, so an
// empty IEND still has one to compute.
void putChunk(std::string& out, const char* type, const std::string& data)
{
    putU32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    putU32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

} // namespace

namespace {

// A "Vm...:" line of the process's status in bytes; -1 when absent.
long long statusBytes(const std::string& folder, const char* field)
{
    QFile status(QString::fromStdString(folder + "/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(std::strlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

} // namespace

PeakMemory::PeakMemory(long long pid) : m_folder(pid > 0 ? "/proc/" + std::to_string(pid) : "/proc/self")
{
    // "5" resets the peak resident set to what is resident now.
    QFile reset(QString::fromStdString(m_folder + "/clear_refs"));
    if (reset.open(QIODevice::WriteOnly) && reset.write("5") == 1) {
        // QFile buffers the byte, so closing is what hands it to the kernel; the starting size
        // must be read after that.
        reset.close();
        m_start = statusBytes(m_folder, "VmRSS:");
    }
}

// The peak stays after memory is given back: from 50 MB at the start up to 80 MB and down again
// gives 30 MB.
long long PeakMemory::growthBytes() const
{
    const long long peak = m_start < 0 ? -1 : statusBytes(m_folder, "VmHWM:");
    return peak < 0 ? -1 : peak - m_start;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 gives AC 02. The
// loop runs at least once, so 0 still gives one byte.
std::string wireVarint(std::uint64_t value)
{
    std::string out;
    do {
        const char low = static_cast<char>(value & 0x7f);
        value >>= 7;
        out += value ? static_cast<char>(low | 0x80) : low;
    } while (value);
    return out;
}

// The tag is the field number shifted by three with wire type 2 below it: field 1 holding "ab"
// gives 0A 02 61 62.
std::string wireField(int number, const std::string& payload)
{
    return wireVarint(static_cast<std::uint64_t>(number) << 3 | 2) + wireVarint(payload.size()) + payload;
}

std::string wireRepeat(const std::string& part, int times)
{
    std::string out;
    out.reserve(part.size() * static_cast<std::size_t>(times > 0 ? times : 0));
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

void writeInputFile(const std::string& path, const std::string& bytes)
{
    if (platform::FileHelper::saveWholeFile(path, bytes.data(), bytes.size()))
        return;
    std::fprintf(stderr, "Can't write the input file %s\n", path.c_str());
    std::exit(1);
}

std::string hugeBlackPng(int width, int height)
{
    std::string header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    // Every byte of the picture's data is zero (each row's filter byte and its black pixels).
    // Once the window is all zeros a flushed piece of zeros deflates to the same kind of
    // blocks wherever it falls, so one such piece stands for all the middle ones; the trailer
    // is the checksum of n zeros: a = 1, b = n mod 65521.
    const std::uint64_t total = static_cast<std::uint64_t>(height) * (1 + static_cast<std::uint64_t>(width) * 3);
    const std::uint64_t unit = 1 << 20;
    if (total < 3 * unit)
        return std::string();
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK)
        return std::string();
    std::vector<unsigned char> zeros(unit, 0);
    std::vector<unsigned char> out(1 << 16);
    // Runs one piece through the shared stream. It goes round again while the output buffer was
    // filled, and on Z_FINISH until zlib reports the stream's end.
    const auto feed = [&](std::size_t size, int flush) {
        std::string produced;
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<uInt>(size);
        int status = Z_OK;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream, flush);
            produced.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        return produced;
    };
    // The first piece is kept apart because it carries the zlib header and starts with an empty
    // window. A sync flush ends on a byte boundary, which lets the pieces be joined as plain
    // bytes.
    std::string idat = feed(unit, Z_SYNC_FLUSH);
    const std::string middle = feed(unit, Z_SYNC_FLUSH);
    idat += middle;
    // Two whole pieces are in already, hence k = 2. For 30000 x 30000, total is 2700030000, which
    // is 2574 whole pieces and 995376 bytes: 2572 more copies here, the rest below.
    for (std::uint64_t k = 2; k < total / unit; ++k)
        idat += middle;
    idat += feed(static_cast<std::size_t>(total % unit), Z_FINISH);
    deflateEnd(&stream);
    // zlib summed just the bytes it was fed, so its four-byte trailer is replaced by one for the
    // whole picture; in the same example b is 40632.
    idat.resize(idat.size() - 4);
    putU32(idat, static_cast<std::uint32_t>(((total % 65521) << 16) | 1));
    std::string png("\x89PNG\r\n\x1a\n", 8);
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", idat);
    putChunk(png, "IEND", std::string());
    return png;
}

ScratchDir::ScratchDir() : m_dir(QDir::tempPath() + "/dmvtest-XXXXXX") {}

std::string ScratchDir::path() const { return m_dir.path().toStdString(); }

std::string ScratchDir::file(const std::string& name) const { return path() + "/" + name; }

// Takes the files directly in the folder, not its subfolders. QFile::copy() does not overwrite, so
// a second copy into the same scratch folder gives "".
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

bool linkProgramShaders(const ScratchDir& resourceRoot)
{
    return QFile::link(QString::fromStdString(sourcePath("Resources/Shader")),
                       QString::fromStdString(resourceRoot.file("Shader")));
}

LogCapture::LogCapture() { Logger::addObserver(this); }

LogCapture::~LogCapture() { Logger::removeObserver(this); }

void LogCapture::onLogEntry(int level, const char* sourceFile, int line, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back({level, sourceFile ? sourceFile : "", line, text});
}

// Returns a copy, so the caller can go through it without the lock while logging goes on.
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

bool writeContentServer(const std::string& internalStorage, const std::string& address)
{
    QDir().mkpath(QString::fromStdString(internalStorage));
    QSettings services(QString::fromStdString(internalStorage) + "/services.ini", QSettings::IniFormat);
    if (address.empty())
        services.remove("content/baseAddress");
    else
        services.setValue("content/baseAddress", QString::fromStdString(address));
    // QSettings may hold changes back; sync() writes them now and brings status() up to date with
    // the result.
    services.sync();
    return services.status() == QSettings::NoError;
}

} // namespace dmvtest
