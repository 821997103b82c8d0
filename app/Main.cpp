/*
 * Supplies the platform's main function, which hands control to wxWidgets.
 */
#include "app/Application.h"

wxIMPLEMENT_WXWIN_MAIN
