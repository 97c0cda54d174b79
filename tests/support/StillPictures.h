#pragma once
// Still pictures for the loader tests: what a reference decoder (a peer
// tool) makes of a file as 8-bit RGBA, what the image loader registry makes
// of it, and the largest difference per channel between the two.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"

inline bool StillRun(const std::string& Cmd) { return std::system((Cmd + " >/dev/null 2>&1").c_str()) == 0; }

inline std::vector<uint8_t> StillReadAll(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}

// ImageMagick's reading of a file (any kind it reads) as 8-bit RGBA.
inline std::vector<uint8_t> StillMagickRGBA(const std::string& Path) {
  const std::string Raw = Path + ".ref.rgba";
  if (!StillRun("convert '" + Path + "' -depth 8 rgba:'" + Raw + "'")) return {};
  return StillReadAll(Raw);
}

// The bitmap as RGBA bytes, row by row.
inline std::vector<uint8_t> StillBitmapRGBA(TBitmap* B) {
  TRef<TBitmap> C = TRef<TBitmap>::Adopt(ConvertBitmap(B, PF_BGRA8, TDirectBitmap::Class()));
  std::vector<uint8_t> Out;
  auto* D = static_cast<TDirectBitmap*>(C.Get());
  for (int32_t Y = 0; Y < D->Height; ++Y)
    for (int32_t X = 0; X < D->Width; ++X) {
      const TFColorA P = D->Row32(Y)[X];
      Out.insert(Out.end(), {P.R, P.G, P.B, P.A});
    }
  return Out;
}

// The largest difference of any channel; 256 when the sizes differ.
inline int StillMaxDiff(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
  if (A.size() != B.size() || A.empty()) return 256;
  int M = 0;
  for (size_t I = 0; I < A.size(); ++I) M = std::max(M, std::abs(int(A[I]) - int(B[I])));
  return M;
}

// The store the registry makes of a file (new reference), or nil.
inline TBitmapStore* StillLoad(const std::string& Path) {
  TRef<TStream> S = TRef<TStream>::Adopt(FileStreamReadFile(SysPathToString(Path)));
  if (!S) return nullptr;
  return LoadStore(S.Get(), SysPathToString(Path), false, {});
}
