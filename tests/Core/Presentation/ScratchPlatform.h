#pragma once

#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/TestSupport.h"

namespace dmvtest {

// Platform folders inside a scratch folder, so that nothing touches the user's own.
inline platform::PlatformSpecificationsQtPlatforms::Locations scratchLocations(const ScratchDir& scratch)
{
    platform::PlatformSpecificationsQtPlatforms::Locations l;
    l.tempRoot = scratch.file("tmp");
    l.dataFolder = scratch.file("data");
    l.homeFolder = scratch.file("home");
    l.applicationDir = scratch.file("app/bin");
    return l;
}

} // namespace dmvtest
