// dmv-pack: packs a folder into a resource package.
//   dmv-pack [--split <bytes>] <folder> <output.pak>
#include "pack/PackageWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    std::uint64_t split = 0;
    int arg = 1;
    // --split is recognised only as the first argument, and only with a word after it.
    if (arg + 1 < argc && std::string(argv[arg]) == "--split") {
        char* end = nullptr;
        split = std::strtoull(argv[arg + 1], &end, 10);
        // *end is non-zero when text follows the digits, so "10MB" is refused rather than read as
        // 10. Zero is refused because split == 0 means a single package below.
        if (!end || *end || split == 0) {
            std::fprintf(stderr, "dmv-pack: --split needs a positive byte count\n");
            return 2;
        }
        arg += 2;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: dmv-pack [--split <bytes>] <folder> <output.pak>\n");
        return 2;
    }

    pack::PackageWriter writer;
    std::string error;
    if (!writer.addTree(argv[arg], &error)) {
        std::fprintf(stderr, "dmv-pack: %s\n", error.c_str());
        return 1;
    }
    if (split > 0) {
        const auto parts = writer.writeParts(argv[arg + 1], split, &error);
        // An empty list can only mean failure, since writeParts starts with one part even when
        // there are no files.
        if (parts.empty()) {
            std::fprintf(stderr, "dmv-pack: %s\n", error.c_str());
            return 1;
        }
        for (const auto& p : parts)
            std::printf("%s\n", p.c_str());
    } else if (!writer.write(argv[arg + 1], &error)) {
        std::fprintf(stderr, "dmv-pack: %s\n", error.c_str());
        return 1;
    }
    // Counts files and folders once each, without the folder entries repeated across parts.
    std::printf("%zu entries\n", writer.entryCount());
    return 0;
}
