/*
 * Tests the texture container format, its packed form and the codec beneath it, plus a few naming
 * and driver rules, all without a GL context. gradient() supplies pixels, dxt5Container() turns
 * them into a container, and the fixture writes it to a scratch directory where loadForKey finds
 * it by key. The damage tests start from a good container, change one thing in it, and expect the
 * load to fail with no data.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Engine3D/GL/PackedCodec.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Platform/ResourcesManager.h"
#include "Engine3D/GL/TextureFile.h"
#include "Engine3D/GL/TextureManager.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

std::vector<unsigned char> gradient(int w, int h)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgba[static_cast<size_t>((y * w + x) * 4)];
            // The colour runs from 0 to 255 across the width: at w = 64, x = 1 gives 4 and x = 63
            // gives 255. A side of one pixel divides by 1 instead of 0.
            p[0] = static_cast<unsigned char>(x * 255 / (w > 1 ? w - 1 : 1));
            p[1] = static_cast<unsigned char>(y * 255 / (h > 1 ? h - 1 : 1));
            p[2] = 40;
            p[3] = static_cast<unsigned char>((x + y) % 256);
        }
    return rgba;
}

std::vector<unsigned char> dxt5Container(int side)
{
    // Format 11 goes with blocks encoded with alpha (the last argument); a load reports it as
    // kDXT5.
    const auto rgba = gradient(side, side);
    return TextureFile::makeContainer(11, side, side, TextureFile::encodeDXTChain(rgba.data(), side, side, true));
}

// Stores v lowest byte first, so 0x03525651 becomes 51 56 52 03. There is no bounds check: at + 4
// must not exceed the size of b.
void putU32(std::vector<unsigned char>& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

class TextureFileTest : public ::testing::Test {
protected:
    // Gives the path on disk for a key, so that a test writes its file where loadForKey will look
    // for it.
    std::string resource(const std::string& key) const { return resources.getResourcePath(key); }
    // Must stay declared before resources, whose initialiser calls dir.path(); members are built
    // in declaration order.
    dmvtest::ScratchDir dir;
    platform::ResourcesManager resources{dir.path(), dir.path()};
};

} // namespace

TEST(TextureFileLevels, CompressedLevelSizes)
{
    // A DXT5 block covers 4 x 4 pixels in 16 bytes, so 64 x 64 takes 16 * 16 * 16 = 4096. From 4 x
    // 4 down a level still costs one whole block, hence the three 16s at the end.
    EXPECT_EQ(TextureFile::levelSizes(TextureFile::kDXT5, 64, 64, 7),
              (std::vector<std::size_t>{4096, 1024, 256, 64, 16, 16, 16}));
    EXPECT_EQ(TextureFile::levelSizes(TextureFile::kDXT1, 8, 8, 4), (std::vector<std::size_t>{32, 8, 8, 8}));
    // Sides that are not multiples of four still take whole blocks.
    EXPECT_EQ(TextureFile::levelSize(TextureFile::kDXT1, 6, 6), 32u);
    // 300 / 4 = 75 blocks across and 256 / 4 = 64 down.
    EXPECT_EQ(TextureFile::levelSize(TextureFile::kDXT5, 300, 256), 75u * 64u * 16u);
}

TEST_F(TextureFileTest, PlainContainerRoundTrip)
{
    const auto container = dxt5Container(64);
    ASSERT_TRUE(TextureFile::writeFile(resource("/t.webp.dxtc"), container));
    PackedTextureInfo info;
    ASSERT_TRUE(TextureFile::loadForKey("/t.webp", info));
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 64u);
    EXPECT_TRUE(info.hasAlpha);
    EXPECT_EQ(info.pixelFormat, TextureFile::kDXT5);
    EXPECT_EQ(info.mipCount, 7);
    EXPECT_EQ(info.data.size(), 4096u + 1024 + 256 + 64 + 16 * 3);
    // The header takes 52 bytes, so the levels begin there and must come back byte for byte.
    EXPECT_TRUE(std::equal(info.data.begin(), info.data.end(), container.begin() + 52));
}

TEST_F(TextureFileTest, PackedFileIsPreferredAndAFailedUnpackDoesNotFallBackToPlain)
{
    // The two files differ in size, 64 against 8 pixels a side, so the width tells which one was
    // loaded.
    const auto big = dxt5Container(64);
    const auto rgba = gradient(8, 8);
    const auto small = TextureFile::makeContainer(7, 8, 8, TextureFile::encodeDXTChain(rgba.data(), 8, 8, false));
    ASSERT_TRUE(TextureFile::writeFile(resource("/k.png.dxtc"), small));
    ASSERT_TRUE(TextureFile::writeFile(resource("/k.png.dxtc.lzham"), TextureFile::makePackedFile(big)));
    PackedTextureInfo info;
    ASSERT_TRUE(TextureFile::loadForKey("/k.png", info));
    EXPECT_EQ(info.width, 64u);

    auto broken = TextureFile::makePackedFile(big);
    // Bytes 0 to 7 hold the two lengths, so these flips damage the stream itself and leave the
    // lengths valid. The plain 8 x 8 file is still good, so a fallback would make the load
    // succeed.
    broken[20] ^= 0xFF;
    broken[21] ^= 0xFF;
    ASSERT_TRUE(TextureFile::writeFile(resource("/k.png.dxtc.lzham"), broken));
    dmvtest::LogCapture log;
    PackedTextureInfo none;
    EXPECT_FALSE(TextureFile::loadForKey("/k.png", none));
    EXPECT_TRUE(log.contains(Logger::ERROR, "lzham uncompress failed! on file \""));
    EXPECT_TRUE(log.contains(Logger::ERROR, "\" with error -"));
}

TEST_F(TextureFileTest, DamagedFilesAreRefusedWithoutReadingPastThem)
{
    const auto good = dxt5Container(16);
    const auto packedGood = TextureFile::makePackedFile(good);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool packed;
    };
    std::vector<Case> cases;
    // Takes the bytes by value, so the good originals stay intact for the next case.
    auto withU32 = [](std::vector<unsigned char> b, size_t at, std::uint32_t v) {
        putU32(b, at, v);
        return b;
    };
    cases.push_back({"packed header cut", {1, 2, 3}, true});
    cases.push_back({"unpacked size over the cap", withU32(packedGood, 0, 0xFFFFFFF0u), true});
    cases.push_back({"unpacked size beyond what the stream can give", withU32(packedGood, 0, 64u << 20), true});
    cases.push_back({"unpacked size zero", withU32(packedGood, 0, 0), true});
    // The stored length counts only the stream after the 8-byte header; the whole file's size is
    // therefore 8 too many.
    cases.push_back({"packed size past the file", withU32(packedGood, 4, static_cast<std::uint32_t>(packedGood.size())), true});
    cases.push_back({"unpacked size too small", withU32(packedGood, 0, 10), true});
    cases.push_back({"packed stream cut", std::vector<unsigned char>(packedGood.begin(), packedGood.end() - 9), true});
    cases.push_back({"container header cut", std::vector<unsigned char>(good.begin(), good.begin() + 40), false});
    cases.push_back({"wrong version", withU32(good, 0, 0x03525651u), false});
    cases.push_back({"metadata past the end", withU32(good, 48, 0x7FFFFFFFu), false});
    cases.push_back({"zero width", withU32(good, 28, 0), false});
    cases.push_back({"huge height", withU32(good, 24, 1u << 30), false});
    // 16 x 16 has five levels: 16, 8, 4, 2 and 1.
    cases.push_back({"more levels than the size has", withU32(good, 44, 9), false});
    cases.push_back({"levels cut", std::vector<unsigned char>(good.begin(), good.end() - 1), false});
    // With 64 x 64 claimed, five levels need 4096 + 1024 + 256 + 64 + 16 = 5456 bytes, while the
    // 16 x 16 data holds 368.
    cases.push_back({"size beyond the data", withU32(withU32(good, 24, 64), 28, 64), false});
    cases.push_back({"format without an upload", withU32(good, 8, 2), false});
    cases.push_back({"format unknown", withU32(good, 8, 99), false});
    for (const Case& c : cases) {
        // Both names are cleared because a packed file left by an earlier case would be taken
        // before the plain one under test. Removing a file that is not there does no harm.
        std::remove(resource("/d.webp.dxtc").c_str());
        std::remove(resource("/d.webp.dxtc.lzham").c_str());
        ASSERT_TRUE(TextureFile::writeFile(resource(c.packed ? "/d.webp.dxtc.lzham" : "/d.webp.dxtc"), c.bytes));
        PackedTextureInfo info;
        EXPECT_FALSE(TextureFile::loadForKey("/d.webp", info)) << c.what;
        EXPECT_TRUE(info.data.empty()) << c.what;
    }
    // The undamaged pair loads.
    ASSERT_TRUE(TextureFile::writeFile(resource("/d.webp.dxtc.lzham"), packedGood));
    // The plain file of the last damaged case is still on disk here, so this load also depends on
    // the packed file being taken first.
    PackedTextureInfo info;
    EXPECT_TRUE(TextureFile::loadForKey("/d.webp", info));
    // Nothing at all is a quiet failure.
    PackedTextureInfo nothing;
    EXPECT_FALSE(TextureFile::loadForKey("/absent.webp", nothing));
}

TEST(PackedCodecTest, CapacityIsRespected)
{
    std::vector<unsigned char> data(10000);
    // 7 and 251 share no factor, so the pattern repeats every 251 bytes and gives the compressor
    // something to find.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 % 251);
    std::vector<unsigned char> packed;
    ASSERT_EQ(PackedCodec::compress(packed, data.data(), data.size()), 0);
    std::vector<unsigned char> out(data.size() + 16, 0xAB);
    // The length goes in as the capacity of the output and comes back as the number of bytes
    // written, so it is set again before each further call.
    unsigned long length = static_cast<unsigned long>(out.size());
    ASSERT_EQ(PackedCodec::uncompress(out.data(), &length, packed.data(), static_cast<unsigned long>(packed.size())), 0);
    EXPECT_EQ(length, data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));

    std::vector<unsigned char> small(100);
    length = 100;
    EXPECT_NE(PackedCodec::uncompress(small.data(), &length, packed.data(), static_cast<unsigned long>(packed.size())), 0);
    length = static_cast<unsigned long>(out.size());
    EXPECT_NE(PackedCodec::uncompress(out.data(), &length, packed.data(), 5), 0);
}

TEST(TextureManagerNames, AlphaTestedNamesIgnoreCase)
{
    EXPECT_TRUE(TextureManager::isAlphaTested("/Objects/tree/FEUILLES.WEBP"));
    EXPECT_TRUE(TextureManager::isAlphaTested("/x/feuilles_001.webp"));
    EXPECT_TRUE(TextureManager::isAlphaTested("/x/feuille_bambou_1.WebP"));
    EXPECT_FALSE(TextureManager::isAlphaTested("/x/feuilles.png"));
    // The same name with a slash before it passes, so the match needs the separator as well as the
    // file name.
    EXPECT_FALSE(TextureManager::isAlphaTested("feuilles.webp"));
    EXPECT_FALSE(TextureManager::isAlphaTested("/x/brick.webp"));
}

TEST(TextureManagerNames, AnisotropyIsCappedAtFourAndOffInSoftware)
{
    // The result is the smaller of the driver's maximum and 4; a software rasteriser gets 1
    // whatever its maximum.
    EXPECT_EQ(TextureManager::anisotropyFor(16.0f, false), 4.0f);
    EXPECT_EQ(TextureManager::anisotropyFor(2.0f, false), 2.0f);
    EXPECT_EQ(TextureManager::anisotropyFor(4.0f, false), 4.0f);
    EXPECT_EQ(TextureManager::anisotropyFor(16.0f, true), 1.0f);
    EXPECT_TRUE(RenderDriver::isSoftwareRasterizer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(RenderDriver::isSoftwareRasterizer("softpipe"));
    EXPECT_FALSE(RenderDriver::isSoftwareRasterizer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
    // This hardware driver also mentions LLVM, so that word alone must not mark a renderer as
    // software.
    EXPECT_FALSE(RenderDriver::isSoftwareRasterizer("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)"));
}
