// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message-box captions that more than one part of the program shows,
// defined once here so that every box with the same purpose has the same
// caption (and one translation).
#include "platform/translatable.h"

namespace corvane {

inline constexpr char kCaptionAttention[] = CORVANE_TEXT("Attention!");
inline constexpr char kCaptionInformation[] = CORVANE_TEXT("Information");
inline constexpr char kCaptionError[] = CORVANE_TEXT("Error");
inline constexpr char kCaptionProblem[] = CORVANE_TEXT("Problem Occurred");

}  // namespace corvane
