/*
 * Ties a scene entity to an architectural element, and reports the entities of the active storey
 * to a listener as sites and storeys change. The entity and its element point at each other, so
 * setElement, elementBinding and onElementDirtyChanged keep both directions in step, also when the
 * element dies first. Validity, fade and storey activity are properties: a binding method computes
 * the value and an on...Changed method applies it. The listener follows a chain from site manager
 * to current site to active storey node, and a change higher up first empties what hangs below it.
 */
#include "Core/Entities/ElementEntity.h"

#include "Core/Entities/SelectionModel.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/EditorContext.h"

namespace core {

ElementEntity::ElementEntity(arch::Element* element, StoreyNode* node)
    : Entity(KindElement, node ? &node->getContext() : nullptr), m_storeyNode(node)
{
    setVisibilityMask(kRenderMask);
    setElement(element);
}

ElementEntity::~ElementEntity() { setElement(nullptr); }

// Also serves as the detach path, with null, from the destructor. The old element loses its back
// pointer before the new one gets it; when both are the same element, it is cleared and then set
// again.
void ElementEntity::setElement(arch::Element* element)
{
    if (arch::Element* bound = m_boundElement.get())
        bound->setBinding(nullptr);
    // Passing the same element again keeps the registration, so the listener is not added twice.
    if (m_listenedElement && m_listenedElement != element) {
        m_listenedElement->removeListener(this);
        m_listenedElement = nullptr;
    }
    if (element != m_element.getStoredValue())
        m_element.set(element);
    if (element) {
        element->setBinding(this);
        // An element already marked destroyed may still be stored, but it is not listened to.
        if (!m_listenedElement && !element->isDestroyed()) {
            element->addListener(this);
            m_listenedElement = element;
        }
    }
    m_boundElement.get();
}

arch::Element* ElementEntity::elementBinding()
{
    arch::Element* element = m_element.get();
    if (!element || element->isDestroyed())
        return nullptr;
    // Takes the back pointer again if it was cleared or given to another entity since the last
    // evaluation.
    if (element->binding() != this)
        element->setBinding(this);
    return element;
}

void ElementEntity::onElementDirtyChanged()
{
    arch::Element* element = m_element.getStoredValue();
    // Changes of a living element end here; the rest handles destruction alone.
    if (!element || !element->isDestroyed())
        return;
    // The element is inside its destructor: only its base is still there to be told.
    if (m_listenedElement == element) {
        element->removeListener(this);
        m_listenedElement = nullptr;
    }
    m_element.set(nullptr);
}

void ElementEntity::onValidChanged(arch::Element* element, bool valid)
{
    if (element && element == m_boundElement.get())
        setVisible(valid);
}

bool ElementEntity::validityBinding() { return isElementValid(); }

void ElementEntity::onValidityChanged()
{
    // The first evaluation only learns the state: a fresh entity is shown already.
    if (!m_validity.getStoredValue() || m_validityKnown)
        setVisible(m_validity.getStoredValue());
    // An element found invalid at the first evaluation is still hidden at once; a valid one causes
    // no setVisible call until a later change.
    m_validityKnown = true;
}

void ElementEntity::update()
{
    m_validity.get();
    updateStoreyState();
    Entity::update();
}

float ElementEntity::storeyFadeBinding()
{
    const float opacity = storeyPlanOpacity();
    const bool plan = m_storeyNode && getContext().getEditionModeState() == EditionModeStateEditionMode2D;
    // A negative opacity means no storey comparison was possible and gives full opacity, as does
    // any mode other than 2D. In 2D, 0.5 passes through as 0.5 and 0 as 0.
    return plan && opacity >= 0.0f ? opacity : 1.0f;
}

void ElementEntity::onStoreyFadeChanged()
{
    const float fade = m_storeyFade.getStoredValue();
    utilities::ScopedCaptureOff off;
    setSubEntitiesOpacityFactor(fade);
    onStoreyFadeApplied(fade);
}

bool ElementEntity::storeyEditedBinding()
{
    ArchitectureSite* site = getArchitectureSite();
    // Without a storey node the site is null too, so two null nodes never compare as edited.
    return site && site->getActiveStoreyNode() == m_storeyNode;
}

void ElementEntity::onStoreyEditedChanged()
{
    utilities::ScopedCaptureOff off;
    onStoreyActivityChanged(m_storeyEdited.getStoredValue());
}

bool ElementEntity::takesPartIn(int pass) const
{
    const float opacity = storeyPlanOpacity();
    if (opacity == 0.0f)
        return false;
    const bool below = opacity > 0.0f && opacity < 1.0f;
    // An opacity of 0.5 is drawn but cannot be picked, 0 is left out of every pass, and 1 or the
    // unknown value -1 takes part in all of them. The edition mode plays no part here.
    return pass != engine3D::RENDER_PASS_PICKING || !below;
}

void ElementEntity::updateRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t mask)
{
    if (takesPartIn(pass))
        Entity::updateRenderQueue(queue, pass, mask);
}

ArchitectureSite* ElementEntity::getArchitectureSite() const
{
    return m_storeyNode ? m_storeyNode->getArchitectureSite() : nullptr;
}

// Needs a storey node, since the pointer is not checked; callers test m_storeyNode first.
EditorContext& ElementEntity::getContext() const { return m_storeyNode->getContext(); }

bool ElementEntity::isElementValid() const
{
    arch::Element* element = getElement();
    return element && element->isValid();
}

void ElementEntity::leaveSelectionUnlessShown(bool shown)
{
    if (shown || !isSelected() || !m_storeyNode)
        return;
    // Often reached while a binding is read: the selection's change is no read of it.
    utilities::ScopedCaptureOff off;
    EditorContext& context = getContext();
    // The selection tool ends a drag of it first; without the tool, the selection alone goes.
    context.clearSelection();
    if (isSelected())
        context.getSelection().clear(true);
}

bool ElementEntity::isStoreyNodeActive() const { return m_storeyNode && m_storeyNode->isActive(); }

// Returns -1 when the storeys cannot be compared, 1 for the active storey itself, 0 for a higher
// one and 0.5 for the others. With the active storey at altitude 3, an entity at 6 gets 0 and one
// at 0 gets 0.5; a different storey at the same altitude also gets 0.5.
float ElementEntity::storeyPlanOpacity() const
{
    ArchitectureSite* site = getArchitectureSite();
    StoreyNode* active = site ? site->getActiveStoreyNode() : nullptr;
    if (!active || !m_storeyNode->getStorey() || !active->getStorey())
        return -1.0f;
    if (active == m_storeyNode)
        return 1.0f;
    return active->getStorey()->getAltitude() < m_storeyNode->getStorey()->getAltitude() ? 0.0f : 0.5f;
}

// ---------------------------------------------------------------------------------------------

ElementEntityInstanciationListener::ElementEntityInstanciationListener(EditorContext& context) : m_context(context)
{
    if (ArchitectureSiteManager* manager = m_context.getServices().sites) {
        manager->addListener(this);
        m_registered = true;
    }
}

// The constructor just registers with the manager; this call takes up the site that is already
// current, along with the entities of its active storey.
void ElementEntityInstanciationListener::followCurrentSite()
{
    if (ArchitectureSiteManager* manager = m_context.getServices().sites)
        onCurrentArchitectureSiteChanged(manager->getCurrentArchitectureSite());
}

ElementEntityInstanciationListener::~ElementEntityInstanciationListener() { detachFromScene(); }

// Can be called repeatedly, since each pointer or flag is reset once its registration is gone.
// Unlike a storey change, it sends no onEntityRemoved.
void ElementEntityInstanciationListener::detachFromScene()
{
    // Neither the storey node nor the site may call a destroyed listener.
    if (m_currentStoreyNode) {
        m_currentStoreyNode->removeListener(this);
        m_currentStoreyNode = nullptr;
    }
    if (m_currentSite) {
        m_currentSite->removeListener(this);
        m_currentSite = nullptr;
    }
    if (m_registered) {
        if (ArchitectureSiteManager* manager = m_context.getServices().sites)
            manager->removeListener(this);
        m_registered = false;
    }
}

void ElementEntityInstanciationListener::onCurrentArchitectureSiteChanged(ArchitectureSite* site)
{
    if (m_currentSite) {
        // Leaves the old storey before the site is replaced, so its entities are reported as
        // removed first.
        onActiveStoreyNodeChanged(nullptr);
        m_currentSite->removeListener(this);
    }
    m_currentSite = site;
    if (site) {
        site->addListener(this);
        onActiveStoreyNodeChanged(site->getActiveStoreyNode());
    }
}

void ElementEntityInstanciationListener::onArchitectureSiteRemoved(ArchitectureSite* site)
{
    if (site != m_currentSite || !site)
        return;
    onActiveStoreyNodeChanged(nullptr);
    site->removeListener(this);
    m_currentSite = nullptr;
}

void ElementEntityInstanciationListener::onStoreyNodeRemoved(StoreyNode* node)
{
    if (node && node == m_currentStoreyNode)
        onActiveStoreyNodeChanged(nullptr);
}

// Null means no active storey. Passing the current node again reports its entities as removed and
// then as added.
void ElementEntityInstanciationListener::onActiveStoreyNodeChanged(StoreyNode* node)
{
    if (StoreyNode* old = m_currentStoreyNode) {
        old->removeListener(this);
        for (std::size_t i = 0; i < old->getEntities().size(); ++i)
            onEntityRemoved(old->getEntities()[i]);
    }
    m_currentStoreyNode = node;
    if (node) {
        // The size is read again on each turn, so an entity appended during onEntityAdded is still
        // reached. Listening starts after the loop, which keeps such an entity from being
        // announced a second time by the node.
        for (std::size_t i = 0; i < node->getEntities().size(); ++i)
            onEntityAdded(node->getEntities()[i]);
        node->addListener(this);
    }
}

} // namespace core
