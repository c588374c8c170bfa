// modeltool: writes a model file (<name>.mod) and its materials library (<name>.matl, library
// <name>) from a Wavefront OBJ with its MTL, or a box made here.
//
//   modeltool obj <file.obj> --out <folder> [--name <name>] [--texture-prefix <prefix>] [--mat] [--tangents]
//   modeltool box <name> <width> <height> <depth> --out <folder> [--material <name> <r> <g> <b>]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ObjModel.h"

namespace {

// Returns 2 so that main can hand it straight on as the exit status of a bad command line; work
// that fails later exits with 1.
int usage()
{
    std::fprintf(stderr,
                 "usage: modeltool obj <file.obj> --out <folder> [--name <name>] [--texture-prefix <p>] [--mat] "
                 "[--tangents]\n"
                 "       modeltool box <name> <width> <height> <depth> --out <folder> [--material <name> <r> <g> <b>]\n");
    return 2;
}

// Keeps what follows the last slash and cuts it at the first dot: "parts/gear.v2.obj" gives
// "gear". Without a dot, find returns npos and substr keeps the whole name.
std::string stem(const std::string& path)
{
    std::string file = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    return file.substr(0, file.find('.'));
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return usage();
    const std::string mode = args[0];
    std::string out, name;
    modeltool::WriteOptions options;
    engine3D::ModelFile::MaterialSpec material;
    material.name = "Default";
    std::vector<std::string> positional;
    // Options may stand before, between or after the positional arguments; only the mode in
    // args[0] has a fixed place.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on to the option's value, so that the loop does not take that value for an
        // argument of its own. False when nothing follows the option.
        auto next = [&](std::string& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (a == "--out") {
            if (!next(out))
                return usage();
        } else if (a == "--name") {
            if (!next(name))
                return usage();
        } else if (a == "--texture-prefix") {
            if (!next(options.texturePrefix))
                return usage();
        } else if (a == "--mat") {
            options.materialFiles = true;
        } else if (a == "--tangents") {
            options.tangents = true;
        } else if (a == "--material") {
            // Four words must follow: with i = 5 they are args[6] to args[9], so args needs at
            // least ten elements.
            if (i + 4 >= args.size())
                return usage();
            material.name = args[++i];
            for (int k = 0; k < 3; ++k)
                material.diffuse[k] = std::strtof(args[++i].c_str(), nullptr);
        } else {
            // An unknown option lands here too; beside the expected arguments it makes the count
            // wrong, and the mode checks below end in usage().
            positional.push_back(a);
        }
    }
    if (out.empty())
        return usage();
    modeltool::ModelSource model;
    std::string error;
    if (mode == "obj" && positional.size() == 1) {
        if (!modeltool::readObj(positional[0], model, error)) {
            std::fprintf(stderr, "modeltool: %s: %s\n", positional[0].c_str(), error.c_str());
            return 1;
        }
        // An explicit --name wins over the file's stem. In box mode the first positional argument
        // replaces --name instead.
        if (name.empty())
            name = stem(positional[0]);
    } else if (mode == "box" && positional.size() == 4) {
        name = positional[0];
        const float w = std::strtof(positional[1].c_str(), nullptr), h = std::strtof(positional[2].c_str(), nullptr),
                    d = std::strtof(positional[3].c_str(), nullptr);
        // strtof gives 0 for text that is not a number, which is refused here. The negated form
        // also refuses NaN, for which each comparison is false.
        if (!(w > 0 && h > 0 && d > 0)) {
            std::fprintf(stderr, "modeltool: box sides must be positive\n");
            return 1;
        }
        model = modeltool::box(name, w, h, d, material);
    } else {
        return usage();
    }
    if (!modeltool::writeModel(model, out, name, options, error)) {
        std::fprintf(stderr, "modeltool: %s\n", error.c_str());
        return 1;
    }
    std::size_t subMeshes = 0;
    for (const auto& m : model.meshes)
        subMeshes += m.subMeshes.size();
    std::printf("%s/%s.mod: %zu meshes, %zu sub-meshes, %zu materials\n", out.c_str(), name.c_str(), model.meshes.size(),
                subMeshes, model.materials.size());
    return 0;
}
