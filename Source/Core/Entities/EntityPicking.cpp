/*
 * Turns region picks of the view into lists keyed by sub-entity or by entity. Both pick methods
 * hand EditorContext a key function, and both keys rest on subEntityOf, so a pickable that belongs
 * to no sub-entity gets a null key either way.
 */
#include "Core/Entities/EntityPicking.h"

#include <typeinfo>

#include "Core/Entities/Entity.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Presentation/EditorContext.h"
#include "Engine3D/Scene/RenderableEntity.h"

namespace core {

namespace {

const void* subEntityKey(const engine3D::Pickable* pickable) { return EntityPicking::subEntityOf(pickable); }

const void* entityKey(const engine3D::Pickable* pickable)
{
    SubEntity* part = EntityPicking::subEntityOf(pickable);
    return part ? static_cast<const void*>(part->getOwner()) : nullptr;
}

} // namespace

SubEntity* EntityPicking::subEntityOf(const engine3D::Pickable* pickable)
{
    // The owner is cast without a further check, so the recorded type has to match first. The
    // comparison is exact: an owner recorded under a derived type is turned down.
    if (!pickable || !pickable->getOwner() || !pickable->getOwnerType() || *pickable->getOwnerType() != typeid(SubEntity))
        return nullptr;
    return static_cast<SubEntity*>(pickable->getOwner());
}

void EntityPicking::pickSubEntities(const EditorContext& context, float x, float y, PickCandidateList& out)
{
    context.pickInRadius(x, y, &subEntityKey, out);
}

void EntityPicking::pickEntities(const EditorContext& context, float x, float y, const std::vector<Entity*>& excluded,
                                 PickCandidateList& out)
{
    std::vector<engine3D::Pickable*> exclusions;
    // Null entities are skipped, as are parts without a pickable.
    for (Entity* entity : excluded) {
        if (!entity)
            continue;
        for (const auto& entry : entity->getSubEntities())
            for (std::size_t i = 0; i < entry.second->getRenderableCount(); ++i)
                if (engine3D::RenderableEntity* renderable = entry.second->getRenderableEntity(i))
                    if (renderable->getPickable())
                        exclusions.push_back(renderable->getPickable());
    }
    context.pickAllInRadius(x, y, exclusions, &entityKey, out);
}

} // namespace core
