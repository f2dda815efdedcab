#pragma once
// Start-up of the updater: it runs only when the main program has left a
// version file beside it.
#include "updater/UpdaterConfig.h"

class ProgramLauncher;
class UpdaterPrompt;

// Shows the updater's window modally, or refuses without a version file.
// Returns the exit status (always 0).
int RunVantrel(const UpdaterConfig& config, UpdaterPrompt& prompt, ProgramLauncher& launcher);

// The refusal shown when there is no version file.
QString StandAloneRefusal();
