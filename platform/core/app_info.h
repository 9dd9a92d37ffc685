// Facts about the running application: version, platform, and the no-op hooks the game calls.
#pragma once

#include <string>

namespace platform::app {

std::string Version();   // the project version the build was made from, e.g. "0.1.0"
std::string Platform();  // "Linux" on desktop builds, "Web" in the browser
bool IsEditor();         // always false: there is no authoring tool around the game
void CollectGarbage();   // a no-op: memory is freed as it goes

}  // namespace platform::app
