#include "Engine3D/Material.h"

#include "Engine3D/Scene/RenderGroup.h"

namespace engine3D {

// A render group of this frame must not keep the pass.
Material::~Material() { RenderableGroup::forgetPass(&pass); }

} // namespace engine3D
