// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The length checks that the dialogs make before they use a typed device
// password or network name: 4 to 24 bytes of any kind, or an error box.
// (validatePassword in keys.h also checks the characters, silently.)
#include "platform/translatable.h"
#include <cstddef>
#include <string_view>

#include "platform/user_interface.h"

namespace corvane::security {

inline constexpr std::size_t kMinPasswordLength = 4;
inline constexpr std::size_t kMaxPasswordLength = 24;

inline constexpr char kInvalidEntryCaption[] = CORVANE_TEXT("Invalid Entry");
inline constexpr char kInvalidDevicePasswordText[] =
    CORVANE_TEXT("The Device Password Entered is Invalid.\nPlease check it and try again.");
inline constexpr char kInvalidNetworkNameText[] =
    CORVANE_TEXT("The Network Name Entered is Invalid.\nPlease Enter a Network Name between 4 and 24 characters");
// Keys are derived from the name's bytes, and other programs type the same
// name on other computers: only what every keyboard gives the same way.
inline constexpr char kNetworkNameCharactersText[] =
    CORVANE_TEXT("The Network Name Entered is Invalid.\nA network name may hold only plain ASCII characters: "
    "letters A-Z and a-z without accents, digits, spaces and punctuation. "
    "Please enter a network name of 4 to 24 such characters.");

// The length counts the bytes before the first NUL, as in a text field.
bool checkDevicePasswordLength(UserInterface& ui, std::string_view text);
bool checkNetworkNameLength(UserInterface& ui, std::string_view text);

}  // namespace corvane::security
