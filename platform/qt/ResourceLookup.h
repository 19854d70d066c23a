// What the platform looks up among the program's resources, by identifier.
// The platform declares these three and never sees where they come from: the
// program defines them (res/), a test defines its own. Each answers "none"
// for an identifier it does not know.
#pragma once

#include <QIcon>
#include <QString>

#include "platform/qt/DialogTemplate.h"

// The dialog template with the identifier; nullptr for none.
const DialogTemplate* FindDialogTemplate(int nId);

// The string with the identifier; empty for none.
QString LoadResString(int nId);

// The icon with the identifier, every image it holds as one of its sizes; a
// null icon for none. Icons are shared: the caller keeps a copy and never
// frees anything.
QIcon LoadIcon(int nId);
