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
    // The catalogue's name of the material in the user's language; empty while it has none.
    std::string title;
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
    // The position of the room's storey among the report's, -1 for the sides facing no room.
    int storey = -1;
    float surface = 0.0f;
    float wallSurface = 0.0f;
    float ceilingSurface = 0.0f;
    std::vector<SurfaceMaterial> materials;
};

// The two quantity surveys of storeys, by room and by material, read from the model and the
// storeys' wall and room entities. Wall faces are measured as the 3D view has them, whatever
// mode the editor is in: nothing is drawn, no mode changes.
class SurfaceReport {
public:
    // Fills a material's catalogue category, file name and title; false leaves them as they are.
    using CatalogueLookup = std::function<bool(const std::string& name, std::string& category, std::string& fileName,
                                               std::string& title)>;
    // One storey surveyed, with the node that holds its entities.
    struct Level {
        arch::Storey* storey = nullptr;
        const StoreyNode* node = nullptr;
    };

    SurfaceReport(arch::Storey& storey, const StoreyNode& node, CatalogueLookup lookup = CatalogueLookup());
    // Several storeys, bottom up, as one house.
    SurfaceReport(std::vector<Level> levels, CatalogueLookup lookup = CatalogueLookup());

    // The storeys' rooms in order, storey by storey, each kept only when it measures
    // something, then the wall sides facing no room under `outsideName` when there are some.
    std::vector<SurfaceRoom> rooms(const std::string& outsideName) const;
    // Every material of each storey's visible walls, then of its floors and ceilings, merged by
    // name and colour over all the storeys.
    std::vector<SurfaceMaterial> materials() const;

private:
    class Scene;

    void roomsOf(const Level& level, int index, SurfaceRoom& outside, std::vector<SurfaceRoom>& answer) const;
    void materialsOf(const Level& level, std::vector<SurfaceMaterial>& materials) const;

    std::vector<Level> m_levels;
    CatalogueLookup m_lookup;
};

} // namespace core
