// The catalogue's turning preview stands a model upright: the model files are z-up, the
// preview's scene y-up.
#include "Engine3D/GLFixture.h"

#include <memory>

#include "Engine3D/GL/TextureManager.h"
#include "GUI_QML/ObjectPreviewItem.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

namespace {

class ObjectPreviewGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), dir.path());
    }
    void TearDown() override { engine3D::TextureManager::instance().clear(); }

    dmvtest::ScratchDir dir;
    std::unique_ptr<platform::ResourcesManager> resources;
};

TEST_F(ObjectPreviewGLTest, ModelsStandUprightOnTheFloor)
{
    struct Case {
        const char* model;
        bool tall; // taller than it is wide and deep
    };
    for (const Case c : {Case{"bookcase", true}, Case{"coffee_table", false}}) {
        SCOPED_TRACE(c.model);
        qml::ObjectPreviewScene scene;
        scene.loadModel(std::string("Database/Models/") + c.model + ".mod");
        const math::AABB3<float> box = scene.modelBox();
        ASSERT_TRUE(box.isValid());
        const float across = box.maximum.x - box.minimum.x, up = box.maximum.y - box.minimum.y,
                    deep = box.maximum.z - box.minimum.z;
        if (c.tall) {
            EXPECT_GT(up, across);
            EXPECT_GT(up, deep);
        } else {
            EXPECT_LT(up, across);
            EXPECT_LT(up, deep);
        }
        // Standing on the floor, not hanging below it.
        EXPECT_NEAR(box.minimum.y, 0.0f, 0.05f);
    }
}

} // namespace
