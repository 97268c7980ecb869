#include "platform/piece_reader.h"

#include <new>

namespace morax {

// Each piece is read when it is taken, on the caller's thread.
struct PieceReader::State {
  uint8_t piece[kPieceBytes];
};

PieceReader::PieceReader() = default;

PieceReader::~PieceReader() { Stop(); }

bool PieceReader::Start(ProgramFile& file) {
  if (!tried_allocation_) {
    tried_allocation_ = true;
    state_.reset(new (std::nothrow) State);
  }
  if (state_ == nullptr) return false;
  file_ = &file;
  return true;
}

std::span<const uint8_t> PieceReader::Take() {
  return {state_->piece, file_->ReadSome(state_->piece, kPieceBytes)};
}

void PieceReader::Stop() { file_ = nullptr; }

}  // namespace morax
