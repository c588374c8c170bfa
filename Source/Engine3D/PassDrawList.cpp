#include "Engine3D/PassDrawList.h"

#include <algorithm>

namespace engine3D {
namespace PassDrawList {

std::vector<PassDrawItem>& items()
{
    static std::vector<PassDrawItem>* list = new std::vector<PassDrawItem>();
    return *list;
}

void reserve(std::size_t count) { items().reserve(count); }

// Point-light pointer sum, then texture-name sum, then shadow threshold, all ascending. The
// keys are computed once per item rather than at every comparison.
void sortByState(std::vector<PassDrawItem>& list)
{
    struct Key {
        std::uint64_t lights;
        std::uint64_t textures;
        float cosTheta;
        std::uint32_t index;
    };
    // Scratch storage kept between frames: no allocation once warmed up.
    static std::vector<Key>* keysStore = new std::vector<Key>();
    static std::vector<PassDrawItem>* sortedStore = new std::vector<PassDrawItem>();
    std::vector<Key>& keys = *keysStore;
    keys.clear();
    keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const PassDrawItem& item = list[i];
        Key k{0, 0, item.shadowCosTheta, static_cast<std::uint32_t>(i)};
        for (const Light* l : item.pointLights)
            k.lights += reinterpret_cast<std::uintptr_t>(l);
        for (TextureHandle t : item.textureNames)
            k.textures += t.raw();
        keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.lights != b.lights)
            return a.lights < b.lights;
        if (a.textures != b.textures)
            return a.textures < b.textures;
        return a.cosTheta < b.cosTheta;
    });
    std::vector<PassDrawItem>& sorted = *sortedStore;
    sorted.clear();
    sorted.reserve(list.size());
    for (const Key& k : keys)
        sorted.push_back(std::move(list[k.index]));
    list.swap(sorted);
}

} // namespace PassDrawList
} // namespace engine3D
