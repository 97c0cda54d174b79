/*
 * Holds the typed blocks of a drag and converts file names to and from one such block. Add creates
 * streams that the data owns until Clear or Dispose releases them. The writer and ReadFileNames
 * mirror each other word by word, with a zero length closing the list.
 */
#include "toolkit/services/DragDropData.h"

#include <utility>

#include "base/StringList.h"
#include "files/MemoryStream.h"
#include "graphics/images/BitmapStore.h"

const char* const CDRAGPREFIX_FILELIST = "DragDrop_FileList";

TStream* TDragDropData::Add(const TByteString& Format, TDataType DataType) {
  if (Streams.capacity() == 0) Streams.reserve(4);
  TDragDropStream S;
  S.Stream = new TMemoryStream;
  S.Format = Format;
  S.DataType = DataType;
  Streams.push_back(S);
  // The caller gets the very stream held in Streams, so the pointer must not be used after Clear.
  return S.Stream;
}

int32_t TDragDropData::IndexOf(const TByteString& Format, TDataType DataType) const {
  for (size_t I = 0; I < Streams.size(); ++I)
    if (Streams[I].DataType == DataType && Streams[I].Format == Format) return int32_t(I);
  return -1;
}

TStream* TDragDropData::GetStream(int32_t Index) const {
  return Index >= 0 && size_t(Index) < Streams.size() ? Streams[size_t(Index)].Stream : nullptr;
}

void TDragDropData::Clear() {
  for (TDragDropStream& S : Streams) TRefObject::Free(std::exchange(S.Stream, nullptr));
  Streams.clear();
}

void TDragDropData::Dispose() {
  Clear();
  // Released directly instead of through SetPreview, so disposal does not call OnPreviewChange.
  TRefObject::Free(std::exchange(Preview, nullptr));
  TRefObject::Dispose();
}

void TDragDropDataEx::SetPreview(TImage* AImage, const TPoint& AHotSpot) {
  HotSpot = AHotSpot;
  // The hot spot is stored before this test, so passing the same picture moves it without a
  // notice.
  if (AImage == Preview) return;
  TRefObject::Free(std::exchange(Preview, AImage));
  if (OnPreviewChange) OnPreviewChange(this);
}

namespace {
void WriteOneFileName(TStream* Stream, const String& Name) {
  Stream->WriteWord(uint16_t(Name.size()));
  for (char16_t C : Name) Stream->WriteWord(uint16_t(C));
}

// 65535 is the most the 16-bit length can hold, and an empty name would write the 0 that ends the
// list.
bool FileNameFits(const String& Name) { return !Name.empty() && Name.size() <= 65535; }
}  // namespace

int32_t WriteFilenamesDirect(TStream* Stream, const String* Names, int32_t Count) {
  int32_t N = 0;
  for (int32_t I = 0; I < Count; ++I) {
    if (!FileNameFits(Names[I])) continue;
    WriteOneFileName(Stream, Names[I]);
    ++N;
  }
  // Written even when no name was, so an empty list is a valid block of two bytes. The single name
  // "ab" takes 2, 'a', 'b', 0: eight bytes.
  Stream->WriteWord(0);
  return N;
}

int32_t WriteFilenames(TStream* Stream, TStringList* Names) {
  std::vector<String> All;
  const int32_t Count = Names ? Names->GetCount() : 0;
  All.reserve(size_t(Count));
  for (int32_t I = 0; I < Count; ++I) All.push_back(Names->GetString(I));
  return WriteFilenamesDirect(Stream, All.data(), Count);
}

int32_t ReadFileNames(TStream* Stream, TStringList* Names) {
  int32_t N = 0;
  for (;;) {
    // A block that ends before its closing 0 is cut short as well.
    if (Stream->GetSize() - Stream->GetPosition() < 2) return -1;
    const uint16_t L = Stream->ReadWord();
    if (L == 0) return N;
    if (Stream->GetSize() - Stream->GetPosition() < int64_t(L) * 2) return -1;
    String Name(L, u'\0');
    for (char16_t& C : Name) C = char16_t(Stream->ReadWord());
    // Names are added as they are read, so after a result of -1 the list may already hold the
    // earlier ones.
    Names->Add(Name);
    ++N;
  }
}
