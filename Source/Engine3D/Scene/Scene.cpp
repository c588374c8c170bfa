/*
 * Builds the scene's root node and its two suns, and hands render queue filling to the root. The
 * real sun hangs on no node here, while the impostor sits on a node of its own, aimed by a fixed
 * direction, and can move to a camera node and back.
 */
#include "Engine3D/Scene/Scene.h"

#include <algorithm>

#include "Engine3D/Light.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Math/Transform3.h"

namespace engine3D {

Scene::Scene()
{
    rootNode = new SceneNode();
    rootNode->setSceneRecursive(this);

    // The real sun always casts shadows; the impostor of the plan view never does.
    sunLight = new Light();
    sunLight->setActive(true);
    sunLight->setName("SunLight");
    sunLight->shadowBaseBias = 0.15f;
    impostorSunLight = new Light();
    impostorSunLight->setName("ImpostorSunLight");

    sunNode = new SceneNode();
    sunNode->setParent(rootNode);
    impostorSunLight->setSceneNode(sunNode);

    math::Transform3<float> t = sunNode->getTransform();
    const math::Vector3<float> direction(0.282216f, -0.940721f, 0.188144f);
    math::Transform3<float>::lookAt(t, t.position, t.position + direction, {0.0f, 1.0f, 0.0f});
    sunNode->setTransform(t);
}

Scene::~Scene()
{
    delete sunLight;
    // Must go before the root: a node deletes its children, so after the root this one would be
    // freed twice.
    delete sunNode;
    delete impostorSunLight;
    delete rootNode;
}

void Scene::moveImpostorToCamera(SceneNode* cameraNode)
{
    const auto& objects = sunNode->getObjects();
    // Moves from the sun node only; once on a camera, the light must return there before another
    // camera can take it.
    if (!cameraNode || std::find(objects.begin(), objects.end(), impostorSunLight) == objects.end())
        return;
    impostorSunLight->setSceneNode(cameraNode);
}

void Scene::moveImpostorToSunNode()
{
    const auto& objects = sunNode->getObjects();
    if (std::find(objects.begin(), objects.end(), impostorSunLight) != objects.end())
        return;
    impostorSunLight->setSceneNode(sunNode);
}

void Scene::fillRenderQueue(RenderQueue* queue, int pass, std::uint32_t mask)
{
    rootNode->updateRenderQueue(queue, pass, mask);
    impostorSunLight->renderShadowMap();
}

} // namespace engine3D
