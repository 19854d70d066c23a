// What the Qt side looks up among the program's resources, by identifier.
// It declares these and never sees where they come from: the program defines
// them (res/), a test defines its own. Each answers "none" for an identifier
// it does not know.
#pragma once

#include <vector>

#include <QIcon>
#include <QString>

#include "platform/qt/DialogTemplate.h"

// The dialog template with the identifier; nullptr for none.
const DialogTemplate* FindDialogTemplate(int nId);

// The string with the identifier; empty for none.
QString FindString(int nId);

// The icon with the identifier, every image it holds as one of its sizes; a
// null icon for none.
QIcon FindIcon(int nId);

// A key that is a command: FVIRTKEY and the modifiers FCONTROL, FSHIFT and
// FALT, the virtual key ('A' to 'Z', VK_F1 and so on) and the command.
struct Accelerator {
    int fVirt;
    int nKey;
    UINT nCmd;
};

// The accelerator table with the identifier; empty for none.
std::vector<Accelerator> FindAccelerators(int nId);
