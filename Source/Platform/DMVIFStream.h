#pragma once

#include <istream>
#include <streambuf>

class QFile;

// A stream buffer over a Qt file, so that every path Qt can open (Qt resources included)
// can be read with standard streams. Output goes only through bulk writes.
class DMVFStreamBuf : public std::basic_streambuf<char> {
public:
    DMVFStreamBuf(const char* path, std::ios_base::openmode mode);
    ~DMVFStreamBuf() override;
    DMVFStreamBuf(const DMVFStreamBuf&) = delete;
    DMVFStreamBuf& operator=(const DMVFStreamBuf&) = delete;

    bool isOpen() const;
    void close();

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    pos_type seekpos(pos_type position,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    std::streamsize xsgetn(char_type* buffer, std::streamsize count) override;
    int_type underflow() override;
    std::streamsize xsputn(const char_type* data, std::streamsize count) override;

private:
    // Puts the file back where the reader logically is and forgets what was buffered, so
    // that character reads mix safely with bulk reads, writes and seeks.
    void dropReadBuffer();
    pos_type moveTo(long long position);

    char m_buffer[1024];
    QFile* m_file;
};

class DMVIFStream : public std::basic_iostream<char> {
public:
    // The stream's state is good even when the file did not open: test isOpen().
    DMVIFStream(const char* path, std::ios_base::openmode mode);
    ~DMVIFStream() override;

    bool isOpen() const;
    void close();

private:
    DMVFStreamBuf* m_buffer;
};
