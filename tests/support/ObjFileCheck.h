#pragma once

#include <cstdint>
#include <string>

#include "Math/Vector3.h"

namespace dmvtest {

// What an OBJ file holds, as our own plain reading of its lines sees it.
struct ObjFileStats {
    std::uint64_t positions = 0;
    std::uint64_t texCoords = 0;
    std::uint64_t faces = 0;
    std::uint64_t objects = 0;
    // Every face number within the "v" (and "vt") lines written before it.
    bool referencesValid = true;
    // The box of the positions the faces use.
    math::Vector3f minimum{0, 0, 0};
    math::Vector3f maximum{0, 0, 0};
    // Every edge, by the positions of its ends, shared by exactly two faces.
    bool closed = false;
    std::uint64_t openEdges = 0;
    // Edges an odd number of faces share: a border, a hole in the surface. Closed bodies that
    // touch share edges four or six times; that is no hole.
    std::uint64_t borderEdges = 0;
    // Faces with two corners at one point (by number or as written), and faces of three
    // points in a line: neither has area.
    std::uint64_t collapsedFaces = 0;
    std::uint64_t flatFaces = 0;
};
ObjFileStats readObjFile(const std::string& path);

// The counts Debian's assimp reads from the file ("assimp info <file> --raw"; its raw import
// keeps one vertex per face corner). False with `error` set when it cannot run or read it.
struct AssimpStats {
    std::uint64_t vertices = 0;
    std::uint64_t faces = 0;
    math::Vector3f minimum{0, 0, 0};
    math::Vector3f maximum{0, 0, 0};
};
bool readWithAssimp(const std::string& path, AssimpStats& out, std::string& error);
// The kinds of primitives assimp makes of the file with its usual processing, which turns a
// face without area into lines or points ("triangles" when every face has area); "" when it
// cannot read it.
std::string assimpPrimitiveTypes(const std::string& path);

} // namespace dmvtest
