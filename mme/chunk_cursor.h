// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ChunkCursor: walks a caller's buffer in chunks of a fixed size (1,024 in
// all module transfers). It never owns the bytes and never points past them.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace corvane::mme {

inline constexpr std::size_t kTransferChunkSize = 1024;

struct ChunkCursor {
  const std::uint8_t* start = nullptr;
  std::size_t position = 0;  // offset of the current chunk from start
  std::size_t end = 0;       // total length
  std::size_t chunkIndex = 0;
  std::size_t totalLength = 0;
  std::size_t chunkSize = 0;
};

// None (code 22) for a missing buffer, zero length or zero chunk size.
std::optional<ChunkCursor> newChunkCursor(const std::uint8_t* buffer, std::size_t length,
                                          std::size_t chunkSize);
// Moves to chunk n, points data there and returns its length (the chunk size
// or what is left). A chunk at or past the end: 0, code 34, data at the end.
std::size_t cursorChunk(ChunkCursor& cursor, std::size_t n, const std::uint8_t*& data);
std::size_t cursorNextChunk(ChunkCursor& cursor, const std::uint8_t*& data);
std::size_t cursorOffset(const ChunkCursor& cursor);
// Whether position + n reaches the end.
bool cursorAtEnd(const ChunkCursor& cursor, std::size_t n);

}  // namespace corvane::mme
