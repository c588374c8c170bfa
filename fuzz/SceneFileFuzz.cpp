// Arbitrary bytes as a project's "project.proto", loaded through the scene manager and saved
// again: every input must be refused or taken without crashing, and what is taken must save
// as a complete record that parses back.
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Core/Application/Application.h"
#include "Core/core.pb.h"
#include <google/protobuf/stubs/logging.h>
#include "Platform/FileHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    static const bool quiet = (google::protobuf::SetLogHandler(nullptr), true);
    (void)quiet;
    static core::Application* app = [] {
        auto* a = new core::Application();
        a->createSceneManager();
        return a;
    }();
    const std::string path = folder.path().toStdString() + "/0001/project.proto";
    platform::FileHelper::makePath(folder.path().toStdString() + "/0001");
    platform::FileHelper::deleteFile(path + "_tmp");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!platform::FileHelper::saveWholeFile(path, bytes.data(), bytes.size()))
        std::abort();
    const bool loaded = app->loadProject(path);
    // A refused file stays as it was: nothing may overwrite it.
    if (!loaded) {
        std::string after;
        if (app->saveProject(path, false) || !platform::FileHelper::readFile(path, after) || after != bytes)
            std::abort();
        return 0;
    }
    if (!app->saveProject(path, false))
        std::abort();
    std::string written;
    proto::core::SceneManager saved;
    if (!platform::FileHelper::readFile(path, written) || !saved.ParseFromString(written) || saved.protoversion() != 3)
        std::abort();
    return 0;
}
