#pragma once

#include <string>
#include <vector>

#include "Core/Presentation/ListenerList.h"
#include "Math/Vector4.h"
#include "Platform/PlatformTypes.h"
#include "Utilities/Property.h"

namespace core {

class Settings;

class SkinManagerListener {
public:
    virtual ~SkinManagerListener() = default;
    // The skin's name.
    virtual void onSkinChanged(const std::string&) { }
};

// The look of the plan and the in-view aids as the interface's skin defines it (fed by the
// QML front end, read by entities inside their bindings), the skin's own files with their
// fall-backs and high-density variants, and the GUI scale factor of the screen.
// One instance, reached through instance() by the program's entry and the interface.
class SkinManager {
public:
    static constexpr const char* kDefaultSkin = "AllterranDefault";
    static constexpr const char* kCommonSkin = "Common";

    // The skin's name comes from the settings (not owned; may be null: the start skin).
    explicit SkinManager(const Settings* settings = nullptr);
    ~SkinManager();
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    static SkinManager* instance();

    // Nobody calls the listeners: skin changes reach entities through their bindings.
    void addListener(SkinManagerListener* listener) { m_listeners.add(listener); }
    void removeListener(SkinManagerListener* listener) { m_listeners.remove(listener); }

    double getScaleFactor() const { return m_scaleFactor; }
    // The scale factor times the screen's device-pixel ratio above 0.5.
    bool isRetina() const;

    // A skin file's path relative to the resources folder (beginning with "/"), its
    // high-density variant first on a retina screen; the path itself when it names an
    // existing file; "" when nothing is found.
    std::string resolvePath(const std::string& path) const;
    // "a.webp" → "a@2x.webp"; unchanged without exactly one dot or when already a variant.
    static std::string toRetinaPath(const std::string& path);
    // f itself when a file is there, else the first of the current skin's, the default
    // skin's and the common folders (each by input type and device type, then plain) that
    // holds f, then the resources folder itself; "" when none does.
    std::string findSkinFile(const std::string& f) const;
    static bool isRetinaPath(const std::string& path);

    // The scale for a screen of dpi dots per inch whose smaller side is minSide pixels.
    // A screen without a usable dpi gets 1.
    static double computeScaleFactor(double dpi, int minSide, platform::DeviceType type);

    void emptySlot() { }

    using Color = utilities::BasicProperty<math::Vector4<float>, SkinManager, &SkinManager::emptySlot>;
    using Flag = utilities::BasicProperty<bool, SkinManager, &SkinManager::emptySlot>;
    using Text = utilities::BasicProperty<std::string, SkinManager, &SkinManager::emptySlot>;

    // Named as the properties of the interface's skin object that feed them.
    Color accentuationColor { this, white() };
    Color accentuationAlphaColor { this, white() };
    Color invalidColor { this, white() };
    Color dimensionLineColor { this, white() };
    Color dimensionLineSelectedColor { this, white() };
    Color dimensionFrameColor { this, white() };
    Color dimensionFrameSelectedColor { this, white() };
    Color dimensionTextColor { this, white() };
    Color dimensionTextSelectedColor { this, white() };
    Color distanceLineColor { this, white() };
    Color distanceFrameColor { this, white() };
    Color distanceTextColor { this, white() };
    Color wallStrokeColor { this, white() };
    Flag wallFillWithHatching { this, false };
    Color wallFillColor { this, white() };
    Color wallFillInvalidColor { this, white() };
    Color roomNameColor { this, white() };
    Color roomFillColor { this, white() };
    Color roomFillInvalidColor { this, white() };
    Color snapLineColor { this, white() };
    Text groundMaterial { this, std::string() };
    Text view2DBackgroundImage { this, std::string() };
    Flag view2DBackgroundRepeatImage { this, false };
    Color view2DBackgroundColor { this, white() };
    Color gridDivision_0 { this, white() };
    Color gridDivision_1 { this, white() };
    Color gridDivision_2 { this, white() };
    Color gridDivision_3 { this, white() };

    // Every member by the name of the skin property that feeds it, for the front end's copy.
    template <typename Member> struct NamedMember {
        const char* name;
        Member SkinManager::*member;
    };
    static const std::vector<NamedMember<Color>>& colorMembers();
    static const std::vector<NamedMember<Flag>>& flagMembers();
    static const std::vector<NamedMember<Text>>& textMembers();

private:
    static math::Vector4<float> white() { return math::Vector4<float>(1.0f, 1.0f, 1.0f, 1.0f); }

    const Settings* m_settings;
    ListenerList<SkinManagerListener> m_listeners;
    double m_scaleFactor = 1.0;
};

} // namespace core
