// scorvane-jubilo: the desktop host. It settles its own environment before the toolkit starts (probe
// mode, the AppImage's WebKitGTK choice, graphics switches), then opens the game's window.
#include "host/src/lib/app.h"
#include "host/src/lib/environment.h"
#include "host/src/lib/prepare.h"

int main(int argc, char** argv) {
    if (host::isProbe(host::currentEnvironment())) host::runProbeMode();
    host::chooseWebkit(argv);
    host::applyGraphicsSwitches();
    return host::runApplication();
}
