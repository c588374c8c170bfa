#pragma once

#include <string>
#include <utility>

#include "Core/Presentation/EditorContext.h"
#include "Core/Tools/Tool.h"

namespace core {

class EditorContext;

// Picks the material and overlay colour of the surface tapped in 3D, then hands over to the
// selection tool.
class PipetteTool : public Tool {
public:
    explicit PipetteTool(EditorContext& context) : m_context(context) {}

    void cancel() override;
    bool onTap(const engine3D::GUIGestureState& gesture) override;

    const std::string& getLastPickedMaterial() const { return m_material; }
    const std::pair<float, float>& getLastPickedOverlayColor() const { return m_overlay; }

    // A material name without its overlay suffix ("_ovcol...") when longer than five characters.
    static std::string pickedName(const std::string& materialName);
    // The colour-picker and contrast-picker indexes of an overlay name, -1 where absent.
    static std::pair<float, float> overlayIndexes(const std::string& materialName);
    // The colour and indexes of an overlay name; unset for a name without a whole suffix.
    static PickedOverlay pickedOverlay(const std::string& materialName);
    // Whether a missing texture may be restored at `target`: only inside one of the folders.
    static bool isRestoreTarget(const std::string& target, const std::string& projectFolder,
                                const std::string& importedTexturesFolder);
    // The ".mat" file of that name in the folder; empty when the name is no plain file name
    // ("../x", "a/b").
    static std::string materialFileIn(const std::string& folder, const std::string& name);

private:
    void pickTextureName(const std::string& path, std::string& name) const;

    EditorContext& m_context;
    std::string m_material;
    std::pair<float, float> m_overlay{-1.0f, -1.0f};
};

} // namespace core
