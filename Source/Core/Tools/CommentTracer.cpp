/*
 * Turns an accepted tap that hits the ground into a new comment on the active storey. The comment
 * is created inside one transaction, then selected if a selection helper was given and an entity
 * is found for it. Once the transaction has ended, the selected tool is reset.
 */
#include "Core/Tools/CommentTracer.h"

#include <algorithm>
#include <limits>

#include "Architecture/Comment.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Tools/SelectionActions.h"
#include "Core/Tools/ToolGestures.h"
#include "Core/Tools/WireTracer.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

bool CommentTracer::onTap(const engine3D::GUIGestureState& gesture)
{
    arch::Storey* storey = toolGestures::activeStorey(m_context);
    math::Vector3<float> world;
    // These refusals come before the transaction begins, so a rejected tap records nothing.
    if (!acceptsGesture(gesture) || !storey || !groundPoint(m_context, gesture.gestureStart, world))
        return false;
    EditSession& session = m_context.getSession();
    Transaction add = session.begin("Add comment");
    arch::ShallowComment snapshot;
    // Plan axes: x from the scene's z, y from its x, height from its y.
    snapshot.position = {world.z, world.x, world.y};
    snapshot.color = {0.0f, 0.34f, 0.78f, 1.0f};
    snapshot.number = std::numeric_limits<std::int32_t>::max();
    arch::Comment* comment = storey->createComment(snapshot);
    // Without a helper or an entity the comment is still created, just not selected.
    if (m_selection)
        if (ElementEntity* entity = entityOfElement(m_context, comment))
            m_selection->select(entity);
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
        p->analyticsLogEvent("Add new comment", false);
    add.end(true);
    m_context.resetSelectedTool();
    return true;
}

} // namespace core
