#pragma once
// Test pictures: a deterministic source written as PAM, converted by
// ImageMagick into the file kinds under test, and read back by ImageMagick as
// raw RGBA for comparison.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/MemoryStream.h"
#include "StillPictures.h"
#include "graphics/core/Bitmap.h"

// W x H pixels with many colours and, when Alpha, varying alpha.
inline void WritePam(const std::string& Path, int W, int H, bool Alpha) {
  std::ofstream F(Path, std::ios::binary);
  F << "P7\nWIDTH " << W << "\nHEIGHT " << H << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const char P[4] = {char(X * 255 / (W - 1)), char(Y * 255 / (H - 1)), char((X * 7 + Y * 13) & 255),
                         char(Alpha ? (X + Y) * 255 / (W + H - 2) : 255)};
      F.write(P, 4);
    }
}

// Runs a shell command; true when it exits with 0.
inline bool RunShell(const std::string& Cmd) { return std::system((Cmd + " >/dev/null 2>&1").c_str()) == 0; }

inline std::vector<uint8_t> ReadAll(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}

inline TMemoryStream* StreamOf(const std::vector<uint8_t>& B) {
  auto* S = new TMemoryStream();
  if (!B.empty()) S->WriteBuffer(B.data(), int32_t(B.size()));
  S->SetPosition(0);
  return S;
}

// ImageMagick's own decode of a file as 8-bit RGBA.
inline std::vector<uint8_t> MagickRGBA(const std::string& Path, const std::string& Dir) {
  const std::string Raw = Dir + "/ref.rgba";
  if (!RunShell("convert '" + Path + "' -depth 8 rgba:'" + Raw + "'")) return {};
  return ReadAll(Raw);
}

// The bitmap converted to BGRA8 and laid out as RGBA bytes.
inline std::vector<uint8_t> AsRGBA(TBitmap* B) { return StillBitmapRGBA(B); }
