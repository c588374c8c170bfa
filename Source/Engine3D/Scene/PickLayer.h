#pragma once

#include <vector>

#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/Renderable.h"
#include "Engine3D/Scene/Viewport.h"
#include "Math/Matrix4.h"
#include "Math/Vector3.h"

namespace engine3D {

// A pick group collects the pick records the pick pass offers it; it draws nothing.
class PickableGroup : public RenderGroup {
public:
    using RenderGroup::RenderGroup;

    void clear() override { m_records.clear(); }
    std::size_t size() const override { return m_records.size(); }
    void render(Camera*, Frustum&, EPassMode, ShaderProgram*, bool) override {}
    void addRecord(const PickRecord& record) override { m_records.push_back(record); }

    void addPickable(const Pickable* pickable)
    {
        if (pickable && pickable->getRecord())
            m_records.push_back(*pickable->getRecord());
    }
    const std::vector<PickRecord>& getRecords() const { return m_records; }

private:
    std::vector<PickRecord> m_records;
};

// A queue of pick groups mirroring a viewport's groups, carrying the ray of the current pick.
class PickableQueue : public RenderQueue {
public:
    explicit PickableQueue(Viewport* viewport) : RenderQueue(viewport) {}
    RenderGroup* createGroup(int id, const std::string& name) override { return new PickableGroup(this, id, name); }
    void destroyGroup(RenderGroup* group) override { delete group; }

    bool getPickRay(Ray& ray, float& radius) const override
    {
        ray.direction = rayDirection;
        ray.origin = rayOrigin;
        radius = pickRadius;
        return true;
    }

    math::Vector3<float> rayDirection{0, 1, 0};
    math::Vector3<float> rayOrigin{0, 0, 0};
    float pickRadius = 0.0f;
};

// The square of a region pick seen by one candidate: the nearest depth per cell and the
// matrices that turn a cell and its depth back into world space.
struct CoverageRecord {
    static constexpr int kGridSize = 61;
    static constexpr float kEmpty = 3.4028235e38f;

    Pickable* pickable = nullptr;
    std::vector<float> depth; // kGridSize * kGridSize, row-major, row 0 at the bottom
    math::Matrix4<float> inverseGridProjection;
    math::Matrix4<float> inverseView;

    float at(int column, int row) const { return depth[static_cast<std::size_t>(row * kGridSize + column)]; }
};

struct PickGroupResult {
    // The group clears depth: what earlier groups covered is drawn over.
    bool clearsDepth = false;
    std::vector<CoverageRecord> records;
};

// Finds what a viewport shows under a pixel (ray pick) or over a small square of pixels
// (region pick) with the same traversal and culling that fill its draw queues.
class PickLayer : public ViewportListener {
public:
    explicit PickLayer(Viewport* viewport);
    ~PickLayer() override;

    void setViewport(Viewport* viewport);
    Viewport* getViewport() const { return m_viewport; }
    void setPixelRatio(float ratio);
    float getPixelRatio() const { return m_pixelRatio; }
    int getPickWidth() const { return m_pickWidth; }
    int getPickHeight() const { return m_pickHeight; }
    PickableQueue* getQueue() const { return m_queue; }

    void onViewportSizeChanged(int width, int height) override;
    void onViewportCameraChanged(Camera* camera) override;

    // Event coordinates; null when nothing is hit (the point is then left as it was).
    Pickable* pickAt(float x, float y, math::Vector3<float>* worldPoint = nullptr);
    // Appends one result per pick group, in ascending key order.
    void pickInRect(float x, float y, const std::vector<Pickable*>& exclusions, std::vector<PickGroupResult>& output,
                    float halfSize);

    // Rasterises one clip-space triangle (x, y, w in grid units, z the grid depth) into a
    // kGridSize² depth grid, keeping the nearer depth; face culling as the renderable's.
    static void rasterizeTriangle(const math::Vector4<float> v[3], bool faceCulling, EFace cullFace,
                                  std::vector<float>& grid);

private:
    void updatePickSize(int width, int height);
    bool toPickPixels(float x, float y, float& nx, float& ny) const;
    void fillQueue(Camera* camera, float nx, float ny, float radius);

    Viewport* m_viewport = nullptr;
    PickableQueue* m_queue = nullptr;
    float m_pixelRatio = 1.0f;
    int m_pickWidth = 0;
    int m_pickHeight = 0;
};

} // namespace engine3D
