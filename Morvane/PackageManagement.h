// What the files of the main window's package management share: the tabs and columns of its two
// rule lists, the way a rule row is drawn, the report of a package file that could not be
// written, and the letter folding of its name comparisons.
#pragma once

#include "ListCtrlPackage.h"

constexpr int FileTab = 0;
constexpr int RegistryTab = 1;

// Columns of the file list; column 0 stays empty and keeps the row.
constexpr int FilesNumColumn = 1;
constexpr int RecursiveColumn = 2;
constexpr int FolderColumn = 3;
constexpr int FileFormatColumn = 4;
constexpr char RecursiveShown[] = "Yes";

constexpr Colour Black = MakeColour(0, 0, 0);
constexpr Colour White = MakeColour(255, 255, 255);

constexpr char PackageNotWritten[] = "Package '%s' could not be written to '%s'.";
