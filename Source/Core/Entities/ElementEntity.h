#pragma once

#include "Architecture/Element.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/Entity.h"
#include "Core/Entities/StoreyNodeListener.h"
#include "Utilities/Property.h"

namespace core {

class EditorContext;
class StoreyNode;
class ObjectEntity;
class PlanEntity;
class StructureEntity;
class RoomEntity;
class WallEntity;
class ControlPointEntity;
class NodeEntity;
class NodeListEntity;
class WireEntity;
class CommentEntity;

// The entity of one model element. The element's user pointer points back at it, which is how
// the site finds the entity of an element; a destroyed element is let go without being told.
class ElementEntity : public Entity, public arch::ElementListener, public arch::ElementBinding {
public:
    static constexpr std::uint32_t kRenderMask = 256u;

    ElementEntity(arch::Element* element, StoreyNode* node);
    ~ElementEntity() override;

    // The entity that shows the element; null for none (or no element).
    static ElementEntity* of(const arch::Element* element)
    {
        return element ? static_cast<ElementEntity*>(element->binding()) : nullptr;
    }

    virtual void setElement(arch::Element* element);
    virtual ObjectEntity* asObjectEntity() { return nullptr; }
    virtual PlanEntity* asPlanEntity() { return nullptr; }
    virtual StructureEntity* asStructureEntity() { return nullptr; }
    virtual RoomEntity* asRoomEntity() { return nullptr; }
    virtual WallEntity* asWallEntity() { return nullptr; }
    virtual ControlPointEntity* asControlPointEntity() { return nullptr; }
    virtual NodeEntity* asNodeEntity() { return nullptr; }
    virtual NodeListEntity* asNodeListEntity() { return nullptr; }
    virtual WireEntity* asWireEntity() { return nullptr; }
    virtual CommentEntity* asCommentEntity() { return nullptr; }
    virtual const ObjectEntity* asObjectEntity() const { return nullptr; }
    virtual const PlanEntity* asPlanEntity() const { return nullptr; }
    virtual const StructureEntity* asStructureEntity() const { return nullptr; }
    virtual const RoomEntity* asRoomEntity() const { return nullptr; }
    virtual const WallEntity* asWallEntity() const { return nullptr; }
    virtual const ControlPointEntity* asControlPointEntity() const { return nullptr; }
    virtual const NodeEntity* asNodeEntity() const { return nullptr; }
    virtual const NodeListEntity* asNodeListEntity() const { return nullptr; }
    virtual const WireEntity* asWireEntity() const { return nullptr; }
    virtual const CommentEntity* asCommentEntity() const { return nullptr; }

    void onValidChanged(arch::Element* element, bool valid) override;
    void onAddedToScene() override { Entity::onAddedToScene(); }
    // Follows the element's validity: the model does not broadcast it, so it is read here.
    void update() override;
    void onRemovedFromScene() override { Entity::onRemovedFromScene(); }

    // Tracked read; null when unbound or when the element was destroyed.
    arch::Element* getElement() const { return m_boundElement.get(); }
    StoreyNode* getStoreyNode() const { return m_storeyNode; }
    void setStoreyNode(StoreyNode* node) { m_storeyNode = node; }
    ArchitectureSite* getArchitectureSite() const;
    // The editor of the entity's storey node; an entity that asks for it has one.
    EditorContext& getContext() const;
    bool isElementValid() const;
    bool isStoreyNodeActive() const;
    // A selected entity that no longer shows leaves the selection (with any drag of it): what
    // is out of sight is neither edited nor deleted unseen.
    void leaveSelectionUnlessShown(bool shown);
    // How much of the entity's plan drawing shows against the storey edited (a recorded read
    // of it): 1 on that storey, 0.5 below it, 0 above it; -1 with none edited.
    float storeyPlanOpacity() const;
    // A storey above the one edited shows nothing in the plan: it would cover what is edited.
    bool isAboveEditedStorey() const { return storeyPlanOpacity() == 0.0f; }
    // A storey above the one edited stands aside in 3D as in the plan (it would hide the one
    // edited): not drawn, casting no shadow, never picked. A storey below is drawn, its plan
    // faded, but never picked: what is edited is the storey edited alone.
    void updateRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t mask) override;
    bool takesPartIn(int pass) const;
    // Words in the plan (names, lengths) are the storey edited's alone: a storey below, shown
    // faded under it, would write its own over the same places.
    bool isOnEditedStorey() const
    {
        const float opacity = storeyPlanOpacity();
        return opacity == 1.0f || opacity < 0.0f;
    }

    std::vector<SubEntity*>& getPrintableParts() { return m_printableParts; }
    // Untracked: whether the entity was last bound to the element (destroyed or not).
    bool isBoundTo(const arch::Element* element) const { return m_element.getStoredValue() == element; }
    // Scratch mark of the storey node's lists while they are rebuilt.
    std::uint64_t getListMark() const { return m_listMark; }
    void setListMark(std::uint64_t mark) { m_listMark = mark; }

    arch::Element* elementBinding();
    void onElementDirtyChanged();
    bool validityBinding();
    void onValidityChanged();
    float storeyFadeBinding();
    void onStoreyFadeChanged();
    bool storeyEditedBinding();
    void onStoreyEditedChanged();

protected:
    // Follows the storey edited: in the plan every part of a storey below takes its faded
    // opacity, as its walls do; outside the plan every part is whole. What may be picked and
    // selected follows too, parts made in a later frame included.
    void updateStoreyState()
    {
        m_storeyEdited.get();
        m_storeyFade.get();
    }
    // The entity's storey became the one edited or stopped being it (first called at the first
    // update): an entity made while another storey was edited, as when a project opens on its
    // top storey, is picked and selected once its own storey is.
    virtual void onStoreyActivityChanged(bool /*active*/) {}
    // The fade reached every part; kinds with entities of their own pass it on.
    virtual void onStoreyFadeApplied(float /*fade*/) {}

private:
    StoreyNode* m_storeyNode;
    utilities::BasicProperty<arch::Element*, ElementEntity, &ElementEntity::emptySlot> m_element{this, nullptr};
    utilities::DirtySlotProperty<arch::Element*, ElementEntity, &ElementEntity::elementBinding,
                                 &ElementEntity::emptySlot, &ElementEntity::onElementDirtyChanged>
        m_boundElement{this};
    std::vector<SubEntity*> m_printableParts;
    // The element whose listener list holds this entity.
    arch::Element* m_listenedElement = nullptr;
    bool m_validityKnown = false;
    std::uint64_t m_listMark = 0;
    utilities::Property<bool, ElementEntity, &ElementEntity::validityBinding, &ElementEntity::onValidityChanged>
        m_validity{this};
    utilities::Property<float, ElementEntity, &ElementEntity::storeyFadeBinding, &ElementEntity::onStoreyFadeChanged>
        m_storeyFade{this};
    utilities::Property<bool, ElementEntity, &ElementEntity::storeyEditedBinding, &ElementEntity::onStoreyEditedChanged>
        m_storeyEdited{this};
};

// Knows every element entity of the storey being edited: follows the current site and its
// active storey node, and replays additions and removals when either changes.
class ElementEntityInstanciationListener : public ArchitectureSiteManagerListener,
                                           public ArchitectureSiteListener,
                                           public StoreyNodeListener {
public:
    // It follows the sites of the context's site manager.
    explicit ElementEntityInstanciationListener(EditorContext& context);
    ~ElementEntityInstanciationListener() override;
    ElementEntityInstanciationListener(const ElementEntityInstanciationListener&) = delete;
    ElementEntityInstanciationListener& operator=(const ElementEntityInstanciationListener&) = delete;

    void onCurrentArchitectureSiteChanged(ArchitectureSite* site) override;
    void onArchitectureSiteAdded(ArchitectureSite*) override {}
    void onArchitectureSiteRemoved(ArchitectureSite* site) override;
    void onEntityAdded(ElementEntity* entity) override = 0;
    void onEntityRemoved(ElementEntity* entity) override = 0;
    void onStoreyNodeAdded(StoreyNode*) override {}
    void onStoreyNodeRemoved(StoreyNode* node) override;
    void onActiveStoreyNodeChanged(StoreyNode* node) override;

    ArchitectureSite* getCurrentSite() const { return m_currentSite; }
    StoreyNode* getCurrentStoreyNode() const { return m_currentStoreyNode; }

protected:
    // A base constructor cannot reach the derived class's handlers: the most derived
    // constructor calls this last to take up the current site and hear its storey's entities.
    void followCurrentSite();
    // A derived destructor that wants to hear the removals of its storey calls this first;
    // the base destructor detaches without telling a half-destroyed object anything.
    void detachFromScene();

private:
    EditorContext& m_context;
    ArchitectureSite* m_currentSite = nullptr;
    StoreyNode* m_currentStoreyNode = nullptr;
    bool m_registered = false;
};

} // namespace core
