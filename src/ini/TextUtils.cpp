#include "ini/TextUtils.h"

#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileStream.h"

namespace {

TFileStream* OpenFile(const String& FileName, TFileAccessMode Access, TFileOpenMode OpenMode) {
  try {
    return new TFileStream(FileName, Access, dm_DenyWrite, OpenMode);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

qzTextScanner2::TTextScanner* OpenTextFile(const String& FileName) {
  TFileStream* F = OpenFile(FileName, am_Read, om_OpenExisting);
  if (!F) return nullptr;
  try {
    return AllocTextReaderFormStream(F, true);
  } catch (const std::exception&) {
    F->Free();
    return nullptr;
  }
}

namespace {

bool ReadLines(qzTextScanner2::TTextScanner* Scanner, TStringList* List) {
  if (!Scanner->Reset()) return !Scanner->Failed;
  int64_t Pos = 0;
  int32_t Len = 0;
  String Line;
  while (GetTextLine(Scanner, Pos, Len)) {
    if (!Scanner->GetText(Pos, Len, Line)) return false;
    List->Add(Line);
  }
  return !Scanner->Failed;
}

}  // namespace

bool ReadStringList(TStream* Stream, TStringList* List) {
  if (!Stream || !List) return false;
  TRef<qzTextScanner2::TTextScanner> S = TRef<qzTextScanner2::TTextScanner>::Adopt(AllocTextReaderFormStream(Stream, false));
  return S && ReadLines(S.Get(), List);
}

bool ReadStringListFromFile(const String& FileName, TStringList* List) {
  if (!List) return false;
  TRef<qzTextScanner2::TTextScanner> S = TRef<qzTextScanner2::TTextScanner>::Adopt(OpenTextFile(FileName));
  return S && ReadLines(S.Get(), List);
}

bool ConvertText(const String& SourceFile, const String& DestFile) {
  TRef<qzTextScanner2::TTextScanner> S = TRef<qzTextScanner2::TTextScanner>::Adopt(OpenTextFile(SourceFile));
  if (!S) return false;
  TRef<TFileStream> D = TRef<TFileStream>::Adopt(OpenFile(DestFile, am_Write, om_CreateAlways));
  if (!D) return false;
  if (!S->Reset()) return !S->Failed;
  int64_t Pos = 0;
  int32_t Len = 0;
  String Line;
  while (GetTextLine(S.Get(), Pos, Len)) {
    if (!S->GetText(Pos, Len, Line)) return false;
    AppedTextLineToStream(D.Get(), Line, true);
  }
  return !S->Failed;
}

bool AppedTextLineToStream(TStream* Stream, const String& Text, bool WithPrefix) {
  if (!Stream) return false;
  try {
    if (WithPrefix && Stream->GetSize() == 0) Stream->WriteBuffer(UTF8_PREF, 3);
    const TUTF8String Bytes = WideStringToUTF8(Text);
    if (!Bytes.empty()) Stream->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
    static const uint8_t CrLf[2] = {13, 10};
    return Stream->WriteBuffer(CrLf, 2) == 2;
  } catch (const std::exception&) {
    return false;
  }
}

bool AppedTextLineToFileEx(const String& FileName, const String& Text, bool WithPrefix) {
  TRef<TFileStream> F = TRef<TFileStream>::Adopt(OpenFile(FileName, am_Write, om_OpenAlways));
  if (!F) return false;
  try {
    F->SetPosition(F->GetSize());
  } catch (const std::exception&) {
    return false;
  }
  return AppedTextLineToStream(F.Get(), Text, WithPrefix);
}

bool AppedTextLineToFile(const String& FileName, const String& Text) {
  return AppedTextLineToFileEx(FileName, Text, true);
}
