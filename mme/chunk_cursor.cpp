// SPDX-License-Identifier: GPL-3.0-or-later
#include "mme/chunk_cursor.h"

#include "mme/error_indicator.h"

namespace corvane::mme {

// Splits a caller-owned buffer into fixed-size chunks handed out by index. newChunkCursor starts
// before any chunk is fetched, so a walk begins with cursorChunk at 0 and goes on with
// cursorNextChunk, which steps from the stored index.
std::optional<ChunkCursor> newChunkCursor(const std::uint8_t* buffer, std::size_t length,
                                          std::size_t chunkSize) {
  if (!buffer || length == 0 || chunkSize == 0) {
    setLastError(kErrorRefused);
    return std::nullopt;
  }
  ChunkCursor cursor;
  cursor.start = buffer;
  cursor.end = length;
  cursor.totalLength = length;
  cursor.chunkSize = chunkSize;
  return cursor;
}

std::size_t cursorChunk(ChunkCursor& cursor, std::size_t n, const std::uint8_t*& data) {
  // Compared by division, so that a huge n cannot overflow n * chunkSize.
  if (cursor.chunkSize == 0 || n >= (cursor.end + cursor.chunkSize - 1) / cursor.chunkSize) {
    // chunkIndex keeps its last good value, so repeated cursorNextChunk calls past the end keep
    // failing instead of moving on.
    cursor.position = cursor.end;
    data = cursor.start + cursor.end;
    setLastError(kErrorTooSmall);
    return 0;
  }
  cursor.chunkIndex = n;
  cursor.position = n * cursor.chunkSize;
  data = cursor.start + cursor.position;
  // For 2,500 bytes in chunks of 1,024, chunk 2 starts at 2,048 and has 452 left.
  const std::size_t left = cursor.end - cursor.position;
  return left < cursor.chunkSize ? left : cursor.chunkSize;
}

std::size_t cursorNextChunk(ChunkCursor& cursor, const std::uint8_t*& data) {
  return cursorChunk(cursor, cursor.chunkIndex + 1, data);
}

std::size_t cursorOffset(const ChunkCursor& cursor) { return cursor.position; }

bool cursorAtEnd(const ChunkCursor& cursor, std::size_t n) { return cursor.position + n >= cursor.end; }

}  // namespace corvane::mme
