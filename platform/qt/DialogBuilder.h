// Turns a dialog template into Qt widgets. Dialog units become pixels
// through the dialog font's metrics, as the Win32 dialog manager does, so a
// template lays out the same on any font and screen.
#pragma once

#include <vector>

#include <QRect>

#include "platform/qt/DialogFont.h"
#include "platform/qt/DialogTemplate.h"

class QWidget;

// A rectangle in dialog units in pixels: each of x, y, cx, cy rounded on its own.
QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy);

// Gives `dialog` the template's caption, font, window flags and client size.
// Returns the base units of that font.
DialogBaseUnits ApplyWindowTemplate(QWidget& dialog, const DialogTemplate& tpl);

// Creates the template's controls as children of `dialog`, in template order,
// which becomes the tab order, and returns them in that order: a QPushButton
// for a button, a CQtListView for a list view, a QLabel for a static. Every
// control carries its identifier in the property "controlId".
std::vector<QWidget*> BuildControls(QWidget& dialog, const DialogTemplate& tpl, const DialogBaseUnits& units);

// The identifier of a control made by BuildControls; IDC_STATIC for another widget.
int ControlId(const QWidget* pWidget);
