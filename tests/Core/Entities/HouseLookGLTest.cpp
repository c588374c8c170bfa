// The 3D view of a house as a user sees it, judged on its pixels: the default house and a small
// grid house at both qualities and three hours. Each pixel is told apart by picking the
// scene through it, so a wall face, a floor or the ground is known exactly, occlusion
// included. The pictures, and what each pixel was taken for, stay in the build tree
// (artefacts/house-look) for a look; DMV_KEEP_SHOTS names another folder for them.
#include "Core/Application/ApplicationFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "DefaultHouse.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/GroundEntity.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Session/EditSession.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Core/Presentation/FakeCameraClock.h"
#include "Core/Presentation/Settings.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/FramebufferTarget.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/Light.h"
#include "Engine3D/Material.h"
#include "Engine3D/PassData.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/Renderable.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/ResourcesManager.h"
#include "support/AppBoot.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 300;

struct Target : dmvtest::FramebufferTarget<engine3D::RenderTarget, kWidth, kHeight> {
    engine3D::FramebufferHandle readFramebuffer() override { return framebuffer(); }
};

enum class House { Default, Grid, Stacked, MiddleWall };

double luminance(QRgb c) { return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c); }

// What the view shows at each sampled pixel, told by a pick through it: the part seen and the
// world point hit. The camera alone decides it, so one map serves every hour and quality.
class Labels {
public:
    static constexpr int kStep = 2;

    void pick(core::SceneManager& scene)
    {
        m_parts.assign(static_cast<std::size_t>(columns() * rows()), nullptr);
        m_hits.assign(m_parts.size(), math::Vector3<float>());
        for (int y = 0; y < rows(); ++y)
            for (int x = 0; x < columns(); ++x) {
                const std::size_t i = index(x, y);
                m_parts[i] = scene.pickSubEntity({x * kStep, y * kStep}, &m_hits[i]);
            }
    }
    // The part at the image pixel; null for sky, or past the edges.
    const core::SubEntity* at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return nullptr;
        return m_parts[index(x / kStep, y / kStep)];
    }
    // Past the edges, the nearest sample's.
    math::Vector3<float> hitAt(int x, int y) const
    {
        x = std::clamp(x, 0, columns() * kStep - 1);
        y = std::clamp(y, 0, rows() * kStep - 1);
        return m_hits[index(x / kStep, y / kStep)];
    }
    // Whether every sample within `margin` pixels shows the same part as this one.
    bool inside(int x, int y, int margin) const
    {
        const core::SubEntity* part = at(x, y);
        for (int dy = -margin; dy <= margin; dy += kStep)
            for (int dx = -margin; dx <= margin; dx += kStep)
                if (at(x + dx, y + dy) != part)
                    return false;
        return part != nullptr;
    }
    // Every sampled pixel, as (x, y) of the image.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (int y = 0; y < rows(); ++y)
            for (int x = 0; x < columns(); ++x)
                visit(x * kStep, y * kStep);
    }

private:
    static int columns() { return kWidth / kStep; }
    static int rows() { return kHeight / kStep; }
    static std::size_t index(int x, int y) { return static_cast<std::size_t>(y * columns() + x); }
    std::vector<const core::SubEntity*> m_parts;
    std::vector<math::Vector3<float>> m_hits;
};

const core::ElementEntity* elementOf(const core::SubEntity* part)
{
    return part ? dynamic_cast<const core::ElementEntity*>(part->getOwner()) : nullptr;
}

// Walls, rooms and objects; not the ground.
bool isHouse(const core::SubEntity* part)
{
    const core::ElementEntity* e = elementOf(part);
    return e && (e->asWallEntity() || e->asRoomEntity() || e->asObjectEntity());
}

bool isGround(const core::SubEntity* part)
{
    return part && dynamic_cast<const core::GroundEntity*>(part->getOwner()) != nullptr;
}

// A long side of a wall that the sun lights: an outer face.
bool isOuterFace(const core::SubEntity* part)
{
    const core::ElementEntity* e = elementOf(part);
    return e && e->asWallEntity() && (part->getName() == "left" || part->getName() == "right") &&
           part->getProperties().test(core::SubEntity::PropertySunLit);
}

struct Stats {
    double sum = 0, squares = 0;
    int count = 0;
    void add(double v)
    {
        sum += v;
        squares += v * v;
        ++count;
    }
    double mean() const { return count ? sum / count : 0.0; }
    double spread() const { return count ? std::sqrt(std::max(0.0, squares / count - mean() * mean())) : 0.0; }
};

// The luminance spread of a picture file, over all its pixels.
double imageSpread(const QString& path)
{
    const QImage image(path);
    Stats stats;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            stats.add(luminance(image.pixel(x, y)));
    return stats.spread();
}

// A pixel's luminance less the mean of its 5 x 5 neighbourhood.
double offMean(const QImage& image, int x, int y)
{
    double box = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            box += luminance(image.pixel(x + dx, y + dy));
    return luminance(image.pixel(x, y)) - box / 25.0;
}

// The fine noise of a face: the RMS of each pixel's difference from the mean of its 5 x 5
// neighbourhood, over the pixels whose neighbourhood lies on the face.
double faceNoise(const QImage& image, const Labels& labels, const core::SubEntity* face)
{
    double sum = 0;
    int count = 0;
    labels.forEach([&](int x, int y) {
        if (labels.at(x, y) != face || !labels.inside(x, y, 6))
            return;
        const double d = offMean(image, x, y);
        sum += d * d;
        ++count;
    });
    return count ? std::sqrt(sum / count) : -1.0;
}

class HouseLookGLTest : public dmvtest::ApplicationTest {
protected:
    void SetUp() override
    {
        app->getSession().setModelCatalogue(&openingKinds);
        dmvtest::AppBoot::Options options;
        options.makeTarget = [this]() {
            view = std::make_unique<Target>();
            view->setSize(kWidth, kHeight);
            return view.get();
        };
        ASSERT_TRUE(dmvtest::AppBoot(*app, options).isStarted()) << "no GL context";
    }
    void TearDown() override
    {
        if (app->getCameraManager())
            app->getCameraManager()->setClock(nullptr);
        app->terminate();
        app.reset();
        view.reset();
    }

    bool open(House house)
    {
        std::string project = dmvtest::copyOfDefaultProject(scratch);
        if (house == House::Stacked) {
            // Two rooms side by side under one room upstairs, whose floor lies level with the
            // tops of the walls below.
            dmvtest::HouseFixture stacked;
            dmvtest::GridHouseShape shape;
            shape.columns = 2;
            shape.rooms = true;
            shape.cellWidth = 4.0f;
            shape.cellDepth = 3.5f;
            dmvtest::buildGridHouse(stacked, shape);
            stacked.useStorey(stacked.architecture().createStorey(2.5f));
            arch::NodeList* outline = stacked.addChain({{0, 0}, {8, 0}, {8, 3.5f}, {0, 3.5f}}, true);
            stacked.inGroup([&] { stacked.addRoom(outline)->setFloorMaterial("paint_hue_0"); });
            if (!dmvtest::replaceArchitecture(project, stacked.architecture()))
                return false;
        }
        if (house == House::MiddleWall || house == House::Grid) {
            dmvtest::HouseFixture grid;
            dmvtest::GridHouseShape shape;
            shape.rooms = true;
            if (house == House::Grid) {
                shape.columns = 2;
                shape.rows = 2;
                shape.cellWidth = 4.0f;
                shape.cellDepth = 3.5f;
            } else {
                // One room of 6 x 4 m with a wall across its middle, half a metre short of its ends.
                shape.cellWidth = 6.0f;
                shape.cellDepth = 4.0f;
                shape.freeWalls = 1;
            }
            dmvtest::buildGridHouse(grid, shape);
            if (!dmvtest::replaceArchitecture(project, grid.architecture()))
                return false;
        }
        // What the interface's skin gives the ground of a site without a material of its own.
        app->getSkinManager()->groundMaterial.set("ground_herbe_1.mat");
        return app->loadProject(project);
    }

    bool enter3D(int quality, float hour)
    {
        app->getSettings()->setGraphicalQuality(quality);
        app->getCameraManager()->setClock(&clock);
        app->switchTo3DMode();
        // The switch is drawn by no one: only the view it ends on is judged.
        for (int frame = 0; frame < 300 && app->getEditionModeState() != core::EditionModeStateEditionMode3D;
             ++frame) {
            clock.advance(20);
            app->update(0.02f);
        }
        app->getSceneManager()->getDayTimeManager()->setDayTimeFactor(hour / 24.0f);
        for (int frame = 0; frame < 3; ++frame)
            nextFrame();
        return app->getEditionModeState() == core::EditionModeStateEditionMode3D;
    }
    void nextFrame()
    {
        clock.advance(20);
        app->update(0.02f);
        app->render();
    }
    // The orbit around the target, drawn a few frames.
    void orbitAt(const math::Vector3<float>& target, float pitch, float distance)
    {
        core::CameraManager* cameras = app->getCameraManager();
        cameras->setOrbitTarget(target);
        cameras->setOrbitPitch(pitch);
        cameras->setOrbitDistance(distance);
        for (int frame = 0; frame < 3; ++frame)
            nextFrame();
    }

    void judgeDaylight(House house);
    void judgeFraming(House house);
    void judgeShadedWalls(House house);

    QImage picture(const std::string& name)
    {
        app->render();
        QImage image = view->grab(scratch.file(name)).convertToFormat(QImage::Format_RGB32);
        keep(image, name);
        return image;
    }
    static void keep(const QImage& image, const std::string& name)
    {
        const char* chosen = std::getenv("DMV_KEEP_SHOTS");
        const QString folder = chosen ? QString::fromLocal8Bit(chosen)
                                      : QCoreApplication::applicationDirPath() + "/../artefacts/house-look";
        QDir().mkpath(folder);
        image.save(folder + "/" + QString::fromStdString(name));
    }

    std::unique_ptr<Target> view;
    dmvtest::OpeningsByName openingKinds;
    FakeCameraClock clock;
};

// The outward horizontal normal of a wall face, from where its pixels hit it.
math::Vector3<float> outwardNormal(const core::SubEntity* face, const Labels& labels)
{
    math::Vector3<float> sum(0, 0, 0);
    int count = 0;
    labels.forEach([&](int x, int y) {
        if (labels.at(x, y) == face) {
            sum = sum + labels.hitAt(x, y);
            ++count;
        }
    });
    const arch::Wall* wall = elementOf(face)->asWallEntity()->getWall();
    if (!count || !wall || !wall->controlPoint(0) || !wall->controlPoint(1))
        return {0, 0, 0};
    const math::Vector2f p0 = wall->controlPoint(0)->position(), p1 = wall->controlPoint(1)->position();
    const math::Vector3<float> a(p0.y, 0, p0.x), ab(p1.y - p0.y, 0, p1.x - p0.x);
    math::Vector3<float> m = sum * (1.0f / count);
    m.y = 0;
    const float t = (m - a).dot(ab) / ab.dot(ab);
    return (m - (a + ab * t)).normalizedOrZero();
}

// Whether a ray from the point towards the sun meets one of the storey's walls.
bool inWallShadow(const arch::Storey& storey, const math::Vector3<float>& from, const math::Vector3<float>& toSun)
{
    for (const arch::Wall* wall : storey.getWalls()) {
        const math::AABB3f b = wall->getAABB();
        const float lo[3] = {b.minimum.y, b.minimum.z, b.minimum.x}, hi[3] = {b.maximum.y, b.maximum.z, b.maximum.x};
        const float o[3] = {from.x, from.y, from.z}, d[3] = {toSun.x, toSun.y, toSun.z};
        float near = 0.0f, far = 1e9f;
        for (int k = 0; k < 3 && near <= far; ++k) {
            if (std::fabs(d[k]) < 1e-6f) {
                if (o[k] < lo[k] || o[k] > hi[k])
                    far = -1.0f;
                continue;
            }
            float t0 = (lo[k] - o[k]) / d[k], t1 = (hi[k] - o[k]) / d[k];
            if (t0 > t1)
                std::swap(t0, t1);
            near = std::max(near, t0);
            far = std::min(far, t1);
        }
        if (near <= far)
            return true;
    }
    return false;
}

std::string houseName(House house) { return house == House::Grid ? "grid" : "default"; }

// Faces lit by the sun and sky by their orientation, nothing burnt to white, shadows darker
// than the sunlit ground, and the effects of the high quality adding no grain of their own.
void HouseLookGLTest::judgeDaylight(House house)
{
    ASSERT_TRUE(open(house));
    ASSERT_TRUE(enter3D(0, 12.0f));
    core::SceneManager* scene = app->getSceneManager();
    Labels labels;
    picture("labels-" + houseName(house) + ".png");
    labels.pick(*scene);
    const arch::Storey* storey = scene->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStorey();
    ASSERT_NE(storey, nullptr);

    std::map<const core::SubEntity*, math::Vector3<float>> faces;
    int housePixels = 0;
    labels.forEach([&](int x, int y) {
        const core::SubEntity* part = labels.at(x, y);
        housePixels += isHouse(part) ? 1 : 0;
        if (isOuterFace(part) && !faces.count(part))
            faces[part] = outwardNormal(part, labels);
    });
    ASSERT_GT(housePixels, 2000) << "the house is hardly in view";

    std::map<float, double> noise[2];
    int shadowsSeen = 0;
    for (int quality : {0, 1})
        for (float hour : {9.0f, 12.0f, 17.0f}) {
            const std::string what = houseName(house) + " at " + std::to_string(int(hour)) + ":00, quality " +
                std::to_string(quality);
            ASSERT_TRUE(enter3D(quality, hour));
            const QImage image = picture(houseName(house) + "-q" + std::to_string(quality) + "-" +
                                         std::to_string(int(hour)) + ".png");
            const math::Vector3<float> toSun = scene->getSunLight()->forwardDirection() * -1.0f;
            ASSERT_GT(toSun.y, 0.1f) << what;

            int saturated = 0;
            // What each pixel was taken for, kept beside the picture for a look.
            QImage classes(kWidth, kHeight, QImage::Format_RGB32);
            classes.fill(Qt::black);
            std::map<const core::SubEntity*, Stats> faceStats;
            Stats lit, shaded;
            labels.forEach([&](int x, int y) {
                const core::SubEntity* part = labels.at(x, y);
                const QRgb c = image.pixel(x, y);
                if (isHouse(part))
                    saturated += qRed(c) >= 250 && qGreen(c) >= 250 && qBlue(c) >= 250 ? 1 : 0;
                if (isHouse(part))
                    classes.setPixel(x, y, qRgb(90, 90, 90));
                if (faces.count(part) && labels.inside(x, y, 4)) {
                    faceStats[part].add(luminance(c));
                    classes.setPixel(x, y, faces[part].dot(toSun) > 0 ? qRgb(255, 220, 0) : qRgb(200, 0, 0));
                }
                if (isGround(part) && labels.inside(x, y, 4)) {
                    // Away from the shadow's edge: the same verdict a few pixels around.
                    const bool shadow = inWallShadow(*storey, labels.hitAt(x, y), toSun);
                    bool edge = false;
                    for (int d : {-6, 6})
                        edge = edge || inWallShadow(*storey, labels.hitAt(x + d, y), toSun) != shadow ||
                            inWallShadow(*storey, labels.hitAt(x, y + d), toSun) != shadow;
                    if (!edge) {
                        (shadow ? shaded : lit).add(luminance(c));
                        classes.setPixel(x, y, shadow ? qRgb(0, 0, 200) : qRgb(0, 160, 0));
                    }
                }
            });
            keep(classes, houseName(house) + "-q" + std::to_string(quality) + "-" + std::to_string(int(hour)) +
                              "-classes.png");
            EXPECT_LE(saturated, housePixels / 50) << what << ": burnt-out pixels over the house";

            // The most and the least sunward outer faces of those seen well.
            const core::SubEntity *sunward = nullptr, *away = nullptr;
            float most = -2, least = 2;
            for (const auto& entry : faceStats) {
                if (entry.second.count < 40)
                    continue;
                const float incidence = faces[entry.first].dot(toSun);
                if (incidence > most) {
                    most = incidence;
                    sunward = entry.first;
                }
                if (incidence < least) {
                    least = incidence;
                    away = entry.first;
                }
            }
            ASSERT_TRUE(sunward && away && faces[sunward].dot(faces[away]) < 0.9f)
                << what << ": two outer faces of different orientation should be in view";
            const double bright = faceStats[sunward].mean(), dim = faceStats[away].mean();
            EXPECT_GE(bright, dim * 1.1) << what << ": the face turned to the sun (" << most << ") at " << bright
                                         << ", the other (" << least << ") at " << dim;
            if (quality == 1 && shaded.count >= 30) {
                ++shadowsSeen;
                EXPECT_GE(lit.mean(), shaded.mean() * 1.15)
                    << what << ": sunlit ground " << lit.mean() << ", in the house's shadow " << shaded.mean();
            }
            noise[quality][hour] = faceNoise(image, labels, sunward);
        }
    EXPECT_GT(shadowsSeen, 0) << "no hour showed the house's shadow on the ground";
    for (const auto& entry : noise[0]) {
        ASSERT_GE(entry.second, 0.0);
        EXPECT_LE(std::fabs(noise[1][entry.first] - entry.second), 3.0)
            << "grain on a plain wall at " << entry.first << ":00: high " << noise[1][entry.first] << ", low "
            << entry.second;
    }
}

TEST_F(HouseLookGLTest, TheDefaultHouseIsLitByTheSunAtEveryHourAndQuality) { judgeDaylight(House::Default); }

TEST_F(HouseLookGLTest, AGridHouseIsLitByTheSunAtEveryHourAndQuality) { judgeDaylight(House::Grid); }

// What the main view would draw now, by renderable name and render group.
std::map<std::string, int> queuedNames(engine3D::Viewport& view)
{
    view.prepare();
    std::map<std::string, int> names;
    for (auto it = view.groupsBegin(); it != view.groupsEnd(); ++it)
        if (const auto* group = dynamic_cast<const engine3D::RenderableGroup*>(it->second))
            for (const engine3D::RenderableEntry& entry : group->getEntries())
                ++names[entry.renderable->getName()];
    view.clearQueue();
    return names;
}

// The drawings of the plan (swings and top views of objects, fills, outlines and dimension
// lines, the grid and the labels) are the plan's alone; the working area's frame shows in the
// orbit but not to the first-person viewer.
TEST_F(HouseLookGLTest, NothingOfThePlanIsDrawnIn3D)
{
    ASSERT_TRUE(open(House::Default));
    for (int frame = 0; frame < 3; ++frame)
        nextFrame();
    engine3D::Viewport& view = *app->getMainViewport();
    const char* const planOnly[] = {"BayView", "BayTopView", "TopView", "RoomFill", "WallFill", "WallStroke",
                                    "WallLeftArrowLine", "WallLeftArrows", "gridline", "Background", "Text"};
    const std::map<std::string, int> plan = queuedNames(view);
    for (const char* name : planOnly)
        EXPECT_GT(plan.count(name), 0u) << name << " is not in the plan: the check below would say nothing";

    ASSERT_TRUE(enter3D(1, 12.0f));
    std::map<std::string, int> orbit = queuedNames(view);
    for (const char* name : planOnly)
        EXPECT_EQ(orbit.count(name), 0u) << name << " is drawn in 3D";
    EXPECT_GT(orbit.count("WallFaceLeft"), 0u);
    EXPECT_GT(orbit.count("RoomFloorTop"), 0u);
    EXPECT_EQ(orbit.count("GroundLimit"), 1u) << "the working area's frame belongs to the orbit";

    app->getCameraManager()->setPerspectiveCameraState(core::FPSCamera);
    for (int frame = 0; frame < 3; ++frame)
        nextFrame();
    const std::map<std::string, int> visit = queuedNames(view);
    EXPECT_EQ(visit.count("GroundLimit"), 0u) << "the first-person viewer sees no frame on the ground";
    for (const char* name : planOnly)
        EXPECT_EQ(visit.count(name), 0u) << name << " is drawn to the first-person viewer";
}

// A project whose camera was never placed opens its 3D view on the whole house, in the middle,
// seen from a corner as flat as the orbit goes; its first-person visit then starts in a room at
// eye height.
void HouseLookGLTest::judgeFraming(House house)
{
    ASSERT_TRUE(open(house));
    ASSERT_TRUE(enter3D(0, 12.0f));
    Labels labels;
    picture("framed-" + houseName(house) + ".png");
    labels.pick(*app->getSceneManager());
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    labels.forEach([&](int x, int y) {
        if (!isHouse(labels.at(x, y)))
            return;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    });
    ASSERT_GE(right, 0) << "no house in view";
    const int step = Labels::kStep;
    EXPECT_TRUE(left > step && right < kWidth - 2 * step && top > step && bottom < kHeight - 2 * step)
        << "the house is cut by the view's edge: " << left << ".." << right << " x " << top << ".." << bottom;
    EXPECT_NEAR((left + right) / 2.0, kWidth / 2.0, kWidth * 0.06) << "off the middle across";
    // Under the view's top band, so a little below the middle.
    EXPECT_NEAR((top + bottom) / 2.0, kHeight * 0.55, kHeight * 0.08) << "off the middle up and down";
    EXPECT_GT(right - left, kWidth / 3) << "the house is lost in the view";

    // The orbit looks down 30 degrees at least, and the view's top tenth, where the tool bar
    // lies, holds nothing of the house.
    engine3D::Camera& camera = *app->getCameraManager()->getCamera();
    EXPECT_LE(camera.getDirection().y, -0.5f + 1e-4f) << "flatter than the orbit allows";
    for (int y = 0; y < kHeight / 10; y += step)
        for (int x = 0; x < kWidth; x += step)
            ASSERT_FALSE(isHouse(labels.at(x, y))) << "the house stands in the view's top band at " << x << ", " << y;

    // The visit: in a room, clear of its walls, at eye height.
    app->getCameraManager()->setPerspectiveCameraState(core::TransitionToFPS);
    for (int frame = 0; frame < 100 && app->getCameraManager()->getPerspectiveCameraState() != core::FPSCamera; ++frame) {
        clock.advance(20);
        app->update(0.02f);
    }
    nextFrame();
    picture("visit-" + houseName(house) + ".png");
    ASSERT_EQ(app->getCameraManager()->getPerspectiveCameraState(), core::FPSCamera);
    const math::Vector3<float> at = app->getCameraManager()->getCameraNode()->getWorldTransform().position;
    EXPECT_NEAR(at.y, 1.7f, 0.01f);
    const arch::Storey* storey =
        app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStorey();
    bool indoors = false;
    for (const arch::Room* room : storey->getRooms())
        indoors = indoors || room->containsPointIndoor({at.z, at.x});
    EXPECT_TRUE(indoors) << "the visit starts outside every room, at " << at.x << ", " << at.z;
}

TEST_F(HouseLookGLTest, TheDefaultHouseIsFramedWhole) { judgeFraming(House::Default); }

TEST_F(HouseLookGLTest, AGridHouseIsFramedWholeAndItsVisitStartsInARoom) { judgeFraming(House::Grid); }

// Seen from above, a floor shows its wood: its pixels spread at least half as much as the
// texture's own.
TEST_F(HouseLookGLTest, AFloorShowsItsTexture)
{
    ASSERT_TRUE(open(House::Grid));
    ASSERT_TRUE(enter3D(1, 12.0f));
    core::CameraManager* cameras = app->getCameraManager();
    cameras->setOrbitPitch(-1.3f);
    cameras->setOrbitDistance(9.0f);
    for (int frame = 0; frame < 3; ++frame)
        nextFrame();
    const QImage image = picture("floors-grid.png");
    Labels labels;
    labels.pick(*app->getSceneManager());
    Stats floor;
    const core::SubEntity* seen = nullptr;
    labels.forEach([&](int x, int y) {
        const core::SubEntity* part = labels.at(x, y);
        const core::ElementEntity* e = elementOf(part);
        if (e && e->asRoomEntity() && part->getName() == "floor" && labels.inside(x, y, 4)) {
            floor.add(luminance(image.pixel(x, y)));
            seen = part;
        }
    });
    ASSERT_GT(floor.count, 500) << "too little floor in view";
    const engine3D::Texture* texture = seen->getMaterial()->getPass()->texture(0);
    ASSERT_NE(texture, nullptr) << "the floor wears no texture";
    const double own = imageSpread(QString::fromStdString(dmvtest::sourcePath("Resources") + texture->name()));
    ASSERT_GT(own, 3.0) << texture->name();
    EXPECT_GE(floor.spread(), own / 2) << "the floor's pixels spread " << floor.spread() << ", its texture " << own;
}

// The share of a face's pixels, of those whose 5 x 5 neighbourhood lies on it, that stand out
// of that neighbourhood's mean by more than 2.5 levels: the stripes a shadow test leaves on a
// plain face; -1 when too little of the face is seen.
double stripedShare(const QImage& image, const Labels& labels, const core::SubEntity* face, int margin = 4)
{
    int striped = 0, count = 0;
    for (int y = 3; y < kHeight - 3; ++y)
        for (int x = 3; x < kWidth - 3; ++x) {
            if (labels.at(x, y) != face || !labels.inside(x, y, margin))
                continue;
            striped += std::fabs(offMean(image, x, y)) > 2.5 ? 1 : 0;
            ++count;
        }
    return count >= 400 ? double(striped) / count : -1.0;
}

// An outer wall in shade, turned from the sun or grazed by it, is one even tone at the high
// quality as at the low: its own shadow test must not stripe it (shadow acne). Judged close
// up from two sides, at hours that take the sun from grazing the walls to low behind them.
void HouseLookGLTest::judgeShadedWalls(House house)
{
    ASSERT_TRUE(open(house));
    ASSERT_TRUE(enter3D(0, 12.0f));
    core::SceneManager* scene = app->getSceneManager();
    core::CameraManager* cameras = app->getCameraManager();
    const float yaw = cameras->getYaw(), distance = cameras->getOrbitDistance();
    int judged = 0;
    for (int side = 0; side < 2; ++side) {
        cameras->setYaw(yaw + side * 1.5707964f);
        cameras->setOrbitDistance(distance * 0.8f);
        ASSERT_TRUE(enter3D(0, 12.0f));
        Labels labels;
        labels.pick(*scene);
        std::map<const core::SubEntity*, math::Vector3<float>> faces;
        labels.forEach([&](int x, int y) {
            const core::SubEntity* part = labels.at(x, y);
            if (isOuterFace(part) && !faces.count(part))
                faces[part] = outwardNormal(part, labels);
        });
        for (float hour : {8.0f, 12.0f, 16.0f, 18.0f}) {
            std::map<const core::SubEntity*, double> stripes[2];
            math::Vector3<float> toSun;
            for (int quality : {0, 1}) {
                ASSERT_TRUE(enter3D(quality, hour));
                const QImage image = picture("shade-" + houseName(house) + "-side" + std::to_string(side) + "-q" +
                                             std::to_string(quality) + "-" + std::to_string(int(hour)) + ".png");
                toSun = scene->getSunLight()->forwardDirection() * -1.0f;
                for (const auto& [face, normal] : faces)
                    if (normal.dot(toSun) < 0.3f)
                        stripes[quality][face] = stripedShare(image, labels, face);
            }
            for (const auto& [face, low] : stripes[0]) {
                if (low < 0)
                    continue;
                ++judged;
                EXPECT_LE(stripes[1][face], low + 0.025)
                    << houseName(house) << " from side " << side << " at " << hour << ":00, a wall turned "
                    << faces[face].dot(toSun) << " to the sun: " << 100 * stripes[1][face]
                    << " % of it striped at the high quality, " << 100 * low << " % at the low";
            }
        }
    }
    EXPECT_GT(judged, 4) << "hardly a wall in shade was seen";
}

TEST_F(HouseLookGLTest, TheDefaultHousesWallsInShadeAreEven) { judgeShadedWalls(House::Default); }

TEST_F(HouseLookGLTest, AGridHousesWallsInShadeAreEven) { judgeShadedWalls(House::Grid); }

// Seen from above, the floor of a room upstairs is its own paint all over: the tops of the walls
// below, level with it, never show through it, at either quality.
TEST_F(HouseLookGLTest, AnUpperFloorHidesTheWallTopsItLiesOn)
{
    ASSERT_TRUE(open(House::Stacked));
    for (int quality : {0, 1}) {
        ASSERT_TRUE(enter3D(quality, 12.0f));
        orbitAt({1.75f, 2.5f, 4.0f}, -1.3f, 11.0f);
        Labels labels;
        labels.pick(*app->getSceneManager());
        const QImage image = picture("stacked-q" + std::to_string(quality) + ".png");
        const core::SubEntity* floor = nullptr;
        labels.forEach([&](int x, int y) {
            const core::SubEntity* part = labels.at(x, y);
            const core::ElementEntity* e = elementOf(part);
            if (!floor && e && e->asRoomEntity() && part->getName() == "floor" && labels.hitAt(x, y).y > 2.0f)
                floor = part;
        });
        ASSERT_NE(floor, nullptr) << "the upper floor is not in view";
        // The paint's own colour: the floor's median red less green.
        std::vector<int> warmth;
        labels.forEach([&](int x, int y) {
            if (labels.at(x, y) == floor && labels.inside(x, y, 4))
                warmth.push_back(qRed(image.pixel(x, y)) - qGreen(image.pixel(x, y)));
        });
        ASSERT_GT(warmth.size(), 2000u) << "too little of the upper floor is seen";
        std::vector<int> sorted = warmth;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const int paint = sorted[sorted.size() / 2];
        const auto grey = std::count_if(warmth.begin(), warmth.end(), [&](int w) { return w < paint / 3; });
        EXPECT_LT(grey, static_cast<long>(warmth.size() / 500))
            << "quality " << quality << ": " << grey << " of " << warmth.size()
            << " pixels of the upper floor show the walls below through it (the paint's red over green is "
            << paint << ")";
    }
}

const core::StoreyNode* storeyNodeOf(const core::SubEntity* part)
{
    const core::ElementEntity* e = elementOf(part);
    return e ? e->getStoreyNode() : nullptr;
}

// With a storey below picked, what stands above it stays out of the 3D view: the orbit sees the
// floors of the storey picked where the room upstairs would hide them; the storey on top,
// picked, shows again. At both qualities, and the shadows the high quality adds.
TEST_F(HouseLookGLTest, TheStoreyPickedIsSeenFromTheOrbitWhateverStandsAboveIt)
{
    ASSERT_TRUE(open(House::Stacked));
    core::ArchitectureSite* site = app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    ASSERT_EQ(app->getStoreyAltitudes().size(), 2u);
    for (int quality : {0, 1})
        for (int picked : {0, 1}) {
            ASSERT_TRUE(app->activateStorey(picked));
            ASSERT_TRUE(enter3D(quality, 12.0f));
            orbitAt({1.75f, 1.7f, 4.0f}, -1.0f, 11.0f);
            picture("storey" + std::to_string(picked) + "-q" + std::to_string(quality) + ".png");
            Labels labels;
            labels.pick(*app->getSceneManager());
            const core::StoreyNode* active = site->getActiveStoreyNode();
            int floors = 0, above = 0;
            labels.forEach([&](int x, int y) {
                const core::SubEntity* part = labels.at(x, y);
                const core::StoreyNode* node = storeyNodeOf(part);
                if (!node)
                    return;
                const float altitude = node->getStorey()->getAltitude();
                above += altitude > active->getStorey()->getAltitude() ? 1 : 0;
                floors += node == active && elementOf(part)->asRoomEntity() && part->getName() == "floor" ? 1 : 0;
            });
            const std::string what = "storey " + std::to_string(picked) + " picked, quality " + std::to_string(quality);
            EXPECT_EQ(above, 0) << what << ": the storeys above show";
            EXPECT_GT(floors, 1000) << what << ": the floors of the storey picked are hardly seen";
        }
}

// A visit stands on the storey picked: in one of its rooms, at eye height over its floor.
TEST_F(HouseLookGLTest, AVisitStartsInARoomOfTheStoreyPicked)
{
    ASSERT_TRUE(open(House::Stacked));
    core::ArchitectureSite* site = app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    core::CameraManager* cameras = app->getCameraManager();
    for (int picked : {1, 0}) {
        ASSERT_TRUE(app->activateStorey(picked));
        ASSERT_TRUE(enter3D(0, 12.0f));
        cameras->setPerspectiveCameraState(core::TransitionToFPS);
        for (int frame = 0; frame < 100 && cameras->getPerspectiveCameraState() != core::FPSCamera; ++frame)
            nextFrame();
        ASSERT_EQ(cameras->getPerspectiveCameraState(), core::FPSCamera);
        nextFrame();
        picture("visit-storey" + std::to_string(picked) + ".png");
        const arch::Storey* storey = site->getActiveStorey();
        const math::Vector3<float> at = cameras->getCameraNode()->getWorldTransform().position;
        EXPECT_NEAR(at.y, storey->getAltitude() + core::CameraManager::kEyeHeight, 0.01f) << "storey " << picked;
        bool indoors = false;
        for (const arch::Room* room : storey->getRooms())
            indoors = indoors || room->containsPointIndoor({at.z, at.x});
        EXPECT_TRUE(indoors) << "storey " << picked << ": the visit starts outside its rooms, at " << at.x << ", "
                             << at.z;
        cameras->setPerspectiveCameraState(core::TransitionToOrbital);
        for (int frame = 0; frame < 100 && cameras->getPerspectiveCameraState() != core::OrbitalCamera; ++frame)
            nextFrame();
    }
}

// A wall standing across the middle of a room is lit on both faces as the room's other walls
// are, by day and by night, at both qualities: seen from either side, each face is at least
// half as bright as the walls around it.
TEST_F(HouseLookGLTest, AWallAcrossARoomIsLitOnBothFaces)
{
    ASSERT_TRUE(open(House::MiddleWall));
    const arch::Storey* storey =
        app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStorey();
    const arch::Wall* middle = nullptr;
    for (const arch::Wall* wall : storey->getWalls())
        if (wall->rooms().empty())
            middle = wall;
    ASSERT_NE(middle, nullptr);
    for (int quality : {0, 1})
        for (float hour : {12.0f, 0.0f})
            for (int side : {0, 1}) {
                ASSERT_TRUE(enter3D(quality, hour));
                // Scene (x, z) is plan (y, x): the wall runs along z at x = 2.
                app->getCameraManager()->setYaw(side ? -1.5707964f : 1.5707964f);
                orbitAt({2.0f, 1.7f, 3.0f}, -0.75f, 8.0f);
                const std::string what = "quality " + std::to_string(quality) + " at " + std::to_string(int(hour)) +
                    ":00 from side " + std::to_string(side);
                const QImage image = picture("middle-wall-q" + std::to_string(quality) + "-" +
                                             std::to_string(int(hour)) + "-side" + std::to_string(side) + ".png");
                Labels labels;
                labels.pick(*app->getSceneManager());
                Stats face, others;
                labels.forEach([&](int x, int y) {
                    const core::SubEntity* part = labels.at(x, y);
                    const core::ElementEntity* e = elementOf(part);
                    if (!e || !e->asWallEntity() || !labels.inside(x, y, 4) ||
                        (part->getName() != "left" && part->getName() != "right") ||
                        part->hasProperty(core::SubEntity::PropertySunLit))
                        return;
                    (e->asWallEntity()->getWall() == middle ? face : others).add(luminance(image.pixel(x, y)));
                });
                ASSERT_GT(face.count, 300) << what << ": the wall across the room is hardly seen";
                ASSERT_GT(others.count, 300) << what << ": the room's walls are hardly seen";
                EXPECT_GE(face.mean(), others.mean() / 2)
                    << what << ": the wall across the room at " << face.mean() << ", the room's walls at " << others.mean();
            }
}

// A visit is lit by the room's lamp, whose shadows only the high quality draws: the walls of
// the empty room stand in the same even light at both qualities, with no patch or edge of a
// shadow that nothing casts. Judged facing each of the room's four walls, by night and by day.
TEST_F(HouseLookGLTest, TheWallsOfARoomVisitedAreEvenUnderItsLamp)
{
    ASSERT_TRUE(open(House::Grid));
    ASSERT_TRUE(enter3D(0, 12.0f));
    core::CameraManager* cameras = app->getCameraManager();
    app->setVisitorMode(true);
    cameras->setPerspectiveCameraState(core::TransitionToFPS);
    for (int frame = 0; frame < 100 && cameras->getPerspectiveCameraState() != core::FPSCamera; ++frame)
        nextFrame();
    ASSERT_EQ(cameras->getPerspectiveCameraState(), core::FPSCamera);
    const float yaw = cameras->getYaw();
    int judged = 0;
    for (int side = 0; side < 4; ++side) {
        cameras->setYaw(yaw + side * 1.5707964f);
        nextFrame();
        Labels labels;
        labels.pick(*app->getSceneManager());
        std::set<const core::SubEntity*> walls;
        labels.forEach([&](int x, int y) {
            const core::SubEntity* part = labels.at(x, y);
            const core::ElementEntity* e = elementOf(part);
            if (e && e->asWallEntity() && (part->getName() == "left" || part->getName() == "right"))
                walls.insert(part);
        });
        for (float hour : {0.0f, 12.0f}) {
            std::map<const core::SubEntity*, double> edges[2];
            for (int quality : {0, 1}) {
                ASSERT_TRUE(enter3D(quality, hour));
                const QImage image = picture("visit-side" + std::to_string(side) + "-q" + std::to_string(quality) +
                                             "-" + std::to_string(int(hour)) + ".png");
                for (const core::SubEntity* face : walls)
                    edges[quality][face] = stripedShare(image, labels, face, 12);
            }
            for (const auto& [face, low] : edges[0]) {
                if (low < 0)
                    continue;
                ++judged;
                EXPECT_LE(edges[1][face], low + 0.01)
                    << "facing side " << side << " at " << hour << ":00: " << 100 * edges[1][face]
                    << " % of a wall stands out of its surroundings at the high quality, " << 100 * low
                    << " % at the low";
            }
        }
    }
    EXPECT_GE(judged, 4) << "hardly a wall of the room was seen";
}

// Real furniture converted from the libraries stands in its colours on the lawn at noon: each
// part shows at least a third of what its material's colour and texture give, never black.
TEST_F(HouseLookGLTest, RealFurnitureShowsTheColoursOfItsMaterials)
{
    // A door, a bed with a striped cover and a wooden frame, a light wooden wardrobe: each
    // wears textures whose sides are no power of two in their libraries.
    const char* const pieces[] = {"scopia_puerta", "scopia_bed1", "blendswap-cc-by_wardrobe"};
    const std::string models = dmvtest::sourcePath("Resources/Database/Models/");
    for (const char* id : pieces)
        if (!QFileInfo::exists(QString::fromStdString(models + id + ".mod")))
            GTEST_SKIP() << "built without the furniture libraries";
    ASSERT_TRUE(open(House::Default));
    core::SceneManager* scene = app->getSceneManager();
    arch::Storey* storey = scene->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStorey();
    float x = 0.0f;
    for (const char* id : pieces) {
        arch::ShallowObject piece;
        piece.transform.position = {x, -8.0f, 0.0f};
        piece.bounds = math::AABB3f({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
        piece.constraintKind = arch::Object::FreeStanding;
        piece.typeName = id;
        ASSERT_NE(storey->createObjectWithoutCommand(piece), nullptr) << id;
        x += 2.0f;
    }
    ASSERT_TRUE(enter3D(1, 12.0f));
    core::CameraManager* cameras = app->getCameraManager();
    // Scene axes: the plan's (x, y) is the scene's (z, x).
    cameras->setOrbitTarget({-8.0f, 0.8f, 2.0f});
    cameras->setOrbitPitch(-0.35f);
    cameras->setOrbitDistance(7.0f);
    for (int frame = 0; frame < 3; ++frame)
        nextFrame();
    const QImage image = picture("furniture.png");
    Labels labels;
    labels.pick(*scene);

    std::map<const core::SubEntity*, Stats> parts;
    labels.forEach([&](int px, int py) {
        const core::SubEntity* part = labels.at(px, py);
        const core::ElementEntity* e = elementOf(part);
        if (e && e->asObjectEntity() && labels.inside(px, py, 2) &&
            std::find(std::begin(pieces), std::end(pieces), e->asObjectEntity()->getObject()->typeName()) != std::end(pieces))
            parts[part].add(luminance(image.pixel(px, py)));
    });
    std::set<std::string> seen;
    for (const auto& [part, stats] : parts) {
        if (stats.count < 20)
            continue;
        const engine3D::PassData& pass = part->getMaterial()->getPass()->data;
        double albedo = luminance(qRgb(static_cast<int>(255 * pass.diffuseColor[0]), static_cast<int>(255 * pass.diffuseColor[1]),
                                       static_cast<int>(255 * pass.diffuseColor[2])));
        if (const engine3D::Texture* texture = part->getMaterial()->getPass()->texture(0)) {
            const QImage picture(QString::fromStdString(dmvtest::sourcePath("Resources") + texture->name()));
            ASSERT_FALSE(picture.isNull()) << texture->name();
            Stats texels;
            for (int ty = 0; ty < picture.height(); ty += 4)
                for (int tx = 0; tx < picture.width(); tx += 4)
                    texels.add(luminance(picture.pixel(tx, ty)) / 255.0);
            albedo *= texels.mean();
        }
        const std::string what = elementOf(part)->asObjectEntity()->getObject()->typeName() + " " + part->getName();
        seen.insert(elementOf(part)->asObjectEntity()->getObject()->typeName());
        EXPECT_GE(stats.mean(), albedo / 3) << what << " shows " << stats.mean() << " for a colour of " << albedo;
    }
    EXPECT_EQ(seen.size(), std::size(pieces)) << "a piece is out of view";
}

// Furniture in a room takes the room's lamp as the room's walls do, at both qualities, by day
// and by night: what of a white piece faces the lamp is as bright as the white walls around it.
// A wardrobe shows its front to the lamp; its top, level with the lamp hung 0.4 m under the
// ceiling, gets it edge on and so little more than the ambient share, as a wall's face would.
// A base cabinet shows its top, 1.2 m under the lamp.
TEST_F(HouseLookGLTest, FurnitureInARoomTakesItsLampAsTheWallsDo)
{
    struct Case {
        const char* id;
        math::Vector3f size; // the catalogue's
        bool top;            // judged on its top, seen from above; else on its face towards the lamp
    };
    const Case cases[] = {{"wardrobe", {1.2f, 0.6f, 2.1f}, false}, {"kitchen_base", {0.6f, 0.6f, 0.9f}, true}};
    ASSERT_TRUE(open(House::Grid));
    core::SceneManager* scene = app->getSceneManager();
    arch::Storey* storey = scene->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStorey();
    const arch::Room* room = storey->getRooms().front();
    const math::Vector2f centre = room->getCentre();
    for (const Case& c : cases) {
        arch::ShallowObject piece;
        // 1.2 m along the plan's x from the lamp over the room's middle.
        piece.transform.position = {centre.x + 1.2f, centre.y, 0.0f};
        piece.bounds = math::AABB3f({-c.size.x / 2, -c.size.y / 2, 0.0f}, {c.size.x / 2, c.size.y / 2, c.size.z});
        piece.constraintKind = arch::Object::FreeStanding;
        piece.typeName = c.id;
        arch::Object* object = storey->createObjectWithoutCommand(piece);
        ASSERT_NE(object, nullptr) << c.id;
        object->setConstraintWithoutCommand(object->computeFloorConstraint());
        ASSERT_EQ(object->getConstraint().nodeList, room->contour()) << c.id << " stands outside the room";
        auto isPiece = [object](const core::ElementEntity* e) {
            return e && e->asObjectEntity() && e->asObjectEntity()->getObject() == object;
        };
        for (int quality : {0, 1})
            for (float hour : {12.0f, 0.0f}) {
                ASSERT_TRUE(enter3D(quality, hour));
                // From the lamp's side (scene (x, z) is plan (y, x)).
                app->getCameraManager()->setYaw(3.1415927f);
                if (c.top)
                    orbitAt({centre.y, c.size.z, centre.x + 1.2f}, -0.9f, 2.5f);
                else
                    orbitAt({centre.y, 1.4f, centre.x + 1.2f}, -0.2f, 2.0f);
                const std::string when = "-q" + std::to_string(quality) + "-" + std::to_string(int(hour));
                const std::string what = std::string(c.id) + when;
                const QImage image = picture(std::string(c.id) + "-lamp" + when + ".png");
                Labels labels;
                labels.pick(*scene);
                // The surface judged: the piece's highest points, or its nearest along the view.
                float best = c.top ? -1e9f : 1e9f;
                labels.forEach([&](int x, int y) {
                    if (!isPiece(elementOf(labels.at(x, y))))
                        return;
                    const math::Vector3<float> hit = labels.hitAt(x, y);
                    best = c.top ? std::max(best, hit.y) : std::min(best, hit.z);
                });
                Stats judged, walls;
                labels.forEach([&](int x, int y) {
                    const core::SubEntity* part = labels.at(x, y);
                    const core::ElementEntity* e = elementOf(part);
                    const math::Vector3<float> hit = labels.hitAt(x, y);
                    if (!e || !labels.inside(x, y, 2))
                        return;
                    if (isPiece(e)) {
                        if (c.top ? hit.y > best - 0.01f : hit.z < best + 0.01f)
                            judged.add(luminance(image.pixel(x, y)));
                    } else if (e->asWallEntity() && !part->hasProperty(core::SubEntity::PropertySunLit) &&
                               hit.y > 1.0f && hit.y < 1.8f) {
                        walls.add(luminance(image.pixel(x, y)));
                    }
                });
                ASSERT_GT(judged.count, 200) << what << ": the piece is hardly seen";
                ASSERT_GT(walls.count, 300) << what << ": the room's walls are hardly seen";
                EXPECT_GE(judged.mean(), 0.8 * walls.mean())
                    << what << ": the piece at " << judged.mean() << ", the room's walls at " << walls.mean();
            }
        storey->destroyObjectWithoutCommand(object);
    }
}

} // namespace
