#include "app/folders.h"

#include <filesystem>
#include <system_error>

namespace corvane::app {

namespace fs = std::filesystem;

namespace {

std::string existingSubfolder(const fs::path& base, const char* name) {
  std::error_code error;
  const fs::path folder = base / name;
  return fs::is_directory(folder, error) ? folder.string() : std::string();
}

}  // namespace

Folders resolveFolders(const std::string& workingFolder) {
  Folders folders;
  if (workingFolder.empty()) return folders;
  std::error_code error;
  const fs::path working = fs::absolute(workingFolder, error);
  if (error) return folders;
  folders.workingFolder = working.lexically_normal().string();
  if (folders.workingFolder.size() > 1 && folders.workingFolder.back() == '/')
    folders.workingFolder.pop_back();
  folders.toolkitFolder = existingSubfolder(folders.workingFolder, kToolkitFolderName);
  folders.settingFolder = existingSubfolder(folders.workingFolder, kSettingFolderName);
  return folders;
}

Folders resolveFoldersFromCurrent() {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  return error ? Folders{} : resolveFolders(current.string());
}

}  // namespace corvane::app
