/*
 * Wraps zlib's one-call functions behind plain buffers and result codes, reporting a length of
 * zero when unpacking fails.
 */
#include "Engine3D/GL/PackedCodec.h"

#include <zlib.h>

namespace engine3D {
namespace PackedCodec {

int uncompress(unsigned char* dest, unsigned long* destLength, const unsigned char* src, unsigned long srcLength)
{
    // A null `dest` is accepted only with zero capacity.
    if (!destLength || !src || (!dest && *destLength != 0))
        return Z_STREAM_ERROR;
    uLongf capacity = *destLength;
    uLong consumed = srcLength;
    const int rc = ::uncompress2(dest, &capacity, src, &consumed);
    *destLength = rc == Z_OK ? capacity : 0;
    return rc == Z_OK ? kOk : (rc == 0 ? Z_DATA_ERROR : rc);
}

int compress(std::vector<unsigned char>& out, const unsigned char* src, std::size_t length, int level)
{
    uLongf size = compressBound(static_cast<uLong>(length));
    // compressBound is the worst case, so compress2 cannot run out of room; the later resize trims
    // to the real size.
    out.resize(size);
    const int rc = ::compress2(out.data(), &size, src, static_cast<uLong>(length), level);
    out.resize(rc == Z_OK ? size : 0);
    return rc;
}

} // namespace PackedCodec
} // namespace engine3D
