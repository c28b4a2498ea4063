// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/folders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace corvane::app {

namespace fs = std::filesystem;

namespace {

// Turns a working folder into absolute paths and makes the per-user working folder ready for use.
// resolveFolders derives the Toolkit and Setting paths from one normalised base and leaves a path
// empty when its folder is not there. prepareUserWorkingFolder first picks the base from the
// environment, then creates the folders, then copies files and links tools one by one, gathering a
// single success flag. Failures of the checked calls come back as empty strings, false or nullopt.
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
  // Works on the text alone and keeps a trailing slash: /home/u/x/../work/ becomes /home/u/work/,
  // and the step below cuts it to /home/u/work. The size check there leaves the root folder / as
  // it is.
  folders.workingFolder = working.lexically_normal().string();
  if (folders.workingFolder.size() > 1 && folders.workingFolder.back() == '/')
    folders.workingFolder.pop_back();
  folders.toolkitFolder = existingSubfolder(folders.workingFolder, kToolkitFolderName);
  folders.settingFolder = existingSubfolder(folders.workingFolder, kSettingFolderName);
  return folders;
}

namespace {

// Copies one file under a temporary name first: an interrupted copy never looks finished.
bool seedFile(const fs::path& file, const fs::path& work) {
  std::error_code ec;
  const fs::path target = work / file.filename();
  // symlink_status does not follow links, so even a dangling link of that name counts as the
  // user's own and stays.
  if (fs::exists(fs::symlink_status(target, ec))) return true;
  const fs::path seeding = target.string() + ".seeding";
  if (fs::copy_file(file, seeding, fs::copy_options::overwrite_existing, ec)) {
    fs::rename(seeding, target, ec);
    if (!ec) return true;
  }
  // Reached when the copy or the rename failed; removes the partial file.
  fs::remove(seeding, ec);
  return false;
}

// Links one tool into Toolkit unless a tool of that name is there; replaces a dangling link.
bool linkTool(const fs::path& tool, const fs::path& toolkit) {
  std::error_code ec;
  const fs::path target = toolkit / tool.filename();
  // symlink_status looks at the link itself and exists at its target, so together they pick out a
  // link whose tool is gone. Without the removal, create_symlink would fail on the taken name.
  if (fs::is_symlink(fs::symlink_status(target, ec)) && !fs::exists(target, ec)) fs::remove(target, ec);
  if (fs::exists(fs::symlink_status(target, ec))) return true;
  fs::create_symlink(tool, target, ec);
  return !ec;
}

// canonical resolves links and the .. parts, so /usr/bin/../share/corvane becomes
// /usr/share/corvane. A missing folder gives an empty string, which prepareUserWorkingFolder
// skips.
std::string existingFolder(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) ? fs::canonical(folder, ec).string() : std::string();
}

}  // namespace

std::optional<std::string> prepareUserWorkingFolder(const std::string& makerFolder,
                                                    const std::string& toolkitFolder, std::string& error) {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (dataHome && dataHome[0] == '/') {
    base = dataHome;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local/share";  // unset or relative: the XDG default
  } else {
    error = "neither XDG_DATA_HOME nor HOME is set: give the working folder with --workdir";
    return std::nullopt;
  }
  const fs::path work = base / "corvane";
  std::error_code ec;
  // Makes only the parents. The last folder is left to mkdir below, so that it has mode 0700 from
  // the moment it exists.
  fs::create_directories(base, ec);
  // Owner-only: the device database holds device passwords and network keys.
  if (!fs::is_directory(work, ec) && ::mkdir(work.c_str(), 0700) != 0 && !fs::is_directory(work, ec)) {
    error = "cannot make the working folder " + work.string();
    return std::nullopt;
  }
  fs::create_directories(work / kToolkitFolderName, ec);
  // The next call overwrites ec, so each result goes into ok at once.
  bool ok = !ec;
  fs::create_directories(work / kSettingFolderName, ec);
  ok = ok && !ec;
  // A folder that cannot be opened yields no entries and does not count as a failure. The copy
  // call stands before && ok, so one failed file does not keep the others from being tried.
  if (!makerFolder.empty())
    for (const auto& entry : fs::directory_iterator(makerFolder, ec))
      if (entry.is_regular_file(ec)) ok = seedFile(entry.path(), work) && ok;
  if (!toolkitFolder.empty())
    for (const auto& entry : fs::directory_iterator(toolkitFolder, ec))
      if (entry.is_regular_file(ec) && ::access(entry.path().c_str(), X_OK) == 0)
        ok = linkTool(entry.path(), work / kToolkitFolderName) && ok;
  if (!ok) {
    error = "cannot prepare the working folder " + work.string();
    return std::nullopt;
  }
  return work.string();
}

std::string installedMakerFolder(const std::string& programPath) {
  return existingFolder(fs::path(programPath).parent_path() / "../share/corvane");
}

std::string installedToolkitFolder(const std::string& programPath) {
  return existingFolder(fs::path(programPath).parent_path() / "../libexec/corvane/toolkit");
}

Folders resolveFoldersFromCurrent() {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  return error ? Folders{} : resolveFolders(current.string());
}

}  // namespace corvane::app
