#pragma once
// The data of a drag inside the program: typed blocks (memory streams under
// format names) that the source fills, an optional preview picture, and the
// file-name list block that carries paths between controls.
//
// File-name list block ("DragDrop_FileList"), little-endian: for each name a
// 16-bit count L of UTF-16 code units (1 to 65535) and the L code units;
// then a 16-bit 0.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TImage;
class TMemoryStream;
class TStream;
class TStringList;

enum TDataType : uint8_t { dt_Unknown, dt_Files, dt_Image, dt_Text, dt_qzData };

// The format name of a file-name list block.
extern const char* const CDRAGPREFIX_FILELIST;

struct TDragDropStream {
  TMemoryStream* Stream = nullptr;  // owned
  TByteString Format;
  TDataType DataType = dt_Unknown;
};

class TDragDropData : public TRefObject {
public:
  std::vector<TDragDropStream> Streams;
  TRefObject* Source = nullptr;  // not owned
  TImage* Preview = nullptr;     // owned
  // Called when the preview picture changes.
  std::function<void(TDragDropData* Data)> OnPreviewChange;
  TPoint HotSpot;  // screen position of the preview's top-left corner at the start

  // A new empty block at the end; its stream (owned by the data).
  TStream* Add(const TByteString& Format, TDataType DataType);
  // The first block of that type and format (exact), or -1.
  int32_t IndexOf(const TByteString& Format, TDataType DataType) const;
  TStream* GetStream(int32_t Index) const;
  int32_t GetCount() const { return int32_t(Streams.size()); }
  // Releases every block.
  void Clear();

protected:
  void Dispose() override;
};

class TDragDropDataEx : public TDragDropData {
public:
  // Stores AHotSpot; a different picture replaces the old one (taking
  // AImage over) and is announced.
  void SetPreview(TImage* AImage, const TPoint& AHotSpot);
};

// Writes a file-name list block; empty names are skipped. The count written.
int32_t WriteFilenames(TStream* Stream, TStringList* Names);
int32_t WriteFilenamesDirect(TStream* Stream, const String* Names, int32_t Count);
// Reads a file-name list block from the stream's position, appending the
// names to Names; the count read, or -1 when the block is cut short.
int32_t ReadFileNames(TStream* Stream, TStringList* Names);
