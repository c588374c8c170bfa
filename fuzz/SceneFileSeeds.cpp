// Writes the scene-file fuzz corpus: scene records as the program writes them, small and
// of every version the loader knows, and a newer one it refuses.
#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "Core/core.pb.h"
#include "Platform/FileHelper.h"
#include "support/SceneFixture.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    platform::FileHelper::makePath(folder);
    bool ok = true;
    proto::core::SceneManager record;
    for (unsigned version : {1u, 2u, 3u, 4u}) {
        dmvtest::fillScene(&record, 3, 1, 2);
        record.set_protoversion(version);
        const std::string bytes = record.SerializeAsString();
        ok &= platform::FileHelper::saveWholeFile(folder + "/scene-v" + std::to_string(version), bytes.data(),
                                                  bytes.size());
    }
    dmvtest::fillScene(&record, 0, 0, 0);
    record.clear_protoversion();
    const std::string empty = record.SerializeAsString();
    ok &= platform::FileHelper::saveWholeFile(folder + "/scene-empty", empty.data(), empty.size());
    return ok ? 0 : 1;
}
