#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/Application/ApplicationFixture.h"
#include "Core/Application/DeveloperModule.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "support/OffscreenGL.h"

namespace {

using core::DeveloperModule;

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
        ASSERT_TRUE(startOnTarget(64, 48)) << "no GL context";
        dayTime = std::make_unique<core::DayTimeManager>(app->getContext(), nullptr);
        module = std::make_unique<DeveloperModule>(*app);
        module->addListener(&effects);
    }
    void TearDown() override
    {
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
    ASSERT_EQ(effects.events.size(), 2u);
    EXPECT_EQ(effects.events[0], std::string("lightScattering ") + (module->getLightScattering() ? "1" : "0"));
    EXPECT_EQ(effects.events[1], "lightScattering 1");
    EXPECT_EQ(module->getLightScattering(), dayTime->isLightScatteringEnabled());

    effects.events.clear();
    module->setSSAO(false);
    ASSERT_FALSE(effects.events.empty());
    EXPECT_EQ(effects.events.back(), "ssao 0");
    EXPECT_FALSE(module->getSSAO());
}

TEST_F(DeveloperModuleGLTest, EngineSwitchesSetTheirOwnBitOnly)
{
    engine3D::RenderEngine* engine = app->getRenderEngine();
    const std::uint32_t before = engine->flags();
    module->setNormalMaps(!module->getNormalMaps());
    EXPECT_EQ(engine->flags() ^ before, DeveloperModule::kNormalMapsBit);
    module->setPhongLighting(!module->getPhongLighting());
    EXPECT_EQ(engine->flags() ^ before, DeveloperModule::kNormalMapsBit | DeveloperModule::kPhongBit);
    module->setNormalMaps(!module->getNormalMaps());
    module->setPhongLighting(!module->getPhongLighting());
    EXPECT_EQ(engine->flags(), before);
    EXPECT_EQ(effects.events.size(), 4u);
}

} // namespace
