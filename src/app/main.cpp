// VX Office: the program entry. Builds the application context over the real desktop platform
// and runs it; everything else lives in the components.
#include "app/OfficeShell.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "platform/gtk/GtkPlatform.h"
#include "webhost/AppContext.h"

int main(int argc, char** argv) {
    vx::GtkPlatform platform;
    vx::Paths paths = vx::Paths::forThisUser();
    vx::Settings settings(paths.configDir / "settings.json");
    vx::AppContext context{platform, paths, settings};
    vx::OfficeShell shell(context);
    return platform.run(argc, argv, [&] { shell.start(); }, {});
}
