/*
 * Reads files through one owned input stream, in pieces or as a whole. The stream's error flags
 * are the shared state: after a failure size reports 0 and the whole-file readers return false.
 * Those readers ask for the full size from the current position, so call them before anything has
 * been read.
 */
#include "Platform/BinaryFile.h"

#include <new>
#include <stdexcept>
#include <sys/stat.h>

namespace utilities {

BinaryFile::BinaryFile() : m_stream(new std::ifstream) {}

BinaryFile::~BinaryFile() { delete m_stream; }

bool BinaryFile::open(const std::string& path, bool binary)
{
    // Opening a stream that is already open would fail, so the old file is closed first.
    if (m_stream->is_open())
        m_stream->close();
    std::ios::openmode mode = std::ios::in;
    if (binary)
        mode |= std::ios::binary;
    // A folder opens as a stream on Linux but has no bytes and a bogus length.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        m_stream->setstate(std::ios::failbit);
        return false;
    }
    m_stream->open(path, mode);
    return m_stream->is_open();
}

void BinaryFile::close() { m_stream->close(); }

int64_t BinaryFile::read(void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    m_stream->read(static_cast<char*>(buffer), count);
    // Near the end this can be less than count: with 10 bytes left, a request for 16 returns 10.
    return m_stream->gcount();
}

namespace {
template <typename Container>
bool readWhole(BinaryFile& file, std::ifstream& stream, Container& out)
{
    const int64_t length = file.size();
    // A size that cannot be allocated becomes a failed stream and a false result instead of an
    // exception.
    try {
        out.resize(static_cast<size_t>(length));
    } catch (const std::length_error&) {
        stream.setstate(std::ios::failbit);
        return false;
    } catch (const std::bad_alloc&) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    // An empty container has no element 0 to point at, so an empty file skips the read and still
    // succeeds.
    if (length > 0)
        stream.read(reinterpret_cast<char*>(&out[0]), length);
    return !stream.fail() && !stream.bad();
}
}

bool BinaryFile::readAllBytes(std::vector<uint8_t>& bytes) { return readWhole(*this, *m_stream, bytes); }

bool BinaryFile::readAll(std::string& text) { return readWhole(*this, *m_stream, text); }

int64_t BinaryFile::size()
{
    if (m_stream->fail())
        return 0;
    // Remembered so that measuring does not move the caller's read position.
    const std::streampos here = m_stream->tellg();
    m_stream->seekg(0, std::ios::beg);
    const std::streampos start = m_stream->tellg();
    m_stream->seekg(0, std::ios::end);
    const std::streampos end = m_stream->tellg();
    m_stream->seekg(here);
    if (m_stream->fail())
        return 0;
    return static_cast<int64_t>(end - start);
}

bool BinaryFile::eof() const { return m_stream->eof(); }

// Gives -1 when the stream has failed.
int64_t BinaryFile::tell() { return static_cast<int64_t>(m_stream->tellg()); }

bool BinaryFile::seek(int64_t position)
{
    // Drops just the end-of-file mark; an earlier failure stays set and makes seek return false.
    m_stream->clear(m_stream->rdstate() & ~std::ios::eofbit);
    m_stream->seekg(position);
    return !m_stream->fail() && !m_stream->bad();
}

} // namespace utilities
