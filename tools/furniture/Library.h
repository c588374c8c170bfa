#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace furniture {

// One model of a furniture library as its properties file describes it; sizes in cm.
struct Piece {
    int index = 0;
    std::string sourceId;
    std::string name, nameFr;
    std::string category;
    std::string model; // the OBJ's entry in the archive
    std::string creator;
    double width = 0, depth = 0, height = 0, elevation = 0;
    bool doorOrWindow = false;
    std::string cutOutShape;
    double wallThickness = -1, wallDistance = -1;
    int sashes = 0;
    bool rotated = false;
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Every property line of the piece, in key order: what its conversion depends on.
    std::string description;
};

struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// A furniture library: a zip of OBJ + MTL + textures per model, an icon each and
// "PluginFurnitureCatalog.properties" (with "_fr" translations beside it).
struct Library {
    std::string path;
    std::string stem; // the file's name without ".sh3f"
    std::string name, licence;
    std::vector<Piece> pieces;
    std::vector<Entry> entries;

    // The entries in the folder of a piece's model, which its conversion reads.
    std::vector<const Entry*> modelEntries(const Piece& piece) const;
    // True when the library's licence asks for attribution.
    bool attribution() const;
};

// Reads the archive's directory and its properties; false with `error` when it is no library.
bool readLibrary(const std::string& path, Library& library, std::string& error);
// Builds the pieces from the properties texts (the default and the French one).
std::vector<Piece> readPieces(const std::map<std::string, std::string>& properties,
                              const std::map<std::string, std::string>& french);

// Reads the named entries of an archive into `out`; false with `error` when one cannot be read.
bool readEntries(const std::string& path, const std::vector<std::string>& names, std::map<std::string, std::string>& out,
                 std::string& error);

// The folder part of an entry name ("a/b/c.obj" gives "a/b"), empty for none.
std::string folderOf(const std::string& entry);

} // namespace furniture
