#pragma once

#include <vector>

#include "Core/Presentation/PickCandidate.h"

namespace engine3D {
class Pickable;
} // namespace engine3D

namespace core {

class EditorContext;
class Entity;
class SubEntity;

// The main view's region picks, keyed by what the editor selects and drags.
class EntityPicking {
public:
    // The part a pickable belongs to; null for anything else.
    static SubEntity* subEntityOf(const engine3D::Pickable* pickable);
    // Everything seen within 2 mm of the point, best first, one candidate per sub-entity.
    static void pickSubEntities(const EditorContext& context, float x, float y, PickCandidateList& out);
    // The same per entity over the full region, leaving out the parts of the listed entities.
    static void pickEntities(const EditorContext& context, float x, float y, const std::vector<Entity*>& excluded,
                             PickCandidateList& out);
};

} // namespace core
