// Whether a name a window gives itself names a program: a Wayland toplevel's app id, an X11
// window's WM_CLASS instance or class. One rule for both, so a program that is matched on
// one desktop is matched on the other.
#pragma once

#include <string>
#include <vector>

// Whether `windowName` names a program known by these names (the file names of its
// processes and of the entry's path), ignoring case: the window name is one of them or, in
// reverse-domain form, ends in one ("org.gnome.Nautilus" for "nautilus"), also with a name's
// extension left off ("panel" for "panel.sh") and a ".desktop" left off the window name.
bool WindowNameNamesProgram(const std::string& windowName, const std::vector<std::string>& names);
