// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/version_text.h"

#include <openssl/crypto.h>
#include <pcap/pcap.h>

#include "platform/version.h"

namespace corvane::app {

// Joins the program's version with those the libraries report at run time, so it names the
// libraries loaded, not the headers built against. extraLines goes in unchanged and must bring its
// own newlines.
std::string versionText(const std::string& program, const std::string& extraLines) {
  return program + " " + kProgramVersion + " (Corvane Utility)\n" + extraLines + pcap_lib_version() + "\n" +
         OpenSSL_version(OPENSSL_VERSION) + "\n" +
         "Copyright (C) 2026 Corvane Labs. License GPL-3.0-or-later: <https://www.gnu.org/licenses/gpl-3.0.html>\n";
}

}  // namespace corvane::app
