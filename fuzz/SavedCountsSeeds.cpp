// Writes the saved-count fuzz corpus: scenes as the program writes them, and one storey past
// what a house holds.
#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "Core/core.pb.h"
#include "Platform/FileHelper.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    platform::FileHelper::makePath(folder);
    proto::core::SceneManager record;
    dmvtest::fillScene(&record, 3, 1, 2);
    const std::string house = record.SerializeAsString();
    // An architecture's field 1 holds its storeys.
    const std::string tall = dmvtest::sceneAround(dmvtest::wireRepeat(dmvtest::wireField(1, ""), 101));
    bool ok = platform::FileHelper::saveWholeFile(folder + "/house", house.data(), house.size());
    ok &= platform::FileHelper::saveWholeFile(folder + "/tall", tall.data(), tall.size());
    return ok ? 0 : 1;
}
