/*
 * Hashes a byte stream in 64-byte blocks. update gathers input in the context's buffer and hands
 * each full block to transform, which folds it into the four state words; final pads the stream,
 * appends its length through update and writes the state out as the digest. The bit count in the
 * context serves twice: it is the length that ends the stream, and its low bits tell how full the
 * buffer is. Words are read and written byte by byte, so the result does not depend on the
 * machine's byte order.
 */
#include "Platform/MD5.h"

#include <cstring>

namespace {

// n must stay within 1 to 31: a shift by 32 is undefined for a 32-bit value. The steps below use 4
// to 23.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Lowest byte first: 78 56 34 12 (hex) gives 0x12345678. Each byte is widened before the shift so
// that a high bit cannot land in the sign of an int.
inline uint32_t loadLE(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void storeLE(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// One step changes only its first variable. It expands to two statements, so it cannot be the body
// of an if without braces.
#define DMV_MD5_STEP(f, a, b, c, d, x, s, ac) \
    a += f(b, c, d) + (x) + uint32_t(ac);     \
    a = rotl(a, s) + b;

// Bitwise choice: takes y where x has a 1 and z where it has a 0, without needing a NOT.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// The same choice with z as the selector: x where z has a 1, y elsewhere.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

} // namespace

// Must run before the first update. The buffer can keep old bytes, since a count of zero marks it
// as empty.
void MD5::init(MD5& context)
{
    context.count[0] = context.count[1] = 0;
    context.state[0] = 0x67452301u;
    context.state[1] = 0xefcdab89u;
    context.state[2] = 0x98badcfeu;
    context.state[3] = 0x10325476u;
}

void MD5::update(MD5& context, const unsigned char* bytes, uint32_t length)
{
    // With nothing to add, bytes is not touched and may be null.
    if (length == 0)
        return;
    // Bits to bytes, modulo 64: the number of bytes waiting in the buffer.
    uint32_t index = (context.count[0] >> 3) & 0x3F;
    // The shift drops the top three bits of length, which are added to the high word below. For
    // 0x20000000 bytes the low part is 0 and length >> 29 is 1.
    const uint32_t addedBits = length << 3;
    context.count[0] += addedBits;
    if (context.count[0] < addedBits)
        ++context.count[1];
    context.count[1] += length >> 29;

    const uint32_t partLength = 64 - index;
    uint32_t i = 0;
    // With 10 bytes waiting and 100 new ones, 54 complete the buffer, no further full block
    // follows, and the last 46 go to the start of the buffer. Full blocks after the first are
    // hashed straight from the input.
    if (length >= partLength) {
        std::memcpy(&context.buffer[index], bytes, partLength);
        transform(context.state, context.buffer);
        for (i = partLength; i + 63 < length; i += 64)
            transform(context.state, &bytes[i]);
        index = 0;
    }
    std::memcpy(&context.buffer[index], &bytes[i], length - i);
}

void MD5::final(unsigned char digest[16], MD5& context)
{
    unsigned char bits[8];
    // The length is saved before padding, because the padding updates advance the count too.
    storeLE(bits, context.count[0]);
    storeLE(bits + 4, context.count[1]);

    static const unsigned char padding[64] = {0x80};
    const uint32_t index = (context.count[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes waiting it adds 53; with
    // 60 it adds 60 and runs into a second block. At least one byte is added, so the 0x80 marker
    // is always present.
    const uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    update(context, padding, padLength);
    update(context, bits, 8);

    // The state has to be read out before the context is cleared.
    for (int i = 0; i < 4; ++i)
        storeLE(digest + 4 * i, context.state[i]);
    std::memset(&context, 0, sizeof(context));
}

void MD5::transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = loadLE(block + 4 * i);
    // Works on copies, because the old state is added to the result at the end.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // Four rounds of 16 steps. The values stay put while the variable names rotate through the
    // arguments. The rounds take word i, (1 + 5i), (5 + 3i) and 7i modulo 16, so each round uses
    // all 16 words once.
    DMV_MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478)
    DMV_MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756)
    DMV_MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db)
    DMV_MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee)
    DMV_MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf)
    DMV_MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a)
    DMV_MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613)
    DMV_MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501)
    DMV_MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8)
    DMV_MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af)
    DMV_MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1)
    DMV_MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be)
    DMV_MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122)
    DMV_MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193)
    DMV_MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e)
    DMV_MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821)

    DMV_MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562)
    DMV_MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340)
    DMV_MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51)
    DMV_MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa)
    DMV_MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d)
    DMV_MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453)
    DMV_MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681)
    DMV_MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8)
    DMV_MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6)
    DMV_MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6)
    DMV_MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87)
    DMV_MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed)
    DMV_MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905)
    DMV_MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8)
    DMV_MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9)
    DMV_MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a)

    DMV_MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942)
    DMV_MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681)
    DMV_MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122)
    DMV_MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c)
    DMV_MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44)
    DMV_MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9)
    DMV_MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60)
    DMV_MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70)
    DMV_MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6)
    DMV_MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa)
    DMV_MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085)
    DMV_MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05)
    DMV_MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039)
    DMV_MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5)
    DMV_MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8)
    DMV_MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665)

    DMV_MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244)
    DMV_MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97)
    DMV_MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7)
    DMV_MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039)
    DMV_MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3)
    DMV_MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92)
    DMV_MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d)
    DMV_MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1)
    DMV_MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f)
    DMV_MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0)
    DMV_MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314)
    DMV_MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1)
    DMV_MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82)
    DMV_MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235)
    DMV_MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb)
    DMV_MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391)

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef DMV_MD5_STEP
