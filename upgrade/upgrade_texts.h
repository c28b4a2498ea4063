#pragma once
// The texts and captions that the firmware upgrade shows, shared by the
// dialogs and the command line.
#include <string>

#include "link/device_lock.h"

namespace corvane::upgrade {

inline constexpr char kCaptionError[] = "Error";
inline constexpr char kCaptionStop[] = "Stop";
inline constexpr char kCaptionSuccess[] = "Success";
inline constexpr char kCaptionInformation[] = "Information";
inline constexpr char kCaptionAttention[] = "Attention!";
inline constexpr char kCaptionWarning[] = "Warning....";
inline constexpr char kCaptionLocalDeviceType[] = "Local Device Type";

// The Main page's Upgrade Firmware action.
inline constexpr char kTextNoFirmwareType[] = "Can not retrive firmware type of local device";
inline constexpr char kTextNoCapability[] =
    "Application does not have firmware upgrade capabilty for this type of devices";
inline constexpr const char* kTextBusy = link::kDeviceBusyText;

// HomePlug AV.
inline constexpr char kTextReadConfigBlockError[] = "Error in ihpapi_ReadConfigurationBlock";
inline constexpr char kTextSelectFiles[] = "Please select a PIB and Firmware files\n";
inline constexpr char kTextAvInstruction[] = "Please select appropriate Firmware and PIB files.";
inline constexpr char kTextAvQuestion[] =
    "Local Device is HomePlug AV Device\nMake sure you have selected correct files to upgrade firmware";
inline constexpr char kTextCannotOpenFirmware[] = "Unable to open firmware file";
inline constexpr char kTextWrongNvmHeader[] = "Wrong NVM Block Header";
inline constexpr char kTextCannotOpenPib[] = "Error in PIB file opening...";
inline constexpr char kTextPibOperation[] = "Error in PIB file Operation";
inline constexpr char kTextTransferNotStarted[] = "Upgrade failed. Operation aborted";
inline constexpr char kTextUpgradeAborted[] = "Upgrade failed. Operation aborted.";
inline constexpr char kTextDeviceUpgraded[] = " Device Upgraded\n Device will now reboot, do not remove power. ";
inline constexpr char kTextCancelWarning[] =
    "Cancelling Upgrade process may destroy the device. Click Ok to continue.";
inline constexpr char kTextUpgrading[] = "Upgrading firmware.....................";
inline constexpr char kTextPleaseWait[] = "Please wait this may take few seconds.....";
inline constexpr char kTextNoBackup[] =
    "The current parameter block of the local device could not be read and kept as a backup.\n"
    "Go on with the upgrade without a backup?";

// A chip whose flash layout and upgrade flags this program does not know.
inline std::string unknownUpgradePathText(const std::string& chip) {
  return "The local adapter has a " + chip +
         " chip. This program does not know how to upgrade the firmware of that chip generation, so nothing "
         "was written. Use the upgrade tool of the adapter's maker.";
}

// HomePlug Turbo.
inline constexpr char kTextNoImage[] = "No Image File is selected";
inline constexpr char kTextResetFailed[] = "Reset Device to Secondary Loader Failed";
inline constexpr char kTextImageSendingFailed[] = "MAC Image Sending Failed";
inline constexpr char kTextCommitFailed[] = "Commit Module Failed";
inline constexpr char kTextVerifyFailed[] = "Verify Module Failed";
inline constexpr char kTextHardwareResetFailed[] = "Hardware Reset Failed";
inline constexpr char kTextTurboSuccess[] = "Firmware Update Successful";
inline constexpr char kTextCannotOpenImage[] = "Can not open Image file";
inline constexpr char kTextCannotOpenConfig[] = "Can not open Config file";
inline constexpr char kTextEmptyImage[] = "The Image file is empty";
inline constexpr char kTextBackToFirmware[] =
    "The device was restarted into its firmware. Check the files and try again.";
inline constexpr char kTextSendingFailure[] = "Packet Sending Failure";
inline constexpr char kTextNoResponse[] = "Packet sent but no response";
inline constexpr char kTextImageVerifyFailed[] = "Mac Image Verification Failed";
inline constexpr char kTextIdentityVerifyFailed[] = "Identy Section Verification Failed";
inline constexpr char kTextOptionVerifyFailed[] = "Option section Verification Failed";
inline constexpr char kTextParamVerifyFailed[] = "Param Module Verification Failed";

}  // namespace corvane::upgrade
