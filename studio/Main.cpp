/*
 * Generates the program's entry point, which hands control to wxWidgets.
 */
#include "studio/StudioApp.h"

wxIMPLEMENT_WXWIN_MAIN
