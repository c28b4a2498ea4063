#pragma once
// The program's folders, fixed once at start-up: the working folder (the
// current folder when the program starts) and its Toolkit and Setting
// subfolders. A later change of the current folder does not move them.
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

}  // namespace corvane::app
