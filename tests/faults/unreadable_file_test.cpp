// SPDX-License-Identifier: GPL-3.0-or-later
// A file that opens but cannot be read (here a folder of the same name) is
// treated as missing, not as an empty file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/scripted_user_interface.h"
#include "store/database.h"
#include "support/temp_folder.h"
#include "store/vendor_table.h"

namespace corvane::test {
namespace {

TEST(UnreadableFile, FolderInPlaceOfAFileIsNotRead) {
  TempFolder folder;
  const std::string path = folder.file("Corvane Utility.data");
  std::filesystem::create_directory(path);
  std::vector<std::uint8_t> bytes{1, 2, 3};
  EXPECT_FALSE(readWholeFile(path, bytes));
  EXPECT_TRUE(bytes.empty());

  ScriptedUserInterface ui;
  store::DeviceDatabase db(path, ui);
  std::int32_t card = 3;
  auto cards = std::make_unique<discovery::CardNetworks>();
  EXPECT_EQ(db.loadDatabase(card, *cards), store::LoadResult::FreshStart);
  EXPECT_EQ(card, 0);

  store::VendorTable vendors;
  EXPECT_FALSE(vendors.loadVendorTable(path));
}

}  // namespace
}  // namespace corvane::test
