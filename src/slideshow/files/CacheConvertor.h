#pragma once
// The files cache that keeps pictures in the system's own container
// ".qzgfx": PNG files, BMP files when asked, and GIF animations asked for as
// a frames atlas ("anim.gif|framesatlas"). Cached files are named base +
// "_kivconv_" + counter + ".qzgfx"; the cache evicts by age above 12,000,000
// bytes and by size above 190,000,000 bytes.
//
// The container: "QZGF", the 16-bit field count 4, the fields "File" (the
// source name as asked, "|" part included), "Width", "Height" and
// "OriginalSize" (the BMP's byte size), each as a 16-bit length and UTF-8
// bytes for key and value, then the picture as a BMP file (24 bits per pixel,
// 32 with alpha) in raw deflate at level 5.

#include <cstdint>

#include "base/Types.h"
#include "slideshow/files/FilesCache.h"

class TDirectBitmap;
class TStream;

class TCacheConvertor : public TFilesCache {
public:
  explicit TCacheConvertor(const String& Folder);

  // The container of the bitmap (new stream, positioned at its end); the
  // transparent pixels of a bitmap with alpha are given a colour first.
  static TMemoryStream* BmpToStream(TDirectBitmap* Bitmap, const String& Name);
  // One header field: 16-bit byte length and UTF-8 bytes of key and value.
  static void WriteHeaderItem(TStream* Stream, const String& Key, const String& Value);

protected:
  // Loads the source picture (the file before any "|", the loader chosen by
  // the whole name's extension) and answers its container; nil when the file
  // is missing or cannot be decoded.
  TMemoryStream* Convert(const String& Name) override;
};
