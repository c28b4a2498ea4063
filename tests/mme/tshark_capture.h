// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frames written to a capture file and read back by tshark (Wireshark's
// HomePlug and HomePlug AV dissectors) as PDML, and the fields it shows.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mme_fixture.h"

namespace corvane::mme::testing {

// Turns frames into text that a test can search for dissected fields. dissect looks for tshark
// along PATH, writes the frames to a capture in a fresh temporary folder, runs tshark on it and
// returns the PDML; packets then cuts that text into one string per frame, and hasField searches
// such a string. The text is matched as plain strings, without an XML parser. An empty result can
// also mean that the folder could not be made or the command gave no output.
inline std::string findTshark() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/tshark";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

inline void put32(std::ofstream& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out.write(b, 4);
}

// A classic pcap file of Ethernet frames, each padded to 60 bytes as sent.
inline void writePcap(const std::filesystem::path& file, const std::vector<Bytes>& frames) {
  std::ofstream out(file, std::ios::binary);
  // This magic number tells a reader the byte order of the file. put32 writes each word low byte
  // first, so the file is the same on every host.
  put32(out, 0xA1B2C3D4);
  put32(out, 0x00040002);  // version 2.4
  put32(out, 0);
  put32(out, 0);
  put32(out, 65535);
  put32(out, 1);  // Ethernet
  // Takes each frame by value, so the padding does not reach the caller's frames.
  for (Bytes frame : frames) {
    if (frame.size() < 60) frame.resize(60, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(frame.size()));
    put32(out, static_cast<std::uint32_t>(frame.size()));
    out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
  }
}

inline std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  ::pclose(pipe);
  return output;
}

inline std::vector<std::string> packets(const std::string& pdml) {
  std::vector<std::string> out;
  for (std::size_t at = pdml.find("<packet>"); at != std::string::npos;) {
    const std::size_t end = pdml.find("</packet>", at);
    // If the closing tag is missing, end is npos: the rest of the text becomes the last packet and
    // the next search ends the loop.
    out.push_back(pdml.substr(at, end - at));
    at = pdml.find("<packet>", end);
  }
  return out;
}

inline bool hasField(const std::string& packet, const std::string& name, const std::string& show) {
  const std::string key = "<field name=\"" + name + "\"";
  // A field name can occur several times in a packet, so the search goes on until one occurrence
  // has the wanted value. The closing quote in the key keeps longer names from matching.
  for (std::size_t at = packet.find(key); at != std::string::npos; at = packet.find(key, at + 1)) {
    const std::size_t end = packet.find('>', at);
    // Looks no further than the opening tag, so the value of a nested field does not count.
    if (packet.substr(at, end - at).find("show=\"" + show + "\"") != std::string::npos) return true;
  }
  return false;
}

// The PDML of `frames` as tshark dissects them; empty when tshark is missing.
inline std::string dissect(const std::vector<Bytes>& frames) {
  const std::string tshark = findTshark();
  if (tshark.empty()) return {};
  // mkdtemp replaces the six X characters in place and therefore needs a writable array, not a
  // literal.
  char folder[] = "/tmp/corvane-dissect-XXXXXX";
  if (!::mkdtemp(folder)) return {};
  const std::filesystem::path file = std::filesystem::path(folder) / "frames.pcap";
  writePcap(file, frames);
  std::string pdml = run("'" + tshark + "' -r '" + file.string() + "' -T pdml 2>/dev/null");
  std::filesystem::remove_all(folder);
  return pdml;
}

}  // namespace corvane::mme::testing
