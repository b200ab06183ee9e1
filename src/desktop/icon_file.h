// The program's icon as a file the desktop can show: the installed one
// when the program runs from its install prefix, else a copy written into
// the user's runtime folder. Named by a file:// URI, as MPRIS's artUrl and
// a notification's icon want it.
#pragma once

#include <string>

// "" when there is neither an installed icon nor a runtime folder to write to.
std::string iconFileUri();

// "file://" + the path, with every byte outside the unreserved set and "/"
// percent-encoded.
std::string fileUri(const std::string& path);
