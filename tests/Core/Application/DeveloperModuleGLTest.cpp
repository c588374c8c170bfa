/*
 * Checks the developer switches that need a real graphics context: light scattering and ambient
 * occlusion, the render engine's flag bits, and the debug texture drawn over the window. The first
 * fixture boots the application on an offscreen target and puts a day-time manager and a module on
 * top, which are taken down in the opposite order. Effect switches are judged by the events a
 * listener hears, engine switches by the bits that changed, and the overlay by reading back a
 * pixel of a rendered frame.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "Core/Application/ApplicationFixture.h"
#include "Core/Application/DeveloperModule.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Engine3D/FramebufferTarget.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "support/AppBoot.h"
#include "support/OffscreenGL.h"

namespace {

using core::DeveloperModule;

// Writes each effect notice as a name and 1 or 0, in order of arrival, so a test can tell who
// spoke first as well as what was said.
class Effects : public core::DeveloperModuleListener {
public:
    void onLightScatteringChanged(DeveloperModule*, bool v) override { add("lightScattering", v); }
    void onLensFlareChanged(DeveloperModule*, bool v) override { add("lensFlare", v); }
    void onSSAOChanged(DeveloperModule*, bool v) override { add("ssao", v); }
    void onNormalMapsChanged(DeveloperModule*, bool v) override { add("normalMaps", v); }
    void onPhongLightingChanged(DeveloperModule*, bool v) override { add("phong", v); }
    void add(const std::string& name, bool value) { events.push_back(name + (value ? " 1" : " 0")); }
    std::vector<std::string> events;
};

// The running application with a day-time manager, and a module that hears it.
class DeveloperModuleGLTest : public dmvtest::ApplicationTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body but TearDown still runs, with the manager
        // and the module null; resetting those is harmless.
        ASSERT_TRUE(startOnTarget(64, 48)) << "no GL context";
        // The manager exists before the module, so the effect switches have something to act on.
        dayTime = std::make_unique<core::DayTimeManager>(app->getContext(), nullptr);
        module = std::make_unique<DeveloperModule>(*app);
        module->addListener(&effects);
    }
    void TearDown() override
    {
        // Reverse order of construction: the module holds a reference to the application, and the
        // application was started on the target, so the target goes last.
        module.reset();
        dayTime.reset();
        app.reset();
        target.reset();
    }
    std::unique_ptr<core::DayTimeManager> dayTime;
    std::unique_ptr<DeveloperModule> module;
    Effects effects;
};

TEST_F(DeveloperModuleGLTest, AnEffectSwitchIsHeardFromTheManagerThenFromTheModule)
{
    module->setLightScattering(true);
    // One call gives two events. The manager's notice, relayed first, carries the state in effect,
    // hence the comparison with the getter; the module's own echo carries the value asked for.
    ASSERT_EQ(effects.events.size(), 2u);
    EXPECT_EQ(effects.events[0], std::string("lightScattering ") + (module->getLightScattering() ? "1" : "0"));
    EXPECT_EQ(effects.events[1], "lightScattering 1");
    EXPECT_EQ(module->getLightScattering(), dayTime->isLightScatteringEnabled());

    effects.events.clear();
    module->setSSAO(false);
    ASSERT_FALSE(effects.events.empty());
    // Only the last event is fixed, since the number of notices before the module's echo is left
    // open here.
    EXPECT_EQ(effects.events.back(), "ssao 0");
    EXPECT_FALSE(module->getSSAO());
}

TEST_F(DeveloperModuleGLTest, EngineSwitchesSetTheirOwnBitOnly)
{
    engine3D::RenderEngine* engine = app->getRenderEngine();
    const std::uint32_t before = engine->flags();
    module->setNormalMaps(!module->getNormalMaps());
    // The exclusive or with the earlier flags leaves just the bits that differ, so a switch that
    // touched a neighbouring bit would fail here.
    EXPECT_EQ(engine->flags() ^ before, DeveloperModule::kNormalMapsBit);
    module->setPhongLighting(!module->getPhongLighting());
    EXPECT_EQ(engine->flags() ^ before, DeveloperModule::kNormalMapsBit | DeveloperModule::kPhongBit);
    module->setNormalMaps(!module->getNormalMaps());
    module->setPhongLighting(!module->getPhongLighting());
    // Toggling both back must restore the whole word, whatever the flags were at the start.
    EXPECT_EQ(engine->flags(), before);
    EXPECT_EQ(effects.events.size(), 4u);
}

// A separate fixture, because the test boots the application itself with a window type whose
// overlay members it can reach.
class DeveloperOverlayGLTest : public dmvtest::ApplicationTest {};

// The debug-texture switch shows the window's overlay, in the upper right of the view.
TEST_F(DeveloperOverlayGLTest, TheDebugTextureSwitchShowsTheWindowsOverlay)
{
    using Window = dmvtest::FramebufferTarget<engine3D::RenderWindow, 64, 48>;
    Window* window = nullptr;
    dmvtest::AppBoot::Options options;
    // Called during the boot. The fixture's target owns the window; the raw pointer is kept only
    // to reach the overlay and to grab the image, and is null until the boot has run.
    options.makeTarget = [&] {
        target = std::make_unique<Window>();
        window = static_cast<Window*>(target.get());
        window->setSize(64, 48);
        return window;
    };
    boot = std::make_unique<dmvtest::AppBoot>(*app, options);
    ASSERT_TRUE(boot->isStarted()) << "no GL context";
    GLuint names[2] = {0, 0};
    glGenTextures(2, names);
    // Name 1 is the overlay's "no texture" value: take another.
    const GLuint magenta = names[0] == 1 ? names[1] : names[0];
    const unsigned char pixel[4] = {255, 0, 255, 255};
    // The texture is bound inside a saved state, so the driver's bindings are as before once the
    // state is popped.
    engine3D::RenderDriver::pushState();
    engine3D::RenderDriver::bindTexture(0, engine3D::TextureHandle(magenta));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    engine3D::RenderDriver::popState();
    window->overlayTexture = engine3D::TextureHandle(magenta);

    auto module = std::make_unique<DeveloperModule>(*app);
    const auto overlayShown = [&](const char* name) {
        app->render();
        // In a 64 by 48 image, column 52 and row 8 lie in the upper right, where the overlay is
        // drawn. The single magenta texel fills it, so an exact colour match is enough.
        const QColor c = window->grab(scratch.file(name)).pixelColor(52, 8);
        return c.red() == 255 && c.green() == 0 && c.blue() == 255;
    };
    EXPECT_FALSE(overlayShown("off.png"));
    module->setDebugTexture(true);
    EXPECT_TRUE(module->getDebugTexture());
    EXPECT_TRUE(overlayShown("on.png"));
    module->setDebugTexture(false);
    // The flag is checked as well as the picture, so a failure shows whether the switch or the
    // drawing went wrong.
    EXPECT_FALSE(window->showOverlay);
    EXPECT_FALSE(overlayShown("off_again.png"));
    module.reset();
    // Both names are released, though only one was ever given an image.
    glDeleteTextures(2, names);
}

} // namespace
