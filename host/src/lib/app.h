// The application proper: one window holding one web view that plays the page carried inside the
// executable, with the bridge's three commands.
#pragma once

namespace host {

// Runs until the window closes or the page asks to quit; the process's exit status.
int runApplication();

}  // namespace host
