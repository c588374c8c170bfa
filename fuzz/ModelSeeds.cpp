// Writes the model fuzz corpus: the test chair and a box as the model tool writes them, each
// as a 16-bit library length, the ".matl" and the ".mod".
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ObjModel.h"

namespace {

std::vector<char> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeSeed(const std::string& folder, const std::string& name, const std::vector<char>& library,
               const std::vector<char>& model)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    const char length[2] = {static_cast<char>(library.size() & 0xFF), static_cast<char>((library.size() >> 8) & 0xFF)};
    out.write(length, 2);
    out.write(library.data(), static_cast<std::streamsize>(library.size()));
    out.write(model.data(), static_cast<std::streamsize>(model.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::string error;
    modeltool::ModelSource chair;
    if (!modeltool::readObj(std::string(DMV_SOURCE_DIR) + "/tests/Engine3D/data/Chair.obj", chair, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    engine3D::ModelFile::MaterialSpec wood;
    wood.name = "Wood";
    const modeltool::ModelSource box = modeltool::box("Box", 1, 2, 3, wood);
    bool ok = true;
    for (const auto& [name, model] : {std::pair{std::string("Chair"), chair}, std::pair{std::string("Box"), box}}) {
        modeltool::WriteOptions options;
        options.tangents = name == "Box";
        ok &= modeltool::writeModel(model, folder + "/.work", "Fuzz", options, error);
        const auto library = readAll(folder + "/.work/Fuzz.matl");
        const auto file = readAll(folder + "/.work/Fuzz.mod");
        ok &= writeSeed(folder, name, library, file);
        ok &= writeSeed(folder, name + "-bare", {}, file);
    }
    std::remove((folder + "/.work/Fuzz.matl").c_str());
    std::remove((folder + "/.work/Fuzz.mod").c_str());
    std::remove((folder + "/.work").c_str());
    return ok ? 0 : 1;
}
