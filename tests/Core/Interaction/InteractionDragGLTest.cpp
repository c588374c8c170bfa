#include <GL/glew.h>

#include <gtest/gtest.h>

#include "Architecture/Comment.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Core/Application/EngineFixture.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/CommentEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Interaction/GUIInteractionComponent.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/Scene/SceneNode.h"

namespace {

using InteractionDragGLTest = dmvtest::EngineApplicationTest;

// An entity that leaves the storey while it is dragged (its creation undone) takes the drag
// along: the component keeps no pointer to it or to its parts.
TEST_F(InteractionDragGLTest, ARemovedEntityEndsItsDragAndIsForgotten)
{
    app->projectOpen = true;
    app->createSceneManager();
    core::ArchitectureSite* site = core::ArchitectureSiteManager::instance()->createArchitectureSite();
    core::GUIInteractionComponent component(app->getContext(), nullptr);

    arch::ShallowComment snapshot;
    core::Transaction edit = app->getSession().begin("Edit");
    arch::Comment* comment = site->getActiveStorey()->createComment(snapshot);
    core::Transaction edit2 = app->getSession().begin("Edit");
    arch::Comment* other = site->getActiveStorey()->createComment(snapshot);
    edit2.end(true);
    edit.end(true);
    core::CommentEntity* dragged = nullptr;
    core::CommentEntity* target = nullptr;
    for (core::ElementEntity* entity : site->getActiveStoreyNode()->getEntities())
        if (core::CommentEntity* c = entity->asCommentEntity())
            (c->getComment() == comment ? dragged : target) = c;
    ASSERT_NE(dragged, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(other, nullptr);
    dragged->update();
    target->update();

    component.setObjectDrag(dragged, dragged->getMarkerPart(), nullptr, {10, 10});
    component.setMaterialTarget(target->getMarkerPart());
    app->undo();
    EXPECT_EQ(component.getDraggedEntity(), nullptr);
    EXPECT_EQ(component.getDragGrip(), nullptr);
    EXPECT_EQ(component.getMaterialTarget(), nullptr);
    // Moving the camera afterwards touches nothing that is gone.
    component.onCameraMoved({});
    app->getSceneManager()->clear();
}

// Border scrolling moves the camera under a dragged catalogue object: the object keeps its
// place relative to the camera, in the scene's axes (the plan's x runs along the scene's z,
// its y along the scene's x), at its own altitude and without an undo step.
TEST_F(InteractionDragGLTest, ADraggedObjectTravelsWithTheCamera)
{
    app->projectOpen = true;
    app->createSceneManager();
    core::ArchitectureSite* site = core::ArchitectureSiteManager::instance()->createArchitectureSite();
    core::GUIInteractionComponent component(app->getContext(), nullptr);
    arch::ShallowObject snapshot;
    snapshot.transform.position = {1, 0, 2};
    core::Transaction edit3 = app->getSession().begin("Edit");
    arch::Object* object = site->getActiveStorey()->createObject(snapshot);
    edit3.end(true);
    ASSERT_NE(object, nullptr);
    auto* entity = core::ElementEntity::of(object);
    ASSERT_NE(entity, nullptr);
    core::CameraManager* camera = core::CameraManager::instance();
    camera->getCameraNode()->setPosition({0, 10, 0});
    component.setObjectDrag(entity, nullptr, nullptr, {10, 10});
    const std::size_t steps = app->getUndoStack()->size();

    camera->getCameraNode()->setPosition({3, 10, -1});
    component.onCameraMoved({});
    EXPECT_EQ(object->getTransform().position, math::Vector3f(0, 3, 2));
    EXPECT_EQ(app->getUndoStack()->size(), steps);
    component.abortDrag();
    camera->getCameraNode()->setPosition({9, 10, 9});
    component.onCameraMoved({});
    EXPECT_EQ(object->getTransform().position, math::Vector3f(0, 3, 2)) << "no drag, no move";
    app->getSceneManager()->clear();
}

} // namespace
