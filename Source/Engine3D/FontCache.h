#pragma once

#include <map>
#include <memory>
#include <string>

#include "Engine3D/Font.h"

namespace engine3D {

// One font per file and size for the whole process (the scale is not part of the key).
class FontCache {
public:
    static FontCache& instance();

    Font* getFont(const std::string& path, float size, float scale);
    // getFont for the resource path of "/" + name ("Fonts/NotoSans-Regular.ttf").
    Font* getResourceFont(const std::string& name, float size, float scale);

    std::size_t size() const { return m_fonts.size(); }

private:
    FontCache() = default;
    std::map<std::string, std::unique_ptr<Font>> m_fonts;
};

} // namespace engine3D
