#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace utilities {

// Reads a local file through a standard input stream; all state is the stream's own.
class BinaryFile {
public:
    BinaryFile();
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    bool open(const std::string& path, bool binary);
    void close();

    // Up to `count` bytes; fewer at the end of the file (which sets the end and fail flags).
    int64_t read(void* buffer, int64_t count);
    bool readAllBytes(std::vector<uint8_t>& bytes);
    bool readAll(std::string& text);

    // The file's length whatever the read position (left unchanged); 0 once the stream failed.
    int64_t size();
    bool eof() const;
    int64_t tell();
    bool seek(int64_t position);

private:
    std::ifstream* m_stream;
};

} // namespace utilities
