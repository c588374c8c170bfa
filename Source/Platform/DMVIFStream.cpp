/*
 * Lets standard iostream code read and write a file through QFile. DMVIFStream owns a
 * DMVFStreamBuf, which in turn owns the QFile. Reads by character go through a 1024-byte get area
 * filled by underflow, while bulk reads first drain that area and then go straight to the file.
 * While the area holds unread bytes the file's position is ahead of the reader, so relative seeks
 * and writes settle that difference before they use the file.
 */
#include "Platform/DMVIFStream.h"

#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <ios>

namespace {

QIODevice::OpenMode qtOpenMode(std::ios_base::openmode mode)
{
    const bool in = mode & std::ios_base::in;
    const bool out = mode & std::ios_base::out;
    QIODevice::OpenMode qtMode = QIODevice::NotOpen;
    if (in && out)
        qtMode = QIODevice::ReadWrite;
    else if (in)
        qtMode = QIODevice::ReadOnly;
    else if (out)
        qtMode = QIODevice::WriteOnly;
    if (mode & std::ios_base::app)
        qtMode |= QIODevice::Append;
    else if (mode & std::ios_base::trunc)
        qtMode |= QIODevice::Truncate;
    if (!(mode & std::ios_base::binary))
        qtMode |= QIODevice::Text;
    if (qtMode == QIODevice::NotOpen)
        qtMode = QIODevice::ReadOnly;
    return qtMode;
}

} // namespace

DMVFStreamBuf::DMVFStreamBuf(const char* path, std::ios_base::openmode mode)
    : m_file(new QFile(platform::FileHelper::toQtPath(path ? path : "")))
{
    const char* shown = path ? path : "";
    // A failed removal is only logged: unless appending is asked for too, the open below still
    // requests truncation.
    if ((mode & std::ios_base::out) && (mode & std::ios_base::trunc) && m_file->exists() && !m_file->remove())
        LOG_INFO("DMVIFStreamBuf:DMVIFStreamBuf: Can't remove file for truncating \"%s\"", shown);
    m_file->open(qtOpenMode(mode));
    if (!m_file->isOpen())
        LOG_INFO("DMVIFStreamBuf:DMVIFStreamBuf: Can't open file \"%s\"", shown);
    else if (mode & std::ios_base::ate)
        m_file->seek(m_file->size());
    // An empty get area makes the first character read call underflow.
    setg(m_buffer, m_buffer, m_buffer);
}

DMVFStreamBuf::~DMVFStreamBuf() { delete m_file; }

bool DMVFStreamBuf::isOpen() const { return m_file->isOpen(); }

void DMVFStreamBuf::close()
{
    setg(m_buffer, m_buffer, m_buffer);
    m_file->close();
}

void DMVFStreamBuf::dropReadBuffer()
{
    // The file stands at the end of the buffered bytes. With 1024 loaded and 24 consumed, 1000 are
    // pending and the file goes back from 1024 to 24.
    const std::streamsize pending = egptr() - gptr();
    if (pending > 0 && m_file->isOpen())
        m_file->seek(m_file->pos() - pending);
    setg(m_buffer, m_buffer, m_buffer);
}

DMVFStreamBuf::pos_type DMVFStreamBuf::moveTo(long long position)
{
    if (!m_file->isOpen() || position < 0 || !m_file->seek(position))
        return pos_type(off_type(-1));
    return pos_type(off_type(m_file->pos()));
}

DMVFStreamBuf::pos_type DMVFStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                               std::ios_base::openmode)
{
    // Has to come before pos() is read, or an offset from the current position would count from
    // the end of the buffered bytes.
    dropReadBuffer();
    long long target = offset;
    if (direction == std::ios_base::cur)
        target += m_file->pos();
    else if (direction == std::ios_base::end)
        target += m_file->size();
    return moveTo(target);
}

DMVFStreamBuf::pos_type DMVFStreamBuf::seekpos(pos_type position, std::ios_base::openmode)
{
    // The target is absolute, so unread bytes are dropped without moving the file back first.
    setg(m_buffer, m_buffer, m_buffer);
    return moveTo(static_cast<long long>(off_type(position)));
}

std::streamsize DMVFStreamBuf::xsgetn(char_type* buffer, std::streamsize count)
{
    if (count <= 0 || !m_file->isOpen())
        return 0;
    std::streamsize served = 0;
    const std::streamsize pending = egptr() - gptr();
    if (pending > 0) {
        served = std::min(pending, count);
        std::memcpy(buffer, gptr(), static_cast<size_t>(served));
        gbump(static_cast<int>(served));
        if (served == count)
            return served;
    }
    // The file already stands just behind the buffered bytes, so the read continues there: with
    // 100 pending and 500 wanted, 400 come from here.
    const qint64 n = m_file->read(buffer + served, count - served);
    if (n < 0)
        return served > 0 ? served : -1;
    return served + n;
}

DMVFStreamBuf::int_type DMVFStreamBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!m_file->isOpen())
        return traits_type::eof();
    const qint64 n = m_file->read(m_buffer, sizeof(m_buffer));
    // The input functions of std::istream catch this and set the bad flag.
    if (n < 0)
        throw std::ios_base::failure("DMVIFStream::Buffer::underflow: Read error");
    setg(m_buffer, m_buffer, m_buffer + n);
    if (n == 0)
        return traits_type::eof();
    return traits_type::to_int_type(m_buffer[0]);
}

std::streamsize DMVFStreamBuf::xsputn(const char_type* data, std::streamsize count)
{
    if (!m_file->isOpen())
        return 0;
    dropReadBuffer();
    return m_file->write(data, count);
}

// The base is built before the buffer exists and starts with none; rdbuf() then attaches it and
// clears the error state.
DMVIFStream::DMVIFStream(const char* path, std::ios_base::openmode mode)
    : std::basic_iostream<char>(nullptr), m_buffer(new DMVFStreamBuf(path, mode))
{
    rdbuf(m_buffer);
}

DMVIFStream::~DMVIFStream()
{
    // Detached first, so that the base never holds a pointer to the deleted buffer.
    rdbuf(nullptr);
    delete m_buffer;
}

bool DMVIFStream::isOpen() const { return m_buffer->isOpen(); }

void DMVIFStream::close() { m_buffer->close(); }
