#pragma once

#include <gtest/gtest.h>

#include "Core/Application/ApplicationFixture.h"
#include "Engine3D/RenderEngine.h"
#include "support/OffscreenGL.h"

namespace dmvtest {

// The application's engine and resource paths up on a GL context, without its view.
class EngineApplicationTest : public ApplicationTest {
protected:
    void SetUp() override
    {
        AppBoot::Options options;
        options.stage = AppBoot::EStage::Engine;
        boot = std::make_unique<AppBoot>(*app, options);
        ASSERT_TRUE(boot->isStarted()) << "no GL context";
    }
};

} // namespace dmvtest
