// What the window tests of the Qt and the Win32 side share: small drill
// files, and the main window's behaviour as a table of user actions and the
// state the window must show after them.
#pragma once

#include <string>
#include <vector>

#include "tests/support/TestCases.h"

// Three tools numbered 7, 12 and 123; tool 7's points are not in the order
// the optimiser gives.
extern const char kThreeTools[];
// Four tools, one or two points each.
extern const char kFourTools[];
// Two tools.
extern const char kTwoTools[];

enum class Act { Load, CancelChooser, Tool, CtrlTool, Point, CtrlPoint, ShiftPoint, Optimize };

struct Step {
    Act act;
    int nArg;                // the row for Tool, CtrlTool, Point
    const char* szFile = ""; // for Load: "three", "four", "two", "missing" or "unreadable"
};

struct WindowCase : NamedCase {
    std::vector<Step> steps;
    int nSelTool;
    int nSelPoint;
    std::vector<std::string> toolRows; // "first|second" each
    std::vector<std::string> pointRows;
    std::vector<int> selectedTools;  // highlighted rows of the tools list
    std::vector<int> selectedPoints; // highlighted rows of the points list
    const char* szLabelFile;         // what control 1001 shows: a file key, or "" for the initial text
    std::vector<std::string> boxes;  // texts of the message boxes shown
    const char* szPreview;           // colours the preview must show: 'g' holes, 'y' the tool's, 'r' the point
};

extern const std::vector<WindowCase> kWindowCases;
