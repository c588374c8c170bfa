#pragma once

#include <string>

#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace core {

class EditorContext;

// Renders the current project into image files (the project thumbnail, a plan image, a view
// screenshot) and is the capture mode every entity reads to hide its editing decorations
// while a capture runs. One instance, made by the application at initialisation.
class ThumbnailManager {
public:
    enum ECapturingMode { CapturingNone = 0, CapturingThumbnail = 1, CapturingPlan = 2, CapturingView3D = 3 };
    using CapturingMode = ECapturingMode;
    static constexpr int kThumbnailSide = 355;

    explicit ThumbnailManager(EditorContext& context);
    ~ThumbnailManager();
    ThumbnailManager(const ThumbnailManager&) = delete;
    ThumbnailManager& operator=(const ThumbnailManager&) = delete;

    static ThumbnailManager* instance();

    // Tracked read.
    CapturingMode getCapturingMode() const { return m_mode.get(); }
    void setCapturingMode(CapturingMode mode);

    // The project thumbnail (355 x 355), or with `plan` the plan image; false (logged) when
    // nothing could be captured or written, the previous file then stays.
    bool captureProjectThumbnail(const std::string& path, bool plan);
    // The current view at the render target's size.
    bool captureView(const std::string& path);

    // The capture of the last call, for callers that place what they capture.
    const math::Vector3<float>& getLastTarget() const { return m_lastTarget; }
    float getLastZoom() const { return m_lastZoom; }

    void emptySlot() {}

private:
    [[nodiscard]] bool capture(const math::Vector3<float>& target, int width, int height, float zoom);
    // Reads the captured region into a temporary file beside the target, then renames it over.
    [[nodiscard]] bool writeCapture(
        const std::string& path, int width, int height, int outputWidth, int outputHeight);

    EditorContext& m_context;
    utilities::BasicProperty<CapturingMode, ThumbnailManager, &ThumbnailManager::emptySlot> m_mode{this,
                                                                                                   CapturingNone};
    math::Vector3<float> m_lastTarget{0.0f, 0.0f, 0.0f};
    float m_lastZoom = 0.0f;
};

} // namespace core
