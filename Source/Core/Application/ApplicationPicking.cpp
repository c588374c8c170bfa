// Picking under the pointer, as the editor context and the entities key it.
#include "Core/Application/Application.h"
#include "Core/Entities/EntityPicking.h"
#include "Core/Presentation/EditorContext.h"

namespace core {

float Application::pickRadiusPixels() { return EditorContext::pickRadiusPixels(); }

engine3D::Pickable* Application::pickAt(float x, float y, math::Vector3<float>* worldPoint)
{
    return m_context->pickAt(x, y, worldPoint);
}

void Application::pickInRadius(float x, float y, PickCandidateList& out)
{
    EntityPicking::pickSubEntities(*m_context, x, y, out);
}

void Application::pickAllInRadius(float x, float y, const std::vector<Entity*>& excludedEntities,
                                  PickCandidateList& out)
{
    EntityPicking::pickEntities(*m_context, x, y, excludedEntities, out);
}

} // namespace core
