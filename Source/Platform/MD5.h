#pragma once

#include <cstdint>

// Incremental MD5 (RFC 1321): init, update any number of times, final. The context holds
// everything; nothing is allocated and no global state is kept.
struct MD5 {
    uint32_t state[4];
    uint32_t count[2]; // bits hashed so far, low word first
    unsigned char buffer[64];

    static void init(MD5& context);
    static void update(MD5& context, const unsigned char* bytes, uint32_t length);
    // Writes the 16-byte digest and wipes the context; init it again before reuse.
    static void final(unsigned char digest[16], MD5& context);
    static void transform(uint32_t state[4], const unsigned char block[64]);
};
