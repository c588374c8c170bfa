/*
 * Runs text entities on a live GL context and checks when they load their font, when they rebuild
 * and what size they report. Before the first update() a text has no width. After it, a changed
 * text is rebuilt at once and an unchanged one is not, which the rebuild counter shows. The
 * fixture's settings are shared with the editor context, so a skin change made on them reaches the
 * text at its next update().
 */
#include "Engine3D/GLFixture.h"

#include <memory>
#include <string>

#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/Font.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Platform/ResourcesManager.h"
#include "support/EditorFixture.h"
#include "support/TestSupport.h"

using core::TextEntity;

namespace {

class TextEntityGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), dir.path());
        settings.setSkin("First");
        // The context gets its settings before the text is built on it, with a skin already chosen
        // for the first update.
        editor.context.services().settings = &settings;
        text = std::make_unique<TextEntity>(&editor.context);
        text->setFont("NotoSans-Regular.ttf", 20.0f);
    }
    void TearDown() override { text.reset(); }

    dmvtest::ScratchDir dir;
    std::unique_ptr<platform::ResourcesManager> resources;
    core::Settings settings;
    dmvtest::Editor editor;
    std::unique_ptr<TextEntity> text;
};

TEST_F(TextEntityGLTest, TheFontArrivesWithTheFirstUpdate)
{
    EXPECT_EQ(text->getKind(), static_cast<std::uint32_t>(core::Entity::KindText));
    text->setText("Kitchen");
    // The text is set but there is no font yet to measure it with, so the width stays at zero
    // until update().
    EXPECT_EQ(text->getTextWidth(), 0.0f);
    float width = 0.0f;
    float height = 0.0f;
    // Until then the part answers with its atlas texture.
    ASSERT_TRUE(text->getTextureSize(text->getTextSubEntity(), width, height));
    EXPECT_EQ(width, static_cast<float>(engine3D::Font::kAtlasSide));

    text->update();
    ASSERT_NE(text->getFont(), nullptr);
    EXPECT_GT(text->getTextWidth(), 0.0f);
    EXPECT_TRUE(text->getTextureSize(text->getTextSubEntity(), width, height));
    // Once the text has been built the same call answers 1 by 1, where it gave the side of the
    // atlas before.
    EXPECT_EQ(width, 1.0f);
    EXPECT_EQ(height, 1.0f);
    engine3D::RenderableEntity* renderable = text->getTextSubEntity()->getRenderableEntity(0);
    ASSERT_NE(renderable, nullptr);
    ASSERT_NE(renderable->getGeometry(), nullptr);
    EXPECT_GT(renderable->getGeometry()->vertexCount(), 0u);
}

TEST_F(TextEntityGLTest, TheSameTextOrAlignmentAgainDoesNotRebuild)
{
    text->update();
    text->setText("3.40 m");
    text->setHorizontalAlignment(2);
    // Read after the first update and after both setters, so that only the repeated values can
    // move it. The vertical alignment, not set before, is expected to cause no rebuild either.
    const std::uint64_t rebuilds = text->getRebuildCount();
    text->setText("3.40 m");
    text->setHorizontalAlignment(2);
    text->setVerticalAlignment(1);
    text->update();
    EXPECT_EQ(text->getRebuildCount(), rebuilds);
    text->setText("3.41 m");
    // Read without another update(): once the font is there, the rebuild happens inside setText().
    EXPECT_EQ(text->getRebuildCount(), rebuilds + 1);
}

TEST_F(TextEntityGLTest, ALineBreakGivesTwoLineHeights)
{
    text->update();
    ASSERT_NE(text->getFont(), nullptr);
    text->setText("a");
    const float one = text->getTextHeight();
    text->setText("a\nb");
    const float lineHeight = text->getFont()->height();
    ASSERT_GT(lineHeight, 0.0f);
    EXPECT_GT(text->getTextHeight(), one);
    // The tolerance is half a line, so anything from 1.5 to 2.5 line heights passes, while a
    // height of one line or three would fail.
    EXPECT_NEAR(text->getTextHeight(), 2.0f * lineHeight, 0.5f * lineHeight);
}

TEST_F(TextEntityGLTest, AnEmptyTextKeepsItsRenderable)
{
    text->update();
    text->setText("x");
    engine3D::RenderableEntity* renderable = text->getTextSubEntity()->getRenderableEntity(0);
    text->setText("");
    // Clearing the text leaves the renderable object in place, so a pointer taken earlier still
    // leads to the current one.
    EXPECT_EQ(text->getTextSubEntity()->getRenderableEntity(0), renderable);
    EXPECT_EQ(text->getTextWidth(), 0.0f);
}

TEST_F(TextEntityGLTest, ASkinChangeReReadsTheFont)
{
    text->setText("Hall");
    text->update();
    engine3D::Font* font = text->getFont();
    const std::uint64_t rebuilds = text->getRebuildCount();
    settings.setSkin("Second");
    text->update();
    EXPECT_EQ(text->getFont(), font);
    // The change of skin costs exactly two rebuilds in a single update(), although the font that
    // comes back is the same object.
    EXPECT_EQ(text->getRebuildCount(), rebuilds + 2);
}

TEST_F(TextEntityGLTest, VisibilityIsTheTextsOwn)
{
    text->setVisible(false);
    EXPECT_FALSE(text->isVisible());
    EXPECT_FALSE(text->getTextSubEntity()->isVisible());
    text->setVisible(true);
    EXPECT_TRUE(text->isVisible());
    // Components outside 0 to 1 go in here and the update below has to cope with them. The
    // resulting colour is not checked.
    text->setColor(2.0f, -1.0f, 0.5f, 1.0f);
    text->setRenderableScalar(-1001.0f);
    text->update();
    // The scalar arrives unchanged as the sort key of the renderable behind the text.
    EXPECT_EQ(text->getTextSubEntity()->getRenderableEntity(0)->getRenderable()->getSortKey(), -1001.0f);
}

TEST_F(TextEntityGLTest, PhonesAndTabletsRasteriseSmaller)
{
    dmvtest::ScratchDir scratch;
    platform::PlatformSpecificationsQtPlatforms device(dmvtest::scratchLocations(scratch));
    // Constructing the device makes it the global instance, so the switches made on it below are
    // the ones pixelScale() follows.
    ASSERT_EQ(platform::PlatformSpecifications::instance(), &device);
    const float desktop = TextEntity::pixelScale();
    ASSERT_GT(desktop, 0.0f);
    // Each switch moves on to another device type: the first to a phone at 0.45 of the desktop
    // scale, the second to a type at 0.7.
    device.SwitchDeviceType();
    ASSERT_EQ(device.getDeviceType(), platform::DeviceTypePhone);
    EXPECT_FLOAT_EQ(TextEntity::pixelScale(), 0.45f * desktop);

    // A size no other test uses: the font cache keeps the first scale of a size.
    TextEntity label(nullptr);
    // The label has no editor context and must still get its font, at the scale of the device type
    // in force when it is loaded.
    label.setFont("NotoSans-Regular.ttf", 13.0f);
    label.update();
    ASSERT_NE(label.getFont(), nullptr);
    EXPECT_FLOAT_EQ(label.getFont()->scale(), 0.45f * desktop);

    device.SwitchDeviceType();
    EXPECT_FLOAT_EQ(TextEntity::pixelScale(), 0.7f * desktop);
}

} // namespace
