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
        ASSERT_TRUE(makeOffscreenGLCurrent()) << "no GL context";
        app->createManagers();
        app->initializeRenderEngine();
        ASSERT_TRUE(app->getRenderEngine()->initialized());
    }
};

} // namespace dmvtest
