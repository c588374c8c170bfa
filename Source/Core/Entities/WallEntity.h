#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Wall.h"
#include "Core/Entities/StructureEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Settings.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/MeshData.h"
#include "Utilities/Property.h"

namespace engine3D {
class Light;
class RenderableEntity;
class SceneNode;
} // namespace engine3D

namespace core {

class TextEntity;

// The scene object of one wall: its footprint, outline, dashed line and thumbnail outline in
// the plan, its eight faces in 3D with the openings cut out, and the nodes the wall grips
// stand on. Each part is rebuilt by its own change counter in the update after what it read
// changed.
class WallEntity : public StructureEntity,
                   public CameraManagerListener,
                   public arch::WallListener,
                   public arch::ControlPointListener,
                   public SettingsListener {
public:
    static constexpr std::uint32_t kWallRenderMask = 0x40000u;
    enum EFace { FaceFrontRight, FaceRight, FaceBackRight, FaceBackLeft, FaceLeft, FaceFrontLeft, FaceTop,
                 FaceBottom, FaceCount };
    struct AssignedLight {
        engine3D::Light* left = nullptr;
        engine3D::Light* right = nullptr;
        bool operator==(const AssignedLight& o) const { return left == o.left && right == o.right; }
        bool operator!=(const AssignedLight& o) const { return !(*this == o); }
    };
    static const char* const kFaceNames[FaceCount];
    static const char* const kFaceRenderableNames[FaceCount];

    WallEntity(arch::Wall* wall, StoreyNode* node);
    ~WallEntity() override;

    void onAddedToScene() override;
    void onRemovedFromScene() override;
    bool acceptsMaterialDragTarget(SubEntity* current, const void* hit, engine3D::Material* material,
                                   bool flag) override;
    // A dragged material: `hit` is the 3D point under the pointer; `flag` marks an overlay colour.
    bool onMaterialDragEnter(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void onMaterialDragOver(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void onMaterialDragLeave(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void onMaterialDrop(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void update() override;
    void onSelected() override;
    void onDeselected() override;
    WallEntity* asWallEntity() override { return this; }
    const WallEntity* asWallEntity() const override { return this; }
    // The validity shows as colours (renderingStateDirtyBinding), never by hiding the wall.
    void onValidChanged(arch::Element*, bool) override {}
    // The parts' visibility is the visibility binding's alone: a request only re-evaluates it.
    void setVisible(bool visible) override;

    virtual void setWall(arch::Wall* wall);
    void setElement(arch::Element* element) override;

    void onInMetersChanged(Settings*, bool) override {}
    void onWallCotationsDisplayedChanged(Settings*, bool) override;
    void onControlPointsAboutToChange(arch::ControlPoint* start, arch::ControlPoint* end) override;
    void onControlPointsChanged(arch::ControlPoint* start, arch::ControlPoint* end) override;
    void onNodeAttached(arch::Wall* wall) override;

    // Tracked read; null when unbound.
    arch::Wall* getWall() const;
    float getFaceArea(int face) const;
    // Each face's area as the 3D view has it (openings cut, covered ends hidden), measured from
    // the model and the openings' volumes in whatever mode the editor is: nothing is drawn.
    std::array<float, FaceCount> measureFaceAreas();
    void getSideSegments(math::Segment2f& left, math::Segment2f& right) const;
    void getFaceMaterial(int face, std::string& name, math::Vector4<float>& colour) const;
    // The material names the faces of each side wear now (empty: the default).
    const std::string& getLeftFaceMaterialName() const { return m_faceLeftMaterialName.getStoredValue(); }
    const std::string& getRightFaceMaterialName() const { return m_faceRightMaterialName.getStoredValue(); }
    SubEntity* getFace(int face) const { return face >= 0 && face < FaceCount ? m_faces[face] : nullptr; }
    engine3D::SceneNode* getGripNode(int side) const { return side == 0 ? m_firstGripNode : m_secondGripNode; }
    // Marks the dimension visibility dirty (a neighbour was selected).
    void markDimensionsDirty() { m_dimensionsVisibleDirty.markDirty(); }
    // How often the dimension visibility was evaluated (the surface report and tests read it).
    unsigned int getDimensionsVisibleCount() const { return m_dimensionsVisibleDirty.getStoredValue(); }

    // Paints what a material dropped on `target` at `point` reaches: the face's side, the room
    // it faces or the run of walls, as the pointer's place along the face decides.
    void paintDraggedMaterial(SubEntity* target, const math::Vector3<float>& point, const std::string& material);
    // Spreads from face `face` over the room it faces, the walls around or the run of walls.
    void spreadMaterial(int face, const std::string& material);
    // Side `side` (4 left, 1 right) of the entity's wall wears `material` at both ends (undoable).
    static void applySideMaterial(WallEntity* entity, int side, const std::string& material);
    // The wall at `point` after `wall` along which outer faces are painted; null when none.
    static arch::Wall* findNextPaintWall(arch::ControlPoint* point, arch::Wall* wall, bool leftFace);
    // Label text and geometry of one dimension line: `measured` gives the length, `placed`
    // where it is drawn; `pixel` is the world size of one pixel.
    void rebuildDimensionEntity(const math::Segment2f& measured, const math::Segment2f& placed, float pixel,
                                TextEntity* label, SubEntity* line, SubEntity* frame, SubEntity* arrows);
    void rebuildLineEntity(const math::Vector3<float>& bottom, const math::Vector3<float>& top, SubEntity* line);
    TextEntity* getDimensionLabel(int side) const
    {
        return side == arch::Wall::LeftSide ? m_leftDimensionLabel
                                            : side == arch::Wall::RightSide ? m_rightDimensionLabel : nullptr;
    }
    engine3D::SceneNode* getDimensionNode(int side) const
    {
        return side == arch::Wall::LeftSide ? m_leftDimensionNode : m_rightDimensionNode;
    }
    static WallEntity* wallEntityOf(const arch::Wall* wall);
    // The camera the main view follows, else the process-wide one.
    CameraManager* cameraManager() const;
    static math::Vector3<float> planPoint(const math::Vector2f& p, float height);
    int editionMode() const;
    int capturingMode() const;
    static void setColour(SubEntity* part, const math::Vector4<float>& c);
    SubEntity* getDragTargetSubEntity() const { return m_dragTargetSubEntity; }

    unsigned int dimentionsVisibleDirtyBinding();
    unsigned int subEntititesVisibleDirtyBinding();
    unsigned int dimensionEntitiesDirtyBinding();
    unsigned int fillEntityDirtyBinding();
    unsigned int strokeEntityDirtyBinding();
    unsigned int invisibleStrokeEntityDirtyBinding();
    unsigned int thumbnailStrokeEntityDirtyBinding();
    unsigned int wallFacesDirtyBinding();
    unsigned int gripSceneNodeDirtyBinding();
    unsigned int selectionLineSubEntityDirtyBinding();
    unsigned int renderingStateDirtyBinding();
    std::string faceLeftMaterialNameBinding();
    std::string faceRightMaterialNameBinding();
    void onFaceLeftMaterialNameChanged();
    void onFaceRightMaterialNameChanged();
    AssignedLight assignedLightBinding();
    const AssignedLight& getAssignedLight() const { return m_assignedLight.get(); }
    void rebuildWallFaces();
    // How many times any wall rebuilt its faces (profiling).
    static std::uint64_t faceRebuilds();

    // The dashed line of a wall of length `length` from `start` along `direction` at scale s:
    // dashes 0.004 s long and 0.0015 s wide every 0.006 s; nothing for a degenerate line or
    // scale, and never more dashes than one buffer holds.
    static void buildDashes(const math::Vector3<float>& start, const math::Vector3<float>& direction, float length,
                            float scale, engine3D::MeshData& mesh);
    // The reveal quads of one opening edge, depth interpolated along the wall (S, u, L plan).
    static void appendReveal(const math::Vector3<float>& p0, const math::Vector3<float>& p3,
                             const math::Vector3<float>& normal, const math::Vector2<float>& start,
                             const math::Vector2<float>& direction, float length, float startDepth, float endDepth,
                             engine3D::MeshData& mesh);

protected:
    // The cut volumes of the openings set into the wall, placed where their objects stand.
    void addOpeningVolumes(int booleanKey, FaceCutter& cutter) override;

private:
    // What every face of the wall is built from, read once per rebuild or measure.
    struct FaceFrame {
        std::vector<std::vector<math::Vector3f>> polygons[FaceCount];
        float floor = 0.0f;
        math::Segment2f segment;
        math::Vector2f u;
        float length = 0.0f;
        math::Vector3<float> n;
        bool cut = false;
    };
    void readFaceFrame(const arch::Wall& wall, FaceFrame& frame) const;
    // The meshes of one face in index order, handed to `use` as they are cut.
    template <typename Use>
    void buildFaceMeshes(int face, const FaceFrame& frame, Use&& use);
    template <typename Fn>
    void forEachFace(Fn&& fn) const
    {
        for (SubEntity* face : m_faces)
            if (face)
                fn(face);
    }
    unsigned int next(const utilities::PropertyDirty& counter, unsigned int stored) const
    {
        return counter.isNeverEvaluated() ? 0u : stored + 1u;
    }
    bool isSelectedOrOpeningSelected(bool& openingSelected) const;
    void setPartVisible(SubEntity* part, bool visible);
    void setFaceVisible(int face, bool visible, bool print);
    void ensureLineRenderable(SubEntity* part, const char* name);
    // The faces and the 3D selection lines are what the screen effects redraw.
    bool isShadedPart(const SubEntity* part) const;
    void listShadedRenderables(bool listed);
    void dropRenderables(SubEntity* part);
    void fillRenderable(SubEntity* part, std::size_t index, const char* name, const engine3D::MeshData& mesh);
    void setLines(SubEntity* part, const char* name, const std::vector<math::Vector3<float>>& points);
    std::string sideMaterialName(int code, const std::string& current) const;
    void applyFaceMaterial(const std::string& name, std::initializer_list<int> faces);
    // One side's three vertical faces: lit by the room's lamp, or by the sky without one.
    void lightFaces(std::initializer_list<int> faces, engine3D::Light* lamp, bool firstPerson);
    void applyStoreyOpacity();
    void onStoreyActivityChanged(bool active) override;
    void markNeighboursDimensionsDirty();
    bool hasSelectedLook() const;
    void createDimensionSide(int side);
    void removeDimensionSide(int side);
    // Both sides moved `offset` away from the wall, their labels turned to read along it.
    void placeDimensions(float offset);
    void hidePaintLines();
    // The three ways a material spreads from this wall.
    void floodRoom(arch::Room* start, const std::string& material);
    void floodWalls(const std::string& material);
    void walkRun(bool leftFace, const std::string& material);
    void attachGrips(bool attach);
    void forgetListenedWall();
    void registerWithControlPoints(arch::ControlPoint* start, arch::ControlPoint* end, bool add);

    SubEntity* m_faces[FaceCount] = {};
    SubEntity* m_stroke = nullptr;
    SubEntity* m_fill = nullptr;
    SubEntity* m_thumbnailStroke = nullptr;
    SubEntity* m_invisibleStroke = nullptr;
    SubEntity* m_selectionBottomLine = nullptr;
    SubEntity* m_selectionTopLine = nullptr;
    SubEntity* m_startPaintLine = nullptr;
    SubEntity* m_endPaintLine = nullptr;
    engine3D::SceneNode* m_leftDimensionNode = nullptr;
    engine3D::SceneNode* m_rightDimensionNode = nullptr;
    TextEntity* m_leftDimensionLabel = nullptr;
    TextEntity* m_rightDimensionLabel = nullptr;
    engine3D::SceneNode* m_firstGripNode = nullptr;
    engine3D::SceneNode* m_secondGripNode = nullptr;
    SubEntity* m_dragTargetSubEntity = nullptr;
    Transaction m_materialDrag;
    bool m_labelOffsetEnabled = true;
    bool m_inScene = false;
    // What it follows, from when it was made or entered the scene.
    CameraManager* m_camera = nullptr;
    Settings* m_settings = nullptr;
    arch::Wall* m_listenedWall = nullptr;
    std::array<float, FaceCount> m_faceAreas{};

    utilities::Property<unsigned int, WallEntity, &WallEntity::dimentionsVisibleDirtyBinding, &WallEntity::emptySlot>
        m_dimensionsVisibleDirty{this};
    utilities::Property<unsigned int, WallEntity, &WallEntity::subEntititesVisibleDirtyBinding,
                        &WallEntity::emptySlot>
        m_subEntitiesVisibleDirty{this};
    utilities::Property<unsigned int, WallEntity, &WallEntity::dimensionEntitiesDirtyBinding, &WallEntity::emptySlot>
        m_dimensionEntitiesDirty{this};
    utilities::Property<unsigned int, WallEntity, &WallEntity::fillEntityDirtyBinding, &WallEntity::emptySlot>
        m_fillDirty{this};
    utilities::Property<unsigned int, WallEntity, &WallEntity::strokeEntityDirtyBinding, &WallEntity::emptySlot>
        m_strokeDirty{this};
    utilities::Property<unsigned int, WallEntity, &WallEntity::invisibleStrokeEntityDirtyBinding,
                        &WallEntity::emptySlot>
        m_invisibleStrokeDirty{this};
    utilities::Property<unsigned int, WallEntity, &WallEntity::thumbnailStrokeEntityDirtyBinding,
                        &WallEntity::emptySlot>
        m_thumbnailStrokeDirty{this};
    utilities::Property<unsigned int, WallEntity, &WallEntity::wallFacesDirtyBinding, &WallEntity::emptySlot>
        m_wallFacesDirty{this};
    utilities::Property<unsigned int, WallEntity, &WallEntity::gripSceneNodeDirtyBinding, &WallEntity::emptySlot>
        m_gripSceneNodeDirty{this};
    utilities::Property<unsigned int, WallEntity, &WallEntity::selectionLineSubEntityDirtyBinding,
                        &WallEntity::emptySlot>
        m_selectionLineDirty{this};
    utilities::Property<unsigned int, WallEntity, &WallEntity::renderingStateDirtyBinding, &WallEntity::emptySlot>
        m_renderingStateDirty{this};
    utilities::Property<std::string, WallEntity, &WallEntity::faceLeftMaterialNameBinding,
                        &WallEntity::onFaceLeftMaterialNameChanged>
        m_faceLeftMaterialName{this};
    utilities::Property<std::string, WallEntity, &WallEntity::faceRightMaterialNameBinding,
                        &WallEntity::onFaceRightMaterialNameChanged>
        m_faceRightMaterialName{this};
    utilities::Property<AssignedLight, WallEntity, &WallEntity::assignedLightBinding, &WallEntity::emptySlot>
        m_assignedLight{this};
};

} // namespace core
