#pragma once

#include <QQuickItem>

#include <memory>
#include <string>
#include <vector>

#include "Math/AABB3.h"
#include "Math/Vector3.h"

namespace engine3D {
class Camera;
class Light;
class MeshEntity;
class RenderTarget;
class Scene;
class SceneNode;
class Viewport;
} // namespace engine3D

namespace qml {

// The off-screen scene of one preview: the model, a camera orbiting it and a light that
// follows the camera, drawn into a viewport of the main render target.
class ObjectPreviewScene {
public:
    static constexpr float kFieldOfView = 1.2217305f; // 70 degrees
    static constexpr float kInitialYaw = 5.4977875f;   // 7 pi / 4
    static constexpr float kInitialPitch = 0.3926991f; // pi / 8
    static constexpr float kMaxPitch = 1.4707963f;     // pi / 2 - 0.1
    static constexpr std::uint32_t kModelMask = 0x8000u;

    ObjectPreviewScene();
    ~ObjectPreviewScene();
    ObjectPreviewScene(const ObjectPreviewScene&) = delete;
    ObjectPreviewScene& operator=(const ObjectPreviewScene&) = delete;

    // Resource path of a ".mod" file; an empty path shows nothing.
    void loadModel(const std::string& path);
    void setViewportRect(int left, int bottom, int width, int height);
    void render();

    void onMousePress(int x, int y);
    void onMouseMove(int x, int y, bool leftHeld);
    void onMouseRelease(int x, int y);

    float yaw() const { return m_yaw; }
    float pitch() const { return m_pitch; }
    float distance() const { return m_distance; }
    const std::string& modelPath() const { return m_modelPath; }
    // The shown model's box in the preview's (y-up) scene; invalid without one.
    math::AABB3<float> modelBox() const;

    // The camera's distance from a box's centre so that the box fills the view.
    static float fitDistance(const math::AABB3<float>& box, float fieldOfView, float aspectRatio);
    // The unit vector from the model towards the camera.
    static math::Vector3<float> orbitDirection(float yaw, float pitch);
    // The preview variant of a model path ("x.mod" -> "x_preview.mod").
    static std::string previewVariant(const std::string& path);

private:
    void releaseModel();
    void updateCamera();

    std::unique_ptr<engine3D::Scene> m_scene;
    engine3D::SceneNode* m_cameraNode = nullptr;
    engine3D::SceneNode* m_lightNode = nullptr;
    engine3D::SceneNode* m_modelNode = nullptr;
    std::unique_ptr<engine3D::Camera> m_camera;
    std::unique_ptr<engine3D::Light> m_light;
    std::vector<engine3D::MeshEntity*> m_entities;
    engine3D::RenderTarget* m_target = nullptr;
    std::unique_ptr<engine3D::Viewport> m_viewport;
    std::string m_modelPath;
    float m_distance = 4.0f;
    float m_yaw = kInitialYaw;
    float m_pitch = kInitialPitch;
    int m_rect[4] = {0, 0, 0, 0};
    int m_lastX = 0;
    int m_lastY = 0;
};

// A catalogue object as a small 3D model the user turns by dragging ("ObjectPreviewItem").
// The render item draws every visible one after the engine's frame, under the interface.
class ObjectPreviewItem : public QQuickItem {
    Q_OBJECT
public:
    explicit ObjectPreviewItem(QQuickItem* parent = nullptr);
    ~ObjectPreviewItem() override;

    static const std::vector<ObjectPreviewItem*>& instances();
    void paintPreview();
    ObjectPreviewScene& scene() { return *m_scene; }

    // Loads the model of a catalogue object ("Object") and shows the item.
    Q_INVOKABLE void thumbnailClicked(const QString& dataType, QObject* data);

protected slots:
    void slotVisibleChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    std::unique_ptr<ObjectPreviewScene> m_scene;
};

} // namespace qml
