#pragma once

namespace arch {
class Comment;
class ControlPoint;
class Object;
class Plan;
class Room;
class Wall;
class Wire;
} // namespace arch

namespace core {

class ElementEntity;
class StoreyNode;
struct Services;

// The one place a storey node gets the entity of each element kind from: each kind's own
// entity class, or without a GL context (model-only tests and tools) a plain element entity,
// bound to its element and drawing nothing.
class ElementEntityFactory {
public:
    virtual ~ElementEntityFactory() = default;

    virtual ElementEntity* createWallEntity(arch::Wall* wall, StoreyNode* node);
    virtual ElementEntity* createControlPointEntity(arch::ControlPoint* point, StoreyNode* node);
    virtual ElementEntity* createRoomEntity(arch::Room* room, StoreyNode* node);
    virtual ElementEntity* createObjectEntity(arch::Object* object, StoreyNode* node);
    virtual ElementEntity* createPlanEntity(arch::Plan* plan, StoreyNode* node);
    virtual ElementEntity* createWireEntity(arch::Wire* wire, StoreyNode* node);
    virtual ElementEntity* createCommentEntity(arch::Comment* comment, StoreyNode* node);
    // Whether a pooled wall entity already wears the wall's face materials; the wall entity
    // knows its faces, a plain entity has none to compare.
    virtual bool wallFacesMatch(const ElementEntity* entity, const arch::Wall* wall) const;

    // The factory of the services, else the built-in one.
    static ElementEntityFactory& of(const Services& services);
};

} // namespace core
