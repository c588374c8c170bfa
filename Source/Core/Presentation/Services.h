#pragma once

namespace core {

class ArchitectureSiteManager;
class CameraManager;
class DatabaseManager;
class DayTimeManager;
class ElementEntityFactory;
class Localizer;
class ObjectBooleanManager;
class ProjectManager;
class SceneManager;
class SceneRegistry;
class Settings;
class SkinManager;
class ThumbnailManager;

// The program's managers, for the code that needs more of them than its editor context
// answers itself. The program fills it as it makes each one; each stays null where the
// program (a model-only test, a tool) runs without it, and users take the answer they take
// for a missing manager. Not owned.
struct Services {
    Settings* settings = nullptr;
    Localizer* localizer = nullptr;
    SkinManager* skins = nullptr;
    ProjectManager* projects = nullptr;
    ObjectBooleanManager* booleans = nullptr;
    DatabaseManager* catalogue = nullptr;
    // The scene's, from when the scene is made.
    SceneManager* scene = nullptr;
    // What the entities tell the scene of themselves, implemented by the scene manager.
    SceneRegistry* sceneRegistry = nullptr;
    CameraManager* camera = nullptr;
    ArchitectureSiteManager* sites = nullptr;
    DayTimeManager* dayTime = nullptr;
    // With the view, from the program's initialisation.
    ThumbnailManager* thumbnails = nullptr;
    // What makes the storeys' element entities; null for the built-in one.
    ElementEntityFactory* entityFactory = nullptr;
};

// A manager that goes leaves the services, unless they hold another one by then.
template <typename Manager> void forget(Manager*& held, const Manager* going)
{
    if (held == going)
        held = nullptr;
}

} // namespace core
