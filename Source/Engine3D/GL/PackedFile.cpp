/*
 * Reads and builds files made of an eight-byte header and one compressed stream. The reader holds
 * the header's two sizes against the cap, the file and each other before it allocates, then
 * unpacks through PackedCodec. The builder makes the same layout in memory, ready to be saved.
 */
#include "Engine3D/GL/PackedFile.h"

#include <fstream>

#include "Engine3D/GL/PackedCodec.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace engine3D {
namespace PackedFile {

namespace {

// Assembled byte by byte, so the host's byte order does not matter: bytes 0, 1, 0, 0 give 256.
std::uint32_t readU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void putU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFFu));
}

bool readExactly(std::ifstream& in, unsigned char* out, std::size_t count)
{
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<bool>(in) && in.gcount() == static_cast<std::streamsize>(count);
}

} // namespace

// `out` keeps its old content when the header is refused, and is emptied when the stream fails to
// unpack.
bool read(const std::string& path, const char* kind, std::vector<unsigned char>& out, std::uint32_t maxUnpacked)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    in.seekg(0, std::ios::beg);
    unsigned char header[8];
    // tellg gives -1 on failure, which the size test turns away too.
    if (fileSize < 8 || !readExactly(in, header, 8)) {
        LOG_ERROR("Packed %s file \"%s\" is too short", kind, path.c_str());
        return false;
    }
    const std::uint32_t unpacked = readU32(header);
    const std::uint32_t packed = readU32(header + 4);
    if (unpacked == 0 || unpacked > maxUnpacked) {
        LOG_ERROR("Packed %s file \"%s\" announces %u unpacked bytes", kind, path.c_str(), unpacked);
        return false;
    }
    // Bytes after the announced stream are tolerated; a stream longer than the rest of the file is
    // not.
    if (packed == 0 || static_cast<std::streamoff>(packed) > fileSize - 8) {
        LOG_ERROR("Packed %s file \"%s\" announces %u packed bytes but holds %lld", kind, path.c_str(), packed,
                  static_cast<long long>(fileSize - 8));
        return false;
    }
    // The codec expands at most about 1032 to 1: a bigger claim is a damaged header, and must
    // not cost an allocation of that size.
    if (static_cast<std::uint64_t>(unpacked) > static_cast<std::uint64_t>(packed) * 1100u + 1024u) {
        // Reached, for example, when 100 packed bytes claim more than 100 * 1100 + 1024 = 111024.
        // The product is formed in 64 bits because it can pass 32.
        LOG_ERROR("Packed %s file \"%s\" claims %u bytes from %u packed", kind, path.c_str(), unpacked, packed);
        return false;
    }
    std::vector<unsigned char> stream(packed);
    DMV_CHECK(readExactly(in, stream.data(), packed), false,
              "Packed %s file \"%s\" could not be read", kind, path.c_str());
    out.assign(unpacked, 0);
    unsigned long length = unpacked;
    const int rc = PackedCodec::uncompress(out.data(), &length, stream.data(), packed);
    if (rc != PackedCodec::kOk) {
        LOG_ERROR("lzham uncompress failed! on file \"%s\" with error %d", path.c_str(), rc);
        out.clear();
        return false;
    }
    // The stream may hold fewer bytes than the header announced, so the length the codec reports
    // wins.
    out.resize(length);
    return true;
}

std::vector<unsigned char> make(const unsigned char* bytes, std::size_t size)
{
    std::vector<unsigned char> stream;
    // The cap also keeps the size within the header's 32-bit field and within what read accepts by
    // default.
    if (size > kMaxUnpackedSize || PackedCodec::compress(stream, bytes, size) != PackedCodec::kOk)
        return {};
    std::vector<unsigned char> out;
    putU32(out, static_cast<std::uint32_t>(size));
    putU32(out, static_cast<std::uint32_t>(stream.size()));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

bool write(const std::string& path, const std::vector<unsigned char>& bytes)
{
    return platform::FileHelper::saveWholeFile(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace PackedFile
} // namespace engine3D
