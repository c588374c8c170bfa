#pragma once

#include "Core/Presentation/Services.h"
#include "Core/Presentation/SkinManager.h"
#include "Math/Vector4.h"

namespace core {

class CameraManager;
class EditorContext;

// What the entities ask of the running program, each with the answer they take when the
// program part is missing (model-only tests, tools): tracked reads where the source is bound.
class SceneQueries {
public:
    // The context's edition mode.
    static int editionMode(const EditorContext& context);
    // The thumbnail manager's capture; none without one.
    static int capturingMode(const Services& services);
    // The perspective camera state; orbiting without a camera manager.
    static int perspectiveState(const EditorContext& context);
    // A skin colour, its alpha replaced when `alpha` is not negative; white without skins.
    static math::Vector4<float> skinColour(const Services& services, SkinManager::Color SkinManager::*member,
                                           float alpha = -1.0f);
    static bool isPrintMode(int mode);
};

} // namespace core
