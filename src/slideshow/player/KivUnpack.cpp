/*
 * Reads a packed slideshow, whether it fills a whole file or sits at the end of a larger one.
 * IsKivShow finds the show by its trailer, and LoadHeader inflates the directory stored before
 * that trailer into a TIniFile whose sections give an item's position, size and method. Extract
 * looks an item up with GetFileInfo and lets UnpackStream wrap that byte range in the stream its
 * method calls for. A null Source means closed, which the lookups test first.
 */
#include "slideshow/player/KivUnpack.h"

#include <algorithm>
#include <utility>

#include "base/Exception.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "files/StreamAdapters.h"
#include "files/ZLibStreams.h"
#include "ini/IniFile.h"

namespace {

bool ReadTrailerMarker(TStream* S, int64_t At) {
  uint8_t M[4] = {};
  S->SetPosition(At);
  return S->Read(std::span<uint8_t>(M), 0, 4) == 4 && M[0] == '.' && M[1] == 'd' && M[2] == 'n' && M[3] == 'e';
}

// The highest byte is taken first and shifted up, so hexadecimal 10 01 followed by six zero bytes
// gives 272. A short read gives -1, which the callers refuse as they do other negative values.
int64_t ReadInt64LE(TStream* S, int64_t At) {
  uint8_t B[8] = {};
  S->SetPosition(At);
  if (S->Read(std::span<uint8_t>(B), 0, 8) != 8) return -1;
  uint64_t V = 0;
  for (int I = 7; I >= 0; --I) V = (V << 8) | B[I];
  return int64_t(V);
}

// The section of the packing program's facts; no item.
constexpr const char16_t* kPackSection = u"::KivPack";

// Characters below 32 written as "#" and two upper-case hexadecimal digits.
String HexControlChars(const String& Name) {
  static const char16_t* const Hex = u"0123456789ABCDEF";
  String R;
  for (char16_t C : Name) {
    if (C < 32) {
      R += u'#';
      R += Hex[C >> 4];
      R += Hex[C & 15];
    } else {
      R += C;
    }
  }
  return R;
}

// Counts what is written and keeps nothing: the first pass over a deflated
// item learns its size without holding its bytes.
class TCountingSink : public TStream {
public:
  using TStream::Read;
  using TStream::Write;
  int64_t GetPosition() override { return FSize; }
  void SetPosition(int64_t) override {}
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t) override {}
  int32_t Read(std::span<uint8_t>, int32_t, int32_t) override { return 0; }
  int32_t Write(std::span<const uint8_t>, int32_t, int32_t Count) override {
    if (Count > 0) FSize += Count;
    return Count;
  }

private:
  int64_t FSize = 0;
};

// A deflated item read as it is inflated, never held whole: its size is
// known from a first pass, a move back starts inflating again from the start
// of the item and skips forward.
class TPackedItemStream : public TStream {
public:
  TPackedItemStream(TStream* Window, int64_t Size)
      : FWindow(TRef<TStream>::Adopt(Window)), FSize(Size) {
    // The counting pass in UnpackStream has already moved through the window, so inflating must
    // begin from its start again.
    FWindow->SetPosition(0);
    FInflate = MakeRef<TInflateStream>(FWindow.Get(), Size);
  }
  using TStream::Read;
  using TStream::Write;
  int64_t GetPosition() override { return FPosition; }
  void SetPosition(int64_t P) override {
    if (P < 0) throw EStreamSeekError(u"Invalid stream position");
    // With 100 bytes and the inflater at 80, a move to 30 restarts at 0 and skips 30 bytes. A move
    // to 150 brings the inflater to 100 but FPosition keeps 150, and Read then returns 0.
    const int64_t Target = std::min(P, FSize);
    if (Target < FInflate->GetPosition()) FInflate->SetPosition(0);
    if (Target > FInflate->GetPosition()) FInflate->SetPosition(Target);
    FPosition = P;
  }
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t) override { throw EStreamError(u"Stream Cannot be resized"); }
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override {
    if (Count <= 0 || FPosition >= FSize) return 0;
    if (FInflate->GetPosition() != FPosition) SetPosition(FPosition);
    // Keeps the request within the known size: at 90 of 100, a Count of 64 becomes 10.
    const int32_t Want = int32_t(std::min<int64_t>(Count, FSize - FPosition));
    const int32_t Got = FInflate->Read(Buffer, Offset, Want);
    if (Got > 0) FPosition += Got;
    return Got;
  }
  int32_t Write(std::span<const uint8_t>, int32_t, int32_t) override {
    throw EStreamWriteError(u"A packed item cannot be written");
  }

private:
  TRef<TStream> FWindow;
  TRef<TInflateStream> FInflate;
  int64_t FSize;
  int64_t FPosition = 0;
};

}  // namespace

class TKivUnpack::TItemNames : public TRefObject {
public:
  std::vector<String> Names;
};

// Square brackets delimit section headings in an INI file, so a[1].jpg is stored as a<1>.jpg.
// RestoreFileName_ turns back every angle bracket, so only names without angle brackets of their
// own survive the round trip.
String StoreFileName(const String& Name) {
  String R = Name;
  for (char16_t& C : R) {
    if (C == u'[') C = u'<';
    else if (C == u']') C = u'>';
  }
  return R;
}

String RestoreFileName_(const String& Name) {
  String R = Name;
  for (char16_t& C : R) {
    if (C == u'<') C = u'[';
    else if (C == u'>') C = u']';
  }
  return R;
}

bool IsKivShowFile(const String& FileName) {
  try {
    auto F = TRef<TFileStream>::Adopt(new TFileStream(FileName, am_Read, dm_DenyWrite, om_OpenExisting));
    int64_t EndPos = 0, Start = 0;
    return IsKivShow(F.Get(), EndPos, Start);
  } catch (const Exception&) {
    return false;
  }
}

// Two layouts are accepted. The marker may be the last four bytes, and then the show starts at 0.
// Or eight bytes with the show's length follow it: in a file of 1000 bytes with length 300, the
// marker is at 988, EndPos becomes 992 and Start 692. The outputs count only when the result is
// true.
bool IsKivShow(TStream* Stream, int64_t& EndPos, int64_t& Start) {
  EndPos = Stream->GetSize();
  Start = 0;
  if (EndPos < 4) return false;
  if (ReadTrailerMarker(Stream, EndPos - 4)) return true;
  if (EndPos < 12 || !ReadTrailerMarker(Stream, EndPos - 12)) return false;
  const int64_t L = ReadInt64LE(Stream, EndPos - 8);
  EndPos -= 8;
  // A show length that does not fit in the file is no show.
  if (L < 12 || L > EndPos) return false;
  Start = EndPos - L;
  return true;
}

TStream* UnpackStream(TStream* Source, int64_t Pos, int64_t Size, int32_t Method, bool OwnsSource,
                      const std::string& Key) {
  if (!Source) return nullptr;
  TPartialStream* Window;
  try {
    Window = new TPartialStream(Source, Pos, Size, OwnsSource);
  } catch (...) {
    // The window was not built, so nothing else would free a Source it was meant to own.
    if (OwnsSource) TRefObject::Free(Source);
    throw;
  }
  TRef<TStream> W = TRef<TStream>::Adopt(Window);
  switch (Method) {
    case pm_Deflate: {
      // The first pass checks the data and the bound and learns the size;
      // the item is then read as it is inflated.
      Window->SetPosition(0);
      TCountingSink Counter;
      // Dividing first avoids an overflow in the product. If the maximum were 1000 and the ratio
      // 10, Size 50 would give 500 and Size 101 the maximum.
      const int64_t Limit = Size > kMaxInflatedSize / kMaxInflateRatio ? kMaxInflatedSize : Size * kMaxInflateRatio;
      InflateStream(Window, &Counter, Limit);
      return new TPackedItemStream(W.Detach(), Counter.GetSize());
    }
    case pm_Crypt: return new TCryptStream(W.Detach(), true, Key);
    default: return W.Detach();
  }
}

// An Exception while opening or parsing does not leave the constructor: it ends with ErrorText set
// and Source null.
TKivUnpack::TKivUnpack(const String& AFileName) {
  try {
    Source = new TFileStream(AFileName, am_Read, dm_DenyWrite, om_OpenExisting);
  } catch (const Exception&) {
    ErrorText = u"Slideshow File not Found";
    return;
  }
  FileName = AFileName;
  bool Ok = false;
  try {
    Ok = LoadHeader();
  } catch (const Exception&) {
    Ok = false;
  }
  if (!Ok) {
    ErrorText = u"Slideshow File Damaged";
    Close();
  }
}

// Opens the file anew so that the copy has a read position of its own, but shares the parsed
// directory and the names by reference instead of parsing again. A null or closed Other gives a
// closed copy without an error text.
TKivUnpack::TKivUnpack(TKivUnpack* Other) {
  if (!Other || !Other->Source) return;
  try {
    Source = new TFileStream(Other->FileName, am_Read, dm_DenyWrite, om_OpenExisting);
  } catch (const Exception&) {
    ErrorText = u"Slideshow File not Found";
    return;
  }
  Key = Other->Key;
  EndPos = Other->EndPos;
  FileName = Other->FileName;
  VersionText = Other->VersionText;
  Directory = Other->Directory;
  if (Directory) Directory->_AddRef();
  Other->GetItemNames();  // built once, then shared
  ItemNames = Other->ItemNames;
  if (ItemNames) ItemNames->_AddRef();
}

bool TKivUnpack::LoadHeader() {
  int64_t Start = 0;
  if (!IsKivShow(Source, EndPos, Start)) return false;
  // The last twelve bytes are the directory's offset, counted from Start, and the marker. With
  // Start 692, EndPos 992 and an offset of 200, the directory runs from 892 to 980, so Packed is
  // 88.
  const int64_t Offset = ReadInt64LE(Source, EndPos - 12);
  // Checked before the addition below, which a huge offset could otherwise overflow.
  if (Offset < 0 || Offset > EndPos) return false;
  const int64_t D = Offset + Start;
  if (D > EndPos - 12) return false;
  // The directory is inflated into memory to be parsed; it may be no larger
  // than a fixed allowance plus one byte per byte of items before it (a
  // directory entry is far smaller than the bytes it describes), whatever
  // ratio its deflate data claims.
  const int64_t Packed = EndPos - 12 - D;
  const int64_t Ratio = Packed > kMaxInflatedSize / kMaxInflateRatio ? kMaxInflatedSize : Packed * kMaxInflateRatio;
  const int64_t Limit = std::min(Ratio, kMaxDirectoryBase + (D - Start));
  auto Window = TRef<TPartialStream>::Adopt(new TPartialStream(Source, D, Packed, false));
  auto Dir = TRef<TMemoryStream>::Adopt(new TMemoryStream);
  InflateStream(Window.Get(), Dir.Get(), Limit);
  Dir->SetPosition(0);
  auto* Ini = new TIniFile;
  if (!Ini->LoadFromStream(Dir.Get())) {
    TRefObject::Free(Ini);
    return false;
  }
  Directory = Ini;
  if (TIniSection* P = Directory->FindSection(kPackSection)) VersionText = TIniItem::GetValue(P->Find(u"Version"));
  return true;
}

void TKivUnpack::Close() {
  TRefObject::Free(std::exchange(ItemNames, nullptr));
  TRefObject::Free(std::exchange(Directory, nullptr));
  TRefObject::Free(std::exchange(Source, nullptr));
}

void TKivUnpack::Dispose() {
  Close();
  TRefObject::Dispose();
}

bool TKivUnpack::GetFileInfo(const String& Name, int64_t& Pos, int64_t& Size, int32_t& Method) {
  Pos = Size = -1;
  Method = pm_Store;
  if (!Source || !Directory) return false;
  TIniSection* S = FindSection(Name);
  if (!S) return false;
  // A missing position or size reads as -1 and makes the lookup fail; a missing method reads as 0.
  Pos = TIniItem::ToInt64(S->Find(u"_ps"), -1);
  Size = TIniItem::ToInt64(S->Find(u"_sz"), -1);
  Method = TIniItem::ToInt(S->Find(u"_pm"), 0);
  return Pos != -1 && Size != -1;
}

// The packing facts cannot be fetched as an item. A name is tried as given first and, if it has a
// control character, once more in its escaped form.
TIniSection* TKivUnpack::FindSection(const String& Name) const {
  if (!Directory || Name == kPackSection) return nullptr;
  if (TIniSection* S = Directory->FindSection(StoreFileName(Name))) return S;
  for (char16_t C : Name)
    if (C < 32) return Directory->FindSection(StoreFileName(HexControlChars(Name)));
  return nullptr;
}

std::vector<String> TKivUnpack::GetItemNames() const {
  if (!Source || !Directory) return {};
  // Built on the first call and kept; the caller gets a copy of the vector. Escaped names are
  // listed as they are stored, and FindSection finds them in that form.
  if (!ItemNames) {
    ItemNames = new TItemNames;
    for (int32_t I = 0; I < Directory->GetCount(); ++I) {
      auto* S = dynamic_cast<TIniSection*>(Directory->GetItem(I));
      if (S && S->GetName() != kPackSection) ItemNames->Names.push_back(RestoreFileName_(S->GetName()));
    }
  }
  return ItemNames->Names;
}

TStream* TKivUnpack::Extract(const String& Name) {
  int64_t Pos = 0, Size = 0;
  int32_t Method = pm_Store;
  if (!GetFileInfo(Name, Pos, Size, Method)) return nullptr;
  // The stream belongs to the caller but reads through this object's Source, so it must be
  // released before Close or Dispose.
  return UnpackStream(Source, Pos, Size, Method, false, Key);
}

bool TKivUnpack::ExtractFile(const String& Name, const String& AFileName) {
  try {
    TStream* S = Extract(Name);
    if (!S) return false;
    TRef<TStream> Hold = TRef<TStream>::Adopt(S);
    S->SetPosition(0);
    return SaveStreamToFile(S, AFileName);
  } catch (const Exception&) {
    return false;
  }
}

bool GetKivExeFileVersion(const String& FileName, String& Version) {
  auto U = MakeRef<TKivUnpack>(FileName);
  // Version is left untouched when the file does not open as a show.
  if (!U->GetOpend()) return false;
  Version = U->VersionText;
  return true;
}

TFileStream* TKivUnpack::GetSrcDup() {
  if (!Source) return nullptr;
  try {
    // A separate handle, so reading from it does not move Source; the caller frees it.
    return new TFileStream(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
  } catch (const Exception&) {
    return nullptr;
  }
}
