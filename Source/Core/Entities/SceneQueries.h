#pragma once

#include "Core/Presentation/SkinManager.h"
#include "Math/Vector4.h"

namespace core {

class CameraManager;

// What the entities ask of the running program, each with the answer they take when the
// program part is missing (model-only tests, tools): tracked reads where the source is bound.
class SceneQueries {
public:
    // The application's edition mode; the plan without an application.
    static int editionMode();
    // The thumbnail manager's capture; none without one.
    static int capturingMode();
    // The application's camera manager, else the process-wide one.
    static CameraManager* cameraManager();
    // The perspective camera state; orbiting without a camera manager.
    static int perspectiveState();
    // A skin colour, its alpha replaced when `alpha` is not negative; white without skins.
    static math::Vector4<float> skinColour(SkinManager::Color SkinManager::*member, float alpha = -1.0f);
    static bool isPrintMode(int mode);
};

} // namespace core
