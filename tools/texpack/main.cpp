// texpack: writes the pre-compressed twins of a texture image: <image>.dxtc (PVR v3 with
// every DXT level) and <image>.dxtc.lzham (the same, packed), which the texture cache reads
// before decoding the image.
//
//   texpack [--plain-only | --packed-only] [--out <base>] <image>...
#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Engine3D/GL/TextureFile.h"
#include "Platform/FileHelper.h"

namespace {

// Returns the exit code as well, so main can leave with a single statement.
int usage()
{
    std::fprintf(stderr, "usage: texpack [--plain-only | --packed-only] [--out <base>] <image>...\n");
    return 2;
}

bool pack(const std::string& input, const std::string& base, bool plain, bool packed)
{
    // Runs on the path before QImage decodes anything, so a rejected file is not loaded here.
    if (!platform::FileHelper::checkImageSize(input)) {
        std::fprintf(stderr, "texpack: %s is not a picture we can use\n", input.c_str());
        return false;
    }
    QImage image(QString::fromStdString(input));
    if (image.isNull()) {
        std::fprintf(stderr, "texpack: cannot read %s\n", input.c_str());
        return false;
    }
    // Must be asked before the conversion: RGBA8888 has an alpha channel by definition, so
    // afterwards every picture would count as DXT5.
    const bool alpha = image.hasAlphaChannel();
    // The texture cache uploads rows bottom first; blocks follow the same order.
    image = image.convertToFormat(QImage::Format_RGBA8888).mirrored(false, true);
    // Tightly packed, four bytes a pixel: 3x2 pixels take 24 bytes. The casts come before the
    // multiplication so that it does not overflow int.
    std::vector<unsigned char> rgba(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()) * 4u);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width()) * 4u,
                    image.constScanLine(y), static_cast<size_t>(image.width()) * 4u);
    // Built once and used for both files.
    const auto container = engine3D::TextureFile::makeDXTContainer(rgba.data(), image.width(), image.height(), alpha);
    bool ok = true;
    if (plain)
        ok = engine3D::TextureFile::writeFile(base + ".dxtc", container) && ok;
    if (packed) {
        const auto file = engine3D::TextureFile::makePackedFile(container);
        // An empty packed file counts as a failure and is not written. The plain file may already
        // be on disk by then.
        ok = !file.empty() && engine3D::TextureFile::writeFile(base + ".dxtc.lzham", file) && ok;
    }
    // The success line reports the size of the plain container, even when only the packed file was
    // written.
    if (!ok)
        std::fprintf(stderr, "texpack: cannot write %s.dxtc*\n", base.c_str());
    else
        std::printf("%s: %dx%d %s, %zu bytes\n", input.c_str(), image.width(), image.height(), alpha ? "DXT5" : "DXT1",
                    container.size());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool plain = true, packed = true;
    std::string out;
    std::vector<std::string> inputs;
    // "--out" as the last argument has no value, so it falls through to the dash test and ends in
    // usage.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--plain-only")
            packed = false;
        else if (a == "--packed-only")
            plain = false;
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (!a.empty() && a[0] == '-')
            return usage();
        else
            inputs.push_back(a);
    }
    // Both "only" options together leave nothing to write, and one --out base for several images
    // would make them overwrite each other.
    if (inputs.empty() || (!plain && !packed) || (!out.empty() && inputs.size() != 1))
        return usage();
    bool ok = true;
    // Without --out the suffix follows the whole input name: a.png gives a.png.dxtc. pack stands
    // before ok so that the remaining images are still processed after a failure.
    for (const std::string& input : inputs)
        ok = pack(input, out.empty() ? input : out, plain, packed) && ok;
    return ok ? 0 : 1;
}
