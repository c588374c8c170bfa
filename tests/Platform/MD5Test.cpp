/*
 * Checks an incremental MD5 against fixed digests and against Qt's QCryptographicHash as an
 * independent reference. Each message passes through init, then its updates, then final, all on
 * one context, and the results are compared as hex text. The digest must depend on the bytes
 * alone, not on how the updates cut them up.
 */
#include <gtest/gtest.h>

#include "Platform/MD5.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

std::string hex(const unsigned char digest[16])
{
    return QByteArray(reinterpret_cast<const char*>(digest), 16).toHex().toStdString();
}

// Digest of `message` fed in pieces of `piece` bytes (0: all at once).
std::string digestInPieces(const std::string& message, size_t piece)
{
    MD5 context;
    MD5::init(context);
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    // One more than the length takes the step past the end at once, so the loop runs a single
    // time. An empty message gets no update call, only init and final.
    if (piece == 0)
        piece = message.size() + 1;
    for (size_t at = 0; at < message.size(); at += piece)
        MD5::update(context, bytes + at, static_cast<uint32_t>(std::min(piece, message.size() - at)));
    unsigned char digest[16];
    MD5::final(digest, context);
    return hex(digest);
}

// The size is passed explicitly because patterned texts contain zero bytes, which would end a
// plain C string early.
std::string reference(const std::string& message)
{
    return QCryptographicHash::hash(QByteArray(message.data(), static_cast<int>(message.size())),
                                    QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

std::string patterned(size_t length)
{
    std::string text(length, '\0');
    // 131 is odd, so the bytes run through all 256 values before repeating: 7, 138, 13 and so on.
    // Neighbouring 64-byte blocks therefore differ.
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return text;
}

} // namespace

TEST(MD5, Rfc1321Suite)
{
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, expected] : suite) {
        EXPECT_EQ(digestInPieces(message, 0), expected) << message;
        EXPECT_EQ(digestInPieces(message, 0), reference(message)) << message;
    }
}

TEST(MD5, PieceSizesAroundTheBlockBoundaryGiveTheSameDigest)
{
    // MD5 pads its 64-byte blocks with at least one byte and an 8-byte length: 55 + 1 + 8 = 64
    // still fits one block, while 56 needs a second.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 127u, 128u, 129u, 3000u, 70000u}) {
        const std::string message = patterned(length);
        const std::string expected = reference(message);
        for (size_t piece : {0u, 1u, 7u, 55u, 56u, 63u, 64u, 65u, 1024u})
            EXPECT_EQ(digestInPieces(message, piece), expected) << "length " << length << " piece " << piece;
    }
}

TEST(MD5, SplitAnywhereInTwoGivesTheSameDigest)
{
    for (size_t length : {55u, 56u, 63u, 64u, 65u}) {
        const std::string message = patterned(length);
        const std::string expected = reference(message);
        // Both end cuts are included: at 0 and at length, one of the two updates gets zero bytes.
        for (size_t cut = 0; cut <= length; ++cut) {
            MD5 context;
            MD5::init(context);
            const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
            MD5::update(context, bytes, static_cast<uint32_t>(cut));
            MD5::update(context, bytes + cut, static_cast<uint32_t>(length - cut));
            unsigned char digest[16];
            MD5::final(digest, context);
            ASSERT_EQ(hex(digest), expected) << "length " << length << " cut " << cut;
        }
    }
}

TEST(MD5, FinalWipesTheContext)
{
    MD5 context;
    MD5::init(context);
    MD5::update(context, reinterpret_cast<const unsigned char*>("abc"), 3);
    unsigned char digest[16];
    MD5::final(digest, context);
    // The comparison covers the entire object, so a single non-zero byte left in the context fails
    // it.
    const MD5 zero{};
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof(MD5)), 0);
}
