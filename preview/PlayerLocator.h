#pragma once

#include <QString>
#include <QStringList>

class PreviewPlayerFactory;

// Finds the player module serving a class identifier and loads it. Modules are looked for in
// the installed plugin folder (<libdir>/quvantel/plugins, found from the executable's folder)
// and in the executable's folder, in that order: the installed program finds its module without
// listing the system's program folder (over a thousand files), and one run from the build tree,
// where no such plugin folder exists, finds the module beside it. A module is a Qt plugin whose
// metadata "ClassId" names the identifier.
namespace PlayerLocator {

QStringList searchPaths();
// Replaces the folders searched (an empty list restores the default ones).
void setSearchPaths(const QStringList& folders);

// Throws EOleSysError: "Class not registered" when no module serves the identifier, "Error in
// the DLL" when the module won't load, "No such interface supported" when it is no player.
// The module stays loaded for the rest of the program.
PreviewPlayerFactory* load(const QString& classId);

} // namespace PlayerLocator
