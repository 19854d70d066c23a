#pragma once
// Resources of the application's chrome beyond res/Resources.h: the system
// command of the About entry. LoadIcon (AppResources.cpp) gives icon
// IDR_MAINFRAME: one 32x32 and one 16x16 image, 16 colours.
#include "res/Resources.h"

constexpr unsigned IDM_ABOUTBOX = 0x0010; // system command that opens the About box
