// Identifiers of the framework's own, for the program's resource script and
// its code alike: preprocessor definitions only.
#pragma once

// The help command (F1), routed to the application.
#define ID_HELP 0xE146

// The identifier of a control that nothing addresses.
#define IDC_STATIC (-1)
