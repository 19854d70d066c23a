// Dialog templates and an icon made for the platform's tests. They are what
// the Qt side's look-ups (platform/qt/ResourceLookup.h) find in this test
// program, which links no application resources.
#pragma once

#include <QImage>

#include "platform/qt/ResourceLookup.h"

// Not visible at creation, with a modal frame: an icon static, a text, a
// default OK button and a Cancel button.
constexpr int IDD_TEST_HIDDEN = 1;
// Visible at creation, placed at (10, 20) dialog units, with a modal frame.
constexpr int IDD_TEST_VISIBLE = 2;
// Frames: a minimise box; a maximise box; a sizing border with both boxes.
constexpr int IDD_TEST_MINIMIZE = 3;
constexpr int IDD_TEST_MAXIMIZE = 4;
constexpr int IDD_TEST_RESIZABLE = 5;
// A button and a list view, for binding controls to members.
constexpr int IDD_TEST_CONTROLS = 6;

// Controls of the templates.
constexpr int IDC_TEST_ICON = 101;    // shows IDI_TEST
constexpr int IDC_TEST_NO_ICON = 102; // names an icon that does not exist
constexpr int IDC_TEST_BUTTON = 103;
constexpr int IDC_TEST_LIST = 104;

// The test icon: one 32 x 32 and one 16 x 16 image, each of one colour.
constexpr int IDI_TEST = 7;
QImage TestIconImage(int nSize);
