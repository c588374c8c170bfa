/*
 * Finds the files of the interface's skin and works out the GUI scale of the screen. The
 * constructor registers the object for instance() and computes the scale once, while isRetina()
 * multiplies it by the pixel ratio read at each call. resolvePath() uses that answer to pick the
 * high-density or the plain name and sends both through findSkinFile(). The tables at the end pair
 * names with member pointers, so a caller can reach the values by name.
 */
#include "Core/Presentation/SkinManager.h"

#include <cmath>

#include "Core/Presentation/Settings.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/ResourcesManager.h"

namespace core {

namespace {

SkinManager* g_instance = nullptr;

const char* const kRetinaMark = "@2x";
const char* const kStartSkin = "AllterranThemeMilli";

} // namespace

SkinManager::SkinManager(const Settings* settings) : m_settings(settings)
{
    g_instance = this;
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
        m_scaleFactor = computeScaleFactor(p->getDpi(), p->minScreenSide(), p->getDeviceType());
    else
        LOG_WARNING("SkinManager created without a platform object: GUI scale 1");
}

SkinManager::~SkinManager()
{
    // A manager destroyed after a newer one was built must not unregister the newer one.
    if (g_instance == this)
        g_instance = nullptr;
}

SkinManager* SkinManager::instance()
{
    return g_instance;
}

double SkinManager::computeScaleFactor(double dpi, int minSide, platform::DeviceType type)
{
    // Everything on screen is divided by this factor: it must be a positive number.
    if (!(dpi > 0.0) || !std::isfinite(dpi) || minSide <= 0) {
        // NaN ends here too: it fails dpi > 0.0, and that test is negated.
        LOG_WARNING("No usable screen (%g dpi, smaller side %d px): GUI scale 1", dpi, minSide);
        return 1.0;
    }
    const float inches = static_cast<float>(minSide) / static_cast<float>(dpi);
    const bool phone = type == platform::DeviceTypePhone;
    // The scale is 1.667 at the divisor's density and follows dpi in proportion: 132 dpi on a
    // device other than a phone gives 0.833.
    double k = dpi * 1.6666666666666667 / (phone ? 326.0 : 264.0);
    if (phone) {
        // The factor falls from 1 at 3 inches towards 0.5 at 0: 652 px at 326 dpi is 2 inches, the
        // factor 0.833 and the scale 1.389.
        if (inches < 3.0f)
            k *= (inches / -3.0f + 1.0f) * -0.5f + 1.0f;
    } else if (inches < 6.0f) {
        // Continuous at 6 inches, where the factor is 1; 1056 px at 264 dpi is 4 inches, so 1.667
        // becomes 1.111.
        k = k * inches / 6.0f;
    }
    return k;
}

bool SkinManager::isRetina() const
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    const double ratio = p ? p->devicePixelRatio() : 1.0;
    return m_scaleFactor * ratio > 0.5;
}

std::string SkinManager::toRetinaPath(const std::string& path)
{
    // Dots are counted over the whole path, folders included: "v1.2/a.webp" has two and comes back
    // unchanged.
    const std::size_t dot = path.find('.');
    if (dot == std::string::npos || path.find('.', dot + 1) != std::string::npos)
        return path;
    const std::string stem = path.substr(0, dot);
    if (stem.find(kRetinaMark) != std::string::npos)
        return path;
    return stem + kRetinaMark + path.substr(dot);
}

bool SkinManager::isRetinaPath(const std::string& path)
{
    return path.find(kRetinaMark) != std::string::npos;
}

std::string SkinManager::resolvePath(const std::string& path) const
{
    if (path.empty())
        return std::string();
    if (isRetina()) {
        const std::string retina = toRetinaPath(path);
        if (retina != path) {
            std::string found = findSkinFile(retina);
            if (!found.empty())
                return found;
        }
    }
    return findSkinFile(path);
}

std::string SkinManager::findSkinFile(const std::string& f) const
{
    if (platform::FileHelper::exists(f))
        return f;
    const platform::ResourcesManager* resources = platform::ResourcesManager::instance();
    if (!resources)
        return std::string();
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    const std::string input = p ? p->getInputTypeName() : std::string();
    const std::string device = p ? p->getDeviceTypeName() : std::string();
    // The order is the priority. The skin's name is read from the settings at each search, so a
    // binding that gets this far depends on it and runs again when the skin changes.
    const std::string skins[]
        = { m_settings ? m_settings->getSkin() : std::string(kStartSkin), kDefaultSkin, kCommonSkin };
    auto found = [&](const std::string& relative) {
        // Candidates keep the leading "/" that callers get back; it is cut off here because the
        // resources manager is asked without it.
        return platform::FileHelper::exists(resources->getResourcePath(relative.substr(1)));
    };
    for (const std::string& skin : skins) {
        const std::string folder = "/GUI/" + skin + "/";
        for (const std::string& candidate :
            { folder + input + "/" + device + "/" + f, folder + input + "/" + f, folder + f }) {
            if (found(candidate))
                return candidate;
        }
    }
    if (found("/" + f))
        return "/" + f;
    return std::string();
}

const std::vector<SkinManager::NamedMember<SkinManager::Color>>& SkinManager::colorMembers()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The entries are member pointers, not addresses, and fit any instance; a colour
    // without a row here is missed by whoever walks the table.
    static const std::vector<NamedMember<Color>> members = {
        { "accentuationColor", &SkinManager::accentuationColor },
        { "accentuationAlphaColor", &SkinManager::accentuationAlphaColor },
        { "invalidColor", &SkinManager::invalidColor },
        { "dimensionLineColor", &SkinManager::dimensionLineColor },
        { "dimensionLineSelectedColor", &SkinManager::dimensionLineSelectedColor },
        { "dimensionFrameColor", &SkinManager::dimensionFrameColor },
        { "dimensionFrameSelectedColor", &SkinManager::dimensionFrameSelectedColor },
        { "dimensionTextColor", &SkinManager::dimensionTextColor },
        { "dimensionTextSelectedColor", &SkinManager::dimensionTextSelectedColor },
        { "distanceLineColor", &SkinManager::distanceLineColor },
        { "distanceFrameColor", &SkinManager::distanceFrameColor },
        { "distanceTextColor", &SkinManager::distanceTextColor },
        { "wallStrokeColor", &SkinManager::wallStrokeColor },
        { "wallFillColor", &SkinManager::wallFillColor },
        { "wallFillInvalidColor", &SkinManager::wallFillInvalidColor },
        { "roomNameColor", &SkinManager::roomNameColor },
        { "roomFillColor", &SkinManager::roomFillColor },
        { "roomFillInvalidColor", &SkinManager::roomFillInvalidColor },
        { "snapLineColor", &SkinManager::snapLineColor },
        { "view2DBackgroundColor", &SkinManager::view2DBackgroundColor },
        { "gridDivision_0", &SkinManager::gridDivision_0 },
        { "gridDivision_1", &SkinManager::gridDivision_1 },
        { "gridDivision_2", &SkinManager::gridDivision_2 },
        { "gridDivision_3", &SkinManager::gridDivision_3 },
    };
    return members;
}

const std::vector<SkinManager::NamedMember<SkinManager::Flag>>& SkinManager::flagMembers()
{
    static const std::vector<NamedMember<Flag>> members = {
        { "wallFillWithHatching", &SkinManager::wallFillWithHatching },
        { "view2DBackgroundRepeatImage", &SkinManager::view2DBackgroundRepeatImage },
    };
    return members;
}

const std::vector<SkinManager::NamedMember<SkinManager::Text>>& SkinManager::textMembers()
{
    static const std::vector<NamedMember<Text>> members = {
        { "groundMaterial", &SkinManager::groundMaterial },
        { "view2DBackgroundImage", &SkinManager::view2DBackgroundImage },
    };
    return members;
}

} // namespace core
