// Where the program's files live. The program names its files the Windows
// way ("C:\list.txt"); the drive root is mapped to the user's data folder,
// $XDG_DATA_HOME/radio-vl/ (default ~/.local/share/radio-vl/), and
// backslashes become slashes.
#pragma once

#include <string>

// The program's data folder, without a trailing slash. Read from the
// environment at every call, so tests can point it at a temporary folder.
std::string dataFolder();

// "C:\list.txt" -> "<dataFolder>/list.txt". A name without a drive keeps its
// place (backslashes still become slashes); an empty name stays empty.
std::string mapWindowsPath(const std::string& name);
