/*
 * Sets up an application, a site manager on its context and one created site, and takes them down
 * again. The application listens to the manager, so it must outlive every site.
 */
#pragma once

#include <memory>

#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "support/EditorFixture.h"

namespace dmvtest {

// An application with one current site, so that command groups reach its history.
struct EditorSite {
    EditorSite()
    {
        handOverTestManagers(application->getContext());
        sites->addListener(application.get());
        site = sites->createArchitectureSite();
    }
    ~EditorSite()
    {
        sites->removeAllArchitectureSites();
        // The context lives longer than the manager, so its pointer is cleared before the members
        // are destroyed.
        application->getContext().services().sites = nullptr;
    }
    EditorSite(const EditorSite&) = delete;
    EditorSite& operator=(const EditorSite&) = delete;

    std::unique_ptr<core::Application> application = std::make_unique<core::Application>();
    // Needs the application's context, so it must be declared after it.
    std::unique_ptr<core::ArchitectureSiteManager> sites = std::make_unique<core::ArchitectureSiteManager>(nullptr, application->getContext());
    core::ArchitectureSite* site = nullptr;
};

} // namespace dmvtest
