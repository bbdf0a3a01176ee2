// A byte source over a block of memory that hands its data out in pieces
// of a chosen size, each piece copied into a heap block of exactly that
// size: a scanner that looks past the piece it was given, or keeps a
// pointer into an earlier one, is caught by the address checker, and the
// piece boundaries fall inside tokens as the file reader's refills do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "token_scan.hpp"

namespace dmatrix::fuzz {

struct pieces {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t next = 0;   // offset of the first byte not yet handed out
  std::size_t base = 0;   // offset of the piece in hand
  std::size_t piece = 1;  // bytes per piece
  std::unique_ptr<unsigned char[]> held;
};

inline bool refill_piece(source& s) {
  auto& p = *static_cast<pieces*>(s.ctx);
  if (p.next == p.size) return false;
  const std::size_t len = std::min(p.piece, p.size - p.next);
  std::unique_ptr<unsigned char[]> fresh(new unsigned char[len]);
  std::memcpy(fresh.get(), p.data + p.next, len);
  p.held = std::move(fresh);
  p.base = p.next;
  p.next += len;
  s.cur = p.held.get();
  s.end = s.cur + len;
  return true;
}

inline source open_pieces(pieces& p, const std::uint8_t* data, std::size_t size, std::size_t piece) {
  p.data = data;
  p.size = size;
  p.next = 0;
  p.base = 0;
  p.piece = piece == 0 ? 1 : piece;
  p.held.reset();
  return source{nullptr, nullptr, refill_piece, &p};
}

// Offset in the data of the next byte the source will give.
inline std::size_t offset(const source& s, const pieces& p) {
  if (s.cur == nullptr) return 0;
  return p.base + static_cast<std::size_t>(s.cur - p.held.get());
}

}  // namespace dmatrix::fuzz
