#pragma once
// Pictures written at test time by ImageMagick.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Runs ImageMagick (the real one; the name may be taken earlier on the path).
inline bool Magick(const std::string& Args) {
  return std::system(("/usr/bin/convert " + Args + " >/dev/null 2>&1").c_str()) == 0;
}

// A picture of W x H in one colour ("#RRGGBB"); the kind follows the
// extension. JPEGs at full quality without chroma subsampling.
inline void WritePicture(const std::string& Path, int W, int H, const std::string& Color) {
  ASSERT_TRUE(Magick("-size " + std::to_string(W) + "x" + std::to_string(H) + " 'xc:" + Color +
                     "' -quality 100 -sampling-factor 1x1 '" + Path + "'"))
      << Path;
}
