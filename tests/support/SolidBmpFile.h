#pragma once
// Picture files for tests that load pictures from disk: a W x H 24-bit BMP
// file of one colour.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testfiles {

inline bool WriteSolidBmpFile(const std::string& Path, int32_t W, int32_t H, uint8_t R, uint8_t G, uint8_t B) {
  const int32_t Row = (W * 3 + 3) & ~3;
  const uint32_t DataSize = uint32_t(Row * H), FileSize = 54 + DataSize;
  std::vector<uint8_t> D(FileSize, 0);
  auto Put32 = [&](size_t At, uint32_t V) {
    for (int K = 0; K < 4; ++K) D[At + size_t(K)] = uint8_t(V >> (8 * K));
  };
  D[0] = 'B';
  D[1] = 'M';
  Put32(2, FileSize);
  Put32(10, 54);
  Put32(14, 40);
  Put32(18, uint32_t(W));
  Put32(22, uint32_t(H));
  D[26] = 1;
  D[28] = 24;
  Put32(34, DataSize);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      uint8_t* P = &D[54 + size_t(Y * Row + X * 3)];
      P[0] = B;
      P[1] = G;
      P[2] = R;
    }
  FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) return false;
  const bool Ok = std::fwrite(D.data(), 1, D.size(), F) == D.size();
  return std::fclose(F) == 0 && Ok;
}

}  // namespace testfiles
