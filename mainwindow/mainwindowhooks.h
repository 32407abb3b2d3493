#pragma once
// Connects the layers below to the main window and the category window: start-up and the
// end of the program (frame/startup.h) and the helpers that place windows over the main
// window (common/window.h). The program installs this once, before Main runs.
void installMainWindowHooks();
