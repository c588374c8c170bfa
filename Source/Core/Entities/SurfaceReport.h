#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace arch {
class Room;
class Storey;
class Wall;
} // namespace arch

namespace core {

class RoomEntity;
class StoreyNode;
class SubEntity;
class WallEntity;

// One material of a surface report: what it covers and, on walls, the wallpaper rolls it takes.
struct SurfaceMaterial {
    static constexpr float kRollWidth = 0.53f;
    static constexpr float kRollLength = 10.0f;
    static constexpr float kCutMargin = 0.1f;
    static constexpr float kMatchMargin = 0.3f;

    // Red, green and blue in 0..255; opaque white for a material without an overlay colour.
    using Colour = std::array<int, 3>;

    std::string name;
    Colour colour{{255, 255, 255}};
    float surface = 0.0f;
    // "null" and empty while neither the catalogue nor the imported materials know the name.
    std::string category = "null";
    std::string fileName;
    float rolls = 0.0f;
    float rollsJoined = 0.0f;

    bool isSameMaterial(const std::string& otherName, const Colour& otherColour) const
    {
        return name == otherName && colour == otherColour;
    }
    // The same material met again: its surface and rolls are added.
    void add(const SurfaceMaterial& other);

    // Rolls for a wall side of `surface` square metres along an edge `width` long, without and
    // with strips matched; a side of no width needs none.
    static void computeRolls(float surface, float width, float& rolls, float& joined);
    // An overlay colour in 0..1 (first component -1: none) as the report shows it.
    static Colour reportColour(const float* overlay);
};

// One room of the rooms report (or the wall sides facing no room): its floor, wall and ceiling
// surfaces and the materials on them in order of first appearance.
struct SurfaceRoom {
    std::string name;
    float surface = 0.0f;
    float wallSurface = 0.0f;
    float ceilingSurface = 0.0f;
    std::vector<SurfaceMaterial> materials;
};

// The two quantity surveys of one storey, by room and by material, read from the model and the
// storey's wall and room entities. Wall faces are measured as the 3D view has them, whatever
// mode the editor is in: nothing is drawn, no mode changes.
class SurfaceReport {
public:
    // Fills a material's catalogue category and file name; false leaves them as they are.
    using CatalogueLookup = std::function<bool(const std::string& name, std::string& category, std::string& fileName)>;

    SurfaceReport(arch::Storey& storey, const StoreyNode& node, CatalogueLookup lookup = CatalogueLookup());

    // The storey's rooms in order, each kept only when it measures something, then the wall
    // sides facing no room under `outsideName` when there are some.
    std::vector<SurfaceRoom> rooms(const std::string& outsideName) const;
    // Every material of the storey's visible walls, then of its floors and ceilings, merged by
    // name and colour.
    std::vector<SurfaceMaterial> materials() const;

private:
    class Scene;

    arch::Storey& m_storey;
    const StoreyNode& m_node;
    CatalogueLookup m_lookup;
};

} // namespace core
