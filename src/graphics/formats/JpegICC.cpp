/*
 * Walks a JPEG's segments from the stream's position and gathers the profile chunks in a map keyed
 * by sequence number. Data is emptied first and filled only at the end, once the set proves
 * complete, so each early return leaves it empty. The stream isn't moved back afterwards;
 * LoadJpegStore does that itself.
 */
#include "graphics/formats/JpegICC.h"

#include <cstring>
#include <map>

#include "files/Log.h"
#include "files/Stream.h"

namespace {
const char IccIdentifier[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};

bool HasLength(uint8_t M) { return (M >= 0xC0 && M <= 0xCF) || (M >= 0xE0 && M <= 0xEF) || (M >= 0xDA && M <= 0xDD) || M == 0xFE; }

String Num(int64_t V) {
  const std::string S = std::to_string(V);
  return String(S.begin(), S.end());
}
}  // namespace

void ExtractICC(TByteArray& Data, TStream* Stream) {
  Data.clear();
  const int64_t Start = Stream->GetPosition();
  if (Stream->GetSize() - Start > MaxAllowedJpegSize) return;
  std::map<uint8_t, TByteArray> Chunks;  // by sequence number
  uint8_t ChunkCount = 0;
  bool First = true;
  for (;;) {
    uint8_t B = 0;
    if (Stream->ReadBuffer(&B, 1) != 1) {
      Log->Str(u"Jpeg Marker expected");
      break;
    }
    if (B != 0xFF) {
      Log->Str(u"Error: marker expected at " + Num(Stream->GetPosition() - 1 - Start));
      break;
    }
    uint8_t M = 0;
    if (Stream->ReadBuffer(&M, 1) != 1) break;
    while (M == 0xFF) {
      Log->Str(u"Error: duplicate $FF encountered at " + Num(Stream->GetPosition() - 1 - Start));
      if (Stream->ReadBuffer(&M, 1) != 1) return;
    }
    if (First) {
      if (M != 0xD8) break;
      First = false;
      continue;
    }
    // Stays 0 for markers without a length field, so the walk goes on directly behind them.
    uint16_t Len = 0;
    if (HasLength(M)) {
      uint8_t L[2] = {};
      if (Stream->ReadBuffer(L, 2) == 2) Len = uint16_t(L[0] << 8 | L[1]);
      // The stored length counts its own two bytes: 16 means 14 bytes follow.
      Len = uint16_t(Len - 2);
    }
    // 14 bytes are the least a chunk needs: the 12-byte identifier, its sequence number and the
    // chunk count.
    if (M == 0xE2 && Len >= 14) {
      uint8_t Head[14];
      // Fixed before anything is read, so the walk resumes at the segment's end however much of it
      // was consumed.
      const int64_t Next = Stream->GetPosition() + Len;
      if (Stream->ReadBuffer(Head, 14) == 14 && std::memcmp(Head, IccIdentifier, 12) == 0 && Head[12] > 0) {
        TByteArray Part(size_t(Len - 14));
        const int32_t Got = Part.empty() ? 0 : Stream->ReadBuffer(Part.data(), int32_t(Part.size()));
        // The first chunk with a given number wins; a later duplicate is ignored.
        if (Got == int32_t(Part.size()) && !Chunks.count(Head[12])) {
          Chunks[Head[12]] = std::move(Part);
          ChunkCount = std::max(ChunkCount, Head[13]);
        }
      }
      Stream->SetPosition(Next);
    } else {
      Stream->SetPosition(Stream->GetPosition() + Len);
    }
    if (M == 0xDA || M == 0) break;
  }
  // Sequence numbers run from 1 to the count the chunks declare.
  if (Chunks.empty() || Chunks.size() != ChunkCount || Chunks.begin()->first != 1 || Chunks.rbegin()->first != ChunkCount)
    return;
  // The map yields the parts by number, whatever their order in the file. Chunks 1 and 3 of 3
  // don't get here, as their size of 2 differs from the count.
  for (auto& [Seq, Part] : Chunks) Data.insert(Data.end(), Part.begin(), Part.end());
}
