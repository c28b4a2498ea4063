// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's folders, fixed once at start-up: the working folder (the
// current folder when the program starts) and its Toolkit and Setting
// subfolders. A later change of the current folder does not move them.
#include <optional>
#include <string>

namespace corvane::app {

inline constexpr char kToolkitFolderName[] = "Toolkit";
inline constexpr char kSettingFolderName[] = "Setting";

struct Folders {
  std::string workingFolder;  // absolute; empty when the current folder is unknown
  std::string toolkitFolder;  // external tools; empty when the folder does not exist
  std::string settingFolder;  // QoS rule files; empty when the folder does not exist
};

// The folders below the given working folder (made absolute).
Folders resolveFolders(const std::string& workingFolder);
// The folders below the current folder.
Folders resolveFoldersFromCurrent();

// The per-user working folder, $XDG_DATA_HOME/corvane (~/.local/share/corvane
// when XDG_DATA_HOME is unset or relative), made ready as the launcher makes
// it: owner-only, with Toolkit and Setting folders, the maker's files that
// are missing copied in (the user's own are never replaced) and links to the
// installed Toolkit programs. makerFolder and toolkitFolder may be empty or
// missing. Nothing, with the reason in error, when it cannot be made.
std::optional<std::string> prepareUserWorkingFolder(const std::string& makerFolder,
                                                    const std::string& toolkitFolder, std::string& error);
// The installed maker's files and Toolkit programs as seen from the program
// at programPath (a build folder has neither: both empty then).
std::string installedMakerFolder(const std::string& programPath);
std::string installedToolkitFolder(const std::string& programPath);

}  // namespace corvane::app
