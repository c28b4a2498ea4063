// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts and captions that the firmware upgrade shows, shared by the
// dialogs and the command line.
#include <string>

#include "platform/translatable.h"
#include "link/device_lock.h"

namespace corvane::upgrade {

// Each text is an inline constexpr array, so the header can be included in many source files and
// still give the program one definition of it. The array form also needs CORVANE_TEXT to leave a
// string literal behind, because a char array cannot be initialised from a pointer or a function
// call.
inline constexpr char kCaptionError[] = CORVANE_TEXT("Error");
inline constexpr char kCaptionStop[] = CORVANE_TEXT("Stop");
inline constexpr char kCaptionSuccess[] = CORVANE_TEXT("Success");
inline constexpr char kCaptionInformation[] = CORVANE_TEXT("Information");
inline constexpr char kCaptionAttention[] = CORVANE_TEXT("Attention!");
inline constexpr char kCaptionWarning[] = CORVANE_TEXT("Warning....");
inline constexpr char kCaptionLocalDeviceType[] = CORVANE_TEXT("Local Device Type");

// The Main page's Upgrade Firmware action.
inline constexpr char kTextNoFirmwareType[] = CORVANE_TEXT("Cannot retrieve the firmware type of the local device.");
// Here the device type is known but not supported, while kTextNoFirmwareType covers a type that
// could not be read at all.
inline constexpr char kTextNoCapability[] =
    CORVANE_TEXT("This program cannot upgrade the firmware of this type of device.");
// This is a pointer and not an array, because it reuses the link layer's constant and an array
// cannot be initialised from another named text. Both names therefore show the same words, but
// sizeof gives the size of a pointer here, not the length of the text.
inline constexpr const char* kTextBusy = link::kDeviceBusyText;

// HomePlug AV.
inline constexpr char kTextReadConfigBlockError[] = CORVANE_TEXT("Error in ihpapi_ReadConfigurationBlock");
// The closing line break is part of the text, so anything appended starts on a new line.
inline constexpr char kTextSelectFiles[] = CORVANE_TEXT("Please select a PIB and Firmware files\n");
inline constexpr char kTextAvInstruction[] = CORVANE_TEXT("Please select appropriate Firmware and PIB files.");
inline constexpr char kTextAvQuestion[] =
    CORVANE_TEXT("Local Device is HomePlug AV Device\nMake sure you have selected correct files to upgrade firmware");
inline constexpr char kTextCannotOpenFirmware[] = CORVANE_TEXT("Unable to open firmware file");
inline constexpr char kTextWrongNvmHeader[] = CORVANE_TEXT("Wrong NVM Block Header");
inline constexpr char kTextCannotOpenPib[] = CORVANE_TEXT("Error in PIB file opening...");
inline constexpr char kTextPibOperation[] = CORVANE_TEXT("Error in PIB file Operation");
inline constexpr char kTextTransferNotStarted[] = CORVANE_TEXT("Upgrade failed. Operation aborted");
// Differs from kTextTransferNotStarted only by the final full stop, so an exact comparison tells
// the two apart.
inline constexpr char kTextUpgradeAborted[] = CORVANE_TEXT("Upgrade failed. Operation aborted.");
inline constexpr char kTextDeviceUpgraded[] = CORVANE_TEXT(" Device Upgraded\n Device will now reboot, do not remove power. ");
// Ok confirms the cancelling, not the upgrade, so a dialog must not treat Ok as "keep upgrading".
inline constexpr char kTextCancelWarning[] =
    CORVANE_TEXT("Cancelling Upgrade process may destroy the device. Click Ok to continue.");
inline constexpr char kTextUpgrading[] = CORVANE_TEXT("Upgrading firmware.....................");
inline constexpr char kTextPleaseWait[] = CORVANE_TEXT("Please wait this may take few seconds.....");
// The two adjacent literals have no comma between them, so they reach the macro as one argument
// and the compiler joins them into a single text.
inline constexpr char kTextNoBackup[] =
    CORVANE_TEXT("The current parameter block of the local device could not be read and kept as a backup.\n"
    "Go on with the upgrade without a backup?");

// A chip whose flash layout and upgrade flags this program does not know.
inline std::string unknownUpgradePathText(const std::string& chip) {
  return composedText(CORVANE_TEXT("The local adapter has a %1 chip. This program does not know how to upgrade the "
                                   "firmware of that chip generation, so nothing was written. Use the upgrade tool "
                                   "of the adapter's maker."),
                      {chip});
}

// HomePlug Turbo.
inline constexpr char kTextNoImage[] = CORVANE_TEXT("No Image File is selected");
inline constexpr char kTextResetFailed[] = CORVANE_TEXT("Reset Device to Secondary Loader Failed");
inline constexpr char kTextImageSendingFailed[] = CORVANE_TEXT("MAC Image Sending Failed");
inline constexpr char kTextCommitFailed[] = CORVANE_TEXT("Commit Module Failed");
inline constexpr char kTextVerifyFailed[] = CORVANE_TEXT("Verify Module Failed");
inline constexpr char kTextHardwareResetFailed[] = CORVANE_TEXT("Hardware Reset Failed");
inline constexpr char kTextTurboSuccess[] = CORVANE_TEXT("Firmware Update Successful");
inline constexpr char kTextCannotOpenImage[] = CORVANE_TEXT("Can not open Image file");
inline constexpr char kTextCannotOpenConfig[] = CORVANE_TEXT("Can not open Config file");
inline constexpr char kTextEmptyImage[] = CORVANE_TEXT("The Image file is empty");
// True only once the restart has taken place, so show it after that step.
inline constexpr char kTextBackToFirmware[] =
    CORVANE_TEXT("The device was restarted into its firmware. Check the files and try again.");
// The packet did not go out, whereas kTextNoResponse means that it was sent and no answer came.
inline constexpr char kTextSendingFailure[] = CORVANE_TEXT("Packet Sending Failure");
inline constexpr char kTextNoResponse[] = CORVANE_TEXT("Packet sent but no response");
inline constexpr char kTextImageVerifyFailed[] = CORVANE_TEXT("Mac Image Verification Failed");
inline constexpr char kTextIdentityVerifyFailed[] = CORVANE_TEXT("Identity Section Verification Failed");
inline constexpr char kTextOptionVerifyFailed[] = CORVANE_TEXT("Option section Verification Failed");
inline constexpr char kTextParamVerifyFailed[] = CORVANE_TEXT("Param Module Verification Failed");

}  // namespace corvane::upgrade
