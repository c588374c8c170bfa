// Arbitrary bytes as an older project file: the reader refuses or the conversion writes a
// scene that parses, whose walls, node lists and rooms name only what the storey holds, and
// that the architecture loads.
#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "Architecture/Architecture.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Projects/V2ProjectImporter.h"
#include "Core/core.pb.h"
#include "Core/projectV2.pb.h"
#include "Platform/Logger.h"
#include "FuzzScratch.h"
#include "Utilities/ProtoFile.h"

namespace {
const std::string& base() { return dmvfuzz::scratchFolder("old"); }

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkStorey(const proto::arch::Storey& storey)
{
    std::set<std::uint32_t> points, nodes, lists;
    for (const auto& point : storey.control_points())
        points.insert(point.super().super().id().value());
    for (const auto& node : storey.nodes())
        nodes.insert(node.super().super().id().value());
    for (const auto& list : storey.node_lists()) {
        lists.insert(list.super().super().id().value());
        for (const auto& id : list.node_ids())
            check(nodes.count(id.value()) == 1);
    }
    for (const auto& point : storey.control_points())
        for (const auto& id : point.node_ids())
            check(nodes.count(id.value()) == 1);
    for (const auto& wall : storey.walls()) {
        check(points.count(wall.start_control_point_id().value()) == 1);
        check(points.count(wall.end_control_point_id().value()) == 1);
    }
    for (const auto& room : storey.rooms())
        check(lists.count(room.contour_id().value()) == 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static core::ProjectManager* library = [] {
        auto* made = new core::ProjectManager(nullptr, base());
        made->loadProjects();
        return made;
    }();
    const std::string file = base() + "/old.dmv";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    archi_pb::Project old;
    bool hasMessage = false;
    if (!utilities::readLengthPrefixedFile(file, &old, &hasMessage) || !hasMessage)
        return 0;

    core::Project project(library);
    if (!project.load(7) && !project.create(7))
        return 0;
    if (!core::V2ProjectImporter::convertProject(old, &project))
        return 0;
    proto::core::SceneManager scene;
    check(utilities::readMessageFile(project.getProjectFilePath(), &scene));
    check(scene.architecture_site_manager().architecture_sites_size() == 1);
    const proto::arch::Architecture& record = scene.architecture_site_manager().architecture_sites(0).architecture();
    check(record.storeys_size() == 1);
    checkStorey(record.storeys(0));
    arch::Architecture architecture;
    architecture.loadFromProto(record);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dmvfuzz::silenceLog();
    return 0;
}
