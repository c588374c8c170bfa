#pragma once

#include <memory>

#include "Core/Presentation/ApplicationListener.h"
#include "Engine3D/GUI/GUILayer.h"
#include "Math/Vector2.h"

namespace engine3D {
class BlurPostEffect;
class PickLayer;
class SimplePostEffect;
} // namespace engine3D

namespace core {

class EditorContext;
class GUIInteractionComponent;
class ToolManager;

// The in-view interface over the 3D view: the GUI layer on the main viewport's pick layer,
// the full-view interaction component that takes all input, and two screen effects the
// interface switches on for its dialogs.
class GUIManager : public ApplicationListener {
public:
    static constexpr float kBlurSize = 2.0f;

    // The interaction component it makes takes input to the tools in the context's editor.
    GUIManager(EditorContext& context, ToolManager* tools);
    ~GUIManager() override;
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;
    static GUIManager* instance();

    // Null only deletes the layer there was.
    void setPickLayer(engine3D::PickLayer* pickLayer);
    engine3D::GUILayer* getGUILayer() const { return m_layer.get(); }
    GUIInteractionComponent* getInteractionComponent() const { return m_interaction; }
    engine3D::BlurPostEffect* getBlurEffect() const { return m_blurEffect.get(); }
    engine3D::SimplePostEffect* getColorEffect() const { return m_colorEffect.get(); }
    void setEffectsEnabled(bool enabled);
    // The component the pick layer finds at a pixel, or null.
    engine3D::GUIComponent* componentAt(const math::Vector2<int>& pixel) const;

    void update(EEditionModeState mode, float dt) override;

private:
    // The pick layer as the GUI layer sees it.
    class PickSource : public engine3D::GUIPickSource {
    public:
        engine3D::Viewport* getPickViewport() const override;
        float getPickPixelScale() const override;
        engine3D::PickLayer* pickLayer = nullptr;
    };

    void removeEffects();

    EditorContext& m_context;
    ToolManager* m_tools;
    std::unique_ptr<engine3D::GUILayer> m_layer;
    GUIInteractionComponent* m_interaction = nullptr;
    std::unique_ptr<engine3D::BlurPostEffect> m_blurEffect;
    std::unique_ptr<engine3D::SimplePostEffect> m_colorEffect;
    PickSource m_pickSource;
    engine3D::Viewport* m_effectsViewport = nullptr;
};

} // namespace core
