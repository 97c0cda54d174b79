#include "ini/IniText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/ByteStringBuilder.h"
#include "base/StrUtils.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "ini/IniFile.h"
#include "ini/TextBuffer.h"
#include "ini/TextSaver.h"

namespace {

// Byte classes of the line grammar.
enum : uint8_t { bc_Other, bc_Blank, bc_LineEnd, bc_Equal };

struct TByteClasses {
  uint8_t C[256];
  constexpr TByteClasses() : C() {
    for (int B = 0; B <= 32; ++B) C[B] = bc_Blank;
    C[10] = bc_LineEnd;
    C[13] = bc_LineEnd;
    C[int('=')] = bc_Equal;
  }
};
constexpr TByteClasses Classes;

inline bool IsBlank(uint8_t B) { return Classes.C[B] == bc_Blank; }

inline bool IsIdentChar(uint8_t B) {
  return (B >= '0' && B <= '9') || (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || B == '_';
}

// True when the line content at P (ending at Q) starts with Word (lower
// case), the byte after it is not an identifier character, and the first
// non-blank after it is not '='. W receives that first non-blank position.
bool MatchKeyword(const uint8_t* T, int32_t P, int32_t Q, int32_t E, const char* Word, int32_t Len, int32_t& W) {
  if (Q - P < Len) return false;
  for (int32_t I = 0; I < Len; ++I)
    if ((T[P + I] | 0x20) != uint8_t(Word[I])) return false;
  if (P + Len < E && IsIdentChar(T[P + Len])) return false;
  W = P + Len;
  while (W < Q && IsBlank(T[W])) ++W;
  return !(W < Q && T[W] == '=');
}

// Eight bytes at P as one word, first byte lowest.
inline uint64_t Load8(const uint8_t* P) {
  static_assert(std::endian::native == std::endian::little);
  uint64_t W;
  std::memcpy(&W, P, 8);
  return W;
}

constexpr uint64_t Ones = 0x0101010101010101ull;
constexpr uint64_t Highs = 0x8080808080808080ull;

// High bit set in each byte of W equal to B. Bytes above a match may be
// marked falsely (borrow), never bytes below it, so the lowest mark is
// exact.
inline uint64_t MarkByte(uint64_t W, uint8_t B) {
  const uint64_t X = W ^ (Ones * B);
  return (X - Ones) & ~X & Highs;
}

// End of a range with its trailing blanks removed.
inline int32_t TrimEnd(const uint8_t* T, int32_t S, int32_t F) {
  while (F > S && IsBlank(T[F - 1])) --F;
  return F;
}

const TByteString& EndText() {
  static const TByteString S = Data2ByteString("end");
  return S;
}

}  // namespace

// Open-addressed table of the short byte strings met during one parse.
class TIniStringCache {
public:
  TIniStringCache() : Slots(1024) {}

  TByteString Get(const uint8_t* P, int32_t Len) {
    if (Len <= 0) return TByteString();
    if (Len > MaxLen) return Data2ByteString(P, Len);
    const uint32_t H = HashOf(P, Len);
    size_t Mask = Slots.size() - 1;
    for (size_t I = H & Mask;; I = (I + 1) & Mask) {
      TSlot& S = Slots[I];
      if (S.Str.IsEmpty()) {
        TByteString New = Data2ByteString(P, Len);
        if (Used >= MaxEntries) return New;
        S.Hash = H;
        S.Str = New;
        if (++Used * 2 > int32_t(Slots.size())) Grow();
        return New;
      }
      if (S.Hash == H && S.Str.GetLen() == Len && SameBytes(S.Str.Data(), P, Len)) return S.Str;
    }
  }

private:
  struct TSlot {
    uint32_t Hash = 0;
    TByteString Str;
  };
  static constexpr int32_t MaxLen = 24;
  // Enough for the names and common values of any file; a small table
  // stays in cache while the unique values of a large file miss it.
  static constexpr int32_t MaxEntries = 4096;

  // The N (below 8) bytes at P as one word, first byte lowest, without
  // reading past them.
  static uint64_t LoadTail(const uint8_t* P, int32_t N) {
    uint64_t W = 0;
    int Shift = 0;
    if (N & 4) {
      uint32_t X;
      std::memcpy(&X, P, 4);
      W = X;
      P += 4;
      Shift = 32;
    }
    if (N & 2) {
      uint16_t X;
      std::memcpy(&X, P, 2);
      W |= uint64_t(X) << Shift;
      P += 2;
      Shift += 16;
    }
    if (N & 1) W |= uint64_t(*P) << Shift;
    return W;
  }

  // Inline equality of two short ranges (a library call costs more here).
  static bool SameBytes(const uint8_t* A, const uint8_t* B, int32_t Len) {
    int32_t I = 0;
    for (; I + 8 <= Len; I += 8)
      if (Load8(A + I) != Load8(B + I)) return false;
    return I == Len || LoadTail(A + I, Len - I) == LoadTail(B + I, Len - I);
  }

  // A word at a time: the strings are short and this runs for every name
  // and value of a file.
  static uint32_t HashOf(const uint8_t* P, int32_t Len) {
    constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
    uint64_t H = uint64_t(Len) * K;
    int32_t I = 0;
    for (; I + 8 <= Len; I += 8) H = (H ^ Load8(P + I)) * K, H ^= H >> 29;
    if (I < Len) {
      H = (H ^ LoadTail(P + I, Len - I)) * K;
      H ^= H >> 29;
    }
    H *= K;
    return uint32_t(H >> 32);
  }

  void Grow() {
    std::vector<TSlot> Old(Slots.size() * 2);
    Old.swap(Slots);
    const size_t Mask = Slots.size() - 1;
    for (TSlot& S : Old) {
      if (S.Str.IsEmpty()) continue;
      size_t I = S.Hash & Mask;
      while (!Slots[I].Str.IsEmpty()) I = (I + 1) & Mask;
      Slots[I] = std::move(S);
    }
  }

  std::vector<TSlot> Slots;
  int32_t Used = 0;
};

namespace {

TByteString CachedRange(TIniParserParams& P, int32_t Start, int32_t Len) {
  if (Len <= 0) return TByteString();
  if (!P.Strings) return P.Text.Copy(Start, Len);
  return P.Strings->Get(P.Text.Data() + Start, Len);
}

// The sections of the file being loaded by folded name, for merging repeated
// headers: a compact table probed by full hash, so a header that starts a new
// section (the usual case) costs one probe and no name comparison. It holds
// the last section of each name, as Find(Name, ic_Section) would find it.
class TSectionIndex {
public:
  explicit TSectionIndex(const TIniList* List) : Slots(1024) {
    for (int32_t I = 0; I < List->GetCount(); ++I) {
      TIniItem* It = List->GetItem(I);
      if (It->IsA(ic_Section) && !It->ID.IsEmpty()) Put(It);
    }
  }

  TIniItem* Find(const TByteString& Text, int32_t Start, int32_t Len, uint32_t H) const {
    const size_t Mask = Slots.size() - 1;
    for (size_t I = H & Mask; Slots[I].Item; I = (I + 1) & Mask)
      if (Slots[I].Hash == H && Slots[I].Item->ID.CompareFoldCase(Text, Start, Len) == 0) return Slots[I].Item;
    return nullptr;
  }

  // Adds a section, or replaces the entry of its name.
  void Put(TIniItem* Section) {
    const uint32_t H = IniNameHash(Section->ID.Data(), Section->ID.GetLen());
    const size_t Mask = Slots.size() - 1;
    size_t I = H & Mask;
    for (; Slots[I].Item; I = (I + 1) & Mask)
      if (Slots[I].Hash == H && Slots[I].Item->ID.CompareFoldCase(Section->ID) == 0) {
        Slots[I].Item = Section;
        return;
      }
    Slots[I] = {H, Section};
    if (++Used * 2 > int32_t(Slots.size())) Grow();
  }

private:
  struct TSlot {
    uint32_t Hash = 0;
    TIniItem* Item = nullptr;
  };

  void Grow() {
    std::vector<TSlot> Old(Slots.size() * 2);
    Old.swap(Slots);
    const size_t Mask = Slots.size() - 1;
    for (const TSlot& S : Old) {
      if (!S.Item) continue;
      size_t I = S.Hash & Mask;
      while (Slots[I].Item) I = (I + 1) & Mask;
      Slots[I] = S;
    }
  }

  std::vector<TSlot> Slots;
  int32_t Used = 0;
};

TIniItem* NewItem(TIniParserParams& P, TByteString ID, TByteString Data) {
  if (P.Blocks) return TIniItem::NewIn(*P.Blocks, std::move(ID), std::move(Data));
  return new TIniItem(std::move(ID), std::move(Data));
}

// True when the name of the header just parsed can be looked up: a name that
// is not well-formed UTF-8 has no text, so it never matches an earlier
// section (two different legacy bytes must not merge their sections).
bool HeaderNameIsText(const TIniParserParams& P) {
  const uint8_t* B = P.Text.Data() + P.IdStart;
  for (int32_t I = 0; I < P.IdLen; ++I)
    if (B[I] >= 0x80) return !P.GetIDString().empty();
  return true;
}

// False (the list emptied) when the text nests objects too deep.
[[nodiscard]] bool ParseText(TIniList* List, const TByteString& Text, int32_t Start, int32_t End, TIniFile* File) {
  TIniStringCache Strings;
  TIniItemBlocks Blocks;
  TIniParserParams P;
  P.Strings = &Strings;
  P.Blocks = &Blocks;
  P.Text = Text;
  P.Pos = Start;
  P.End = End;
  List->Parse(P, File);
  if (!P.TooDeep) return true;
  List->Clear();
  return false;
}

}  // namespace

TIniLineType ParseIniLine(TIniParserParams& Params) {
  const uint8_t* T = Params.Text.Data();
  const int32_t E = std::min(Params.End, Params.Text.GetLen());
  int32_t P = Params.Pos;
  Params.LineStart = P;
  while (P < E && IsBlank(T[P])) ++P;
  Params.Indent = P - Params.LineStart;
  Params.IdStart = P;
  Params.IdLen = 0;
  Params.DataStart = P;
  Params.DataLen = 0;
  TIniLineType Kind = ilt_Text;

  // One pass to the line end (a word at a time), noting the first '=' after
  // the first character; then back over trailing blanks.
  int32_t Q = P;
  int32_t FirstEq = -1;
  if (Q < E && Classes.C[T[Q]] != bc_LineEnd) {
    ++Q;
    for (;;) {
      if (Q + 8 > E) {
        while (Q < E) {
          const uint8_t C = Classes.C[T[Q]];
          if (C == bc_LineEnd) break;
          if (C == bc_Equal && FirstEq < 0) FirstEq = Q;
          ++Q;
        }
        break;
      }
      const uint64_t W = Load8(T + Q);
      const uint64_t Ends = MarkByte(W, 10) | MarkByte(W, 13);
      const uint64_t Eqs = FirstEq < 0 ? MarkByte(W, '=') : 0;
      if (Ends) {
        const int Bit = std::countr_zero(Ends);
        const uint64_t EqsBefore = Eqs & ((uint64_t(1) << Bit) - 1);
        if (EqsBefore) FirstEq = Q + (std::countr_zero(EqsBefore) >> 3);
        Q += Bit >> 3;
        break;
      }
      if (Eqs) FirstEq = Q + (std::countr_zero(Eqs) >> 3);
      Q += 8;
    }
  }
  const int32_t LastNB = TrimEnd(T, P, Q);

  auto SetData = [&](int32_t S, int32_t F) {
    Params.DataStart = S;
    Params.DataLen = F > S ? F - S : 0;
  };
  auto SetId = [&](int32_t S, int32_t F) {
    Params.IdStart = S;
    Params.IdLen = F > S ? F - S : 0;
  };

  if (P < Q) {
    const uint8_t First = T[P];
    int32_t W = 0;
    if (First == ';' || First == '=') {
      SetData(P, LastNB);
    } else if (First == '[') {
      int32_t S = P + 1;
      while (S < Q && IsBlank(T[S])) ++S;
      const void* R = std::memchr(T + S, ']', size_t(Q - S));
      if (R) {
        Kind = ilt_Section;
        const int32_t F = int32_t(static_cast<const uint8_t*>(R) - T);
        SetId(S, TrimEnd(T, S, F));
      } else {
        SetData(P, LastNB);
      }
    } else if ((First | 0x20) == 'o' && MatchKeyword(T, P, Q, E, "object", 6, W)) {
      Kind = ilt_Object;
      int32_t Colon = LastNB - 1;
      while (Colon >= W && T[Colon] != ':') --Colon;
      if (Colon >= W) {
        SetId(W, TrimEnd(T, W, Colon));
        int32_t S = Colon + 1;
        while (S < LastNB && IsBlank(T[S])) ++S;
        SetData(S, LastNB);
      } else {
        SetId(W, LastNB);
        SetData(LastNB, LastNB);
      }
    } else if ((First | 0x20) == 'e' && MatchKeyword(T, P, Q, E, "end", 3, W)) {
      Kind = ilt_ObjectEnd;
    } else if (FirstEq > 0) {
      Kind = ilt_Ident;
      SetId(P, TrimEnd(T, P, FirstEq));
      int32_t S = FirstEq + 1;
      while (S < LastNB && IsBlank(T[S])) ++S;
      SetData(S, LastNB);
    } else {
      SetData(P, LastNB);
    }
  }

  if (Q >= E) {
    Params.LineEnd = 0;
    Params.Pos = Q;
  } else if (T[Q] == 13) {
    if (Q + 1 < E && T[Q + 1] == 10) {
      Params.LineEnd = 1;
      Params.Pos = Q + 2;
    } else {
      Params.LineEnd = 3;
      Params.Pos = Q + 1;
    }
  } else {
    if (Q + 1 < E && T[Q + 1] == 13) {
      Params.LineEnd = 2;
      Params.Pos = Q + 2;
    } else {
      Params.LineEnd = 4;
      Params.Pos = Q + 1;
    }
  }
  return Kind;
}

// ---- building the tree ----

void TIniList::Parse(TIniParserParams& Params, TIniFile* File) {
  TIniList* Current = this;
  // Only for a file parsed into itself (the load case): then every section
  // this parse finds or makes is an item of the receiver.
  std::unique_ptr<TSectionIndex> Index;
  const int32_t End = std::min(Params.End, Params.Text.GetLen());
  while (Params.Pos < End) {
    switch (ParseIniLine(Params)) {
      case ilt_Text:
        Current->AppendParsed(NewItem(Params, TByteString(), CachedRange(Params, Params.DataStart, Params.DataLen)));
        break;
      case ilt_Ident:
        Current->AppendParsed(NewItem(Params, CachedRange(Params, Params.IdStart, Params.IdLen),
                                      CachedRange(Params, Params.DataStart, Params.DataLen)));
        break;
      case ilt_Section: {
        if (!File) return;
        // A repeated header merges into the first section of that name; an
        // empty name (or one that is not text) never matches, so each []
        // starts a section of its own.
        TIniItem* S = nullptr;
        if (Params.IdLen > 0 && HeaderNameIsText(Params)) {
          if (File == this) {
            if (!Index) Index = std::make_unique<TSectionIndex>(this);
            const uint8_t* Name = Params.Text.Data() + Params.IdStart;
            S = Index->Find(Params.Text, Params.IdStart, Params.IdLen, IniNameHash(Name, Params.IdLen));
          } else {
            S = FindBytes(Params.Text, Params.IdStart, Params.IdLen, ic_Section);
          }
        }
        if (!S) {
          TIniSection* NS = new TIniSection(false);
          NS->ID = Params.GetID();
          File->AppendParsed(NS);
          if (Index && !NS->ID.IsEmpty()) Index->Put(NS);
          S = NS;
        }
        Current = static_cast<TIniList*>(S);
        break;
      }
      case ilt_Object: {
        if (Params.Depth >= MaxIniObjectDepth) {
          Params.TooDeep = true;
          Params.Pos = End;
          return;
        }
        TIniObject* O = new TIniObject();
        O->ID = CachedRange(Params, Params.IdStart, Params.IdLen);
        O->Data = CachedRange(Params, Params.DataStart, Params.DataLen);
        Current->AppendParsed(O);
        ++Params.Depth;
        O->Parse(Params, nullptr);
        --Params.Depth;
        if (Params.TooDeep) return;
        break;
      }
      case ilt_ObjectEnd:
        if (!File) return;
        Current->AppendParsed(NewItem(Params, TByteString(), EndText()));
        break;
    }
  }
}

// ---- writing ----

namespace {

// Raises EIniLineBreak when a name or value holds a line break.
void CheckOneLine(const TByteString& Bytes) {
  const std::string_view V = Bytes.View();
  if (V.find_first_of("\r\n") == std::string_view::npos) return;
  std::string Shown(V.substr(0, 80));
  for (char& C : Shown)
    if (C == '\r' || C == '\n') C = ' ';
  throw EIniLineBreak(u"a line break in an INI name or value cannot be written: \"" + SysPathToString(Shown) + u"\"");
}

}  // namespace

void TIniItem::Write(TTextSaver* Saver) { WriteEx(Saver, 0); }

void TIniItem::WriteEx(TTextSaver* Saver, int32_t Indent) {
  if (ID.IsEmpty() && Data.IsEmpty()) {
    Saver->WriteLF();
    return;
  }
  CheckOneLine(ID);
  CheckOneLine(Data);
  if (Indent > 0) Saver->WriteSpaces(Indent);
  if (!ID.IsEmpty()) {
    Saver->WriteBytes(ID);
    Saver->WriteRaw(reinterpret_cast<const uint8_t*>("="), 1);
  }
  if (!Data.IsEmpty()) Saver->WriteBytes(Data);
  Saver->WriteLF();
}

void TIniList::WriteItems(TTextSaver* Saver, int32_t Indent) {
  for (int32_t I = 0; I < Count; ++I) Items[size_t(I)]->WriteEx(Saver, Indent);
}

void TIniSection::WriteEx(TTextSaver* Saver, int32_t Indent) {
  CheckOneLine(ID);
  Saver->WriteRaw(reinterpret_cast<const uint8_t*>("["), 1);
  Saver->WriteBytes(ID);
  Saver->WriteRaw(reinterpret_cast<const uint8_t*>("]"), 1);
  Saver->WriteLF();
  WriteItems(Saver, Indent);
}

void TIniObject::WriteEx(TTextSaver* Saver, int32_t Indent) {
  CheckOneLine(ID);
  CheckOneLine(Data);
  if (Indent > 0) Saver->WriteSpaces(Indent);
  if (ID.IsEmpty() && Data.IsEmpty()) {
    Saver->WriteRaw(reinterpret_cast<const uint8_t*>("object"), 6);
  } else {
    Saver->WriteRaw(reinterpret_cast<const uint8_t*>("object "), 7);
    Saver->WriteBytes(ID);
    // The reader takes the last ':' as the start of the type, so a name that
    // holds one needs the ':' even before an empty type.
    if (!Data.IsEmpty() || ID.View().find(':') != std::string_view::npos) {
      Saver->WriteRaw(reinterpret_cast<const uint8_t*>(":"), 1);
      Saver->WriteBytes(Data);
    }
  }
  Saver->WriteLF();
  WriteItems(Saver, Indent + 2);
  if (Indent > 0) Saver->WriteSpaces(Indent);
  Saver->WriteRaw(reinterpret_cast<const uint8_t*>("end"), 3);
  Saver->WriteLF();
}

void TIniFile::WriteEx(TTextSaver* Saver, int32_t Indent) { WriteItems(Saver, Indent); }

// ---- assigning through text ----

namespace {

TByteString TextOf(TTextWriter* Source) {
  TBytesTextSaver* Saver = new TBytesTextSaver();
  TByteString Text;
  try {
    Source->Write(Saver);
    Saver->Close();
    Text = Saver->GetBytes();
  } catch (...) {
    Saver->Free();
    throw;
  }
  Saver->Free();
  return Text;
}

}  // namespace

void TIniList::Assign(TTextWriter* Source) {
  Clear();
  if (!Source) return;
  if (const TIniList* L = dynamic_cast<const TIniList*>(Source)) {
    AssignIniList(L);
    return;
  }
  TIniParserParams P;
  P.Text = TextOf(Source);
  P.End = P.Text.GetLen();
  while (P.Pos < P.End) {
    const TIniLineType K = ParseIniLine(P);
    if (K == ilt_Text) continue;
    if (K == ilt_Ident)
      P.Pos = P.LineStart;
    else if (K == ilt_ObjectEnd)
      return;
    Parse(P, nullptr);
    if (P.TooDeep) Clear();
    return;
  }
}

void TIniFile::Assign(TTextWriter* Source) {
  Clear();
  if (!Source) return;
  if (const TIniList* L = dynamic_cast<const TIniList*>(Source)) {
    AssignIniList(L);
    return;
  }
  LoadFromText(TextOf(Source));
}

// ---- loading and saving files ----

bool LoadTextFromStream(TStream* Stream, bool FreeStream, TByteString& Text) {
  const TReadTextResult R = ReadTextBytes(Text, Stream, DEFTEXTCODEPAGE);
  if (R == rtr_ReadError) Text = TByteString();
  if (FreeStream) TRefObject::Free(Stream);
  return R != rtr_ReadError;
}

bool LoadTextFromFile(const String& FileName, TByteString& Text) {
  TStream* S = ReadFile(FileName);
  if (!S) {
    Text = TByteString();
    return false;
  }
  return LoadTextFromStream(S, true, Text);
}

bool TIniFile::LoadFromText(const TByteString& Text) { return ParseText(this, Text, 0, Text.GetLen(), this); }

bool TIniFile::LoadFromStream(TStream* Stream) {
  Clear();
  TByteString Text;
  if (!LoadTextFromStream(Stream, false, Text)) return false;
  return LoadFromText(Text);
}

bool TIniFile::LoadFromFile(const String& FileName) {
  TStream* S = ReadFile(FileName);
  if (!S) {
    Clear();
    return false;
  }
  Clear();
  TByteString Text;
  const bool Read = LoadTextFromStream(S, true, Text);
  if (!Read) return false;
  if (LoadFromText(Text)) return true;
  if (Log) Log->Str(FileName + u": " + IniNestingProblem());
  return false;
}

String IniNestingProblem() {
  return u"the file is damaged: its objects nest deeper than " + IntToStr(MaxIniObjectDepth) + u" levels";
}

TIniFile* OpenIni(const String& FileName) {
  TIniFile* F = new TIniFile();
  if (F->LoadFromFile(FileName)) return F;
  F->Free();
  return nullptr;
}

bool TIniFile::SaveToStream(TStream* Stream, bool WithPrefix) {
  if (!Stream) return false;
  const TRef<TStreamTextSaver> Saver = MakeRef<TStreamTextSaver>(Stream, false);
  try {
    if (WithPrefix) Saver->WritePrefix();
    WriteEx(Saver.Get(), 0);
    Saver->Close();
  } catch (...) {
    return false;
  }
  return true;
}

// The name the file is replaced through: beside the target (same file
// system, so the rename is atomic), unique per process and call.
String IniSaveTempName(const String& FileName) {
  static std::atomic<uint32_t> Counter{0};
  TByteStringBuilder B;
  B.InsertString(-1, FileName);
  B.InsertBytes(-1, ".~", 2);
  B.InsertInt(-1, int32_t(getpid()));
  B.InsertBytes(-1, "-", 1);
  B.InsertInt(-1, int32_t(Counter.fetch_add(1) & 0x7FFFFFFF));
  B.InsertBytes(-1, ".tmp", 4);
  return B.ToString();
}

namespace {

void SyncFolderOf(const String& FileName) {
  String Dir = ExtractFilePath(FileName, false);
  if (Dir.empty()) Dir = u".";
  const int Fd = open(StringToSysPath(Dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  fsync(Fd);
  close(Fd);
}

}  // namespace

bool TIniFile::SaveToFile(const String& FileName) {
  if (FileName.empty()) return false;
  // A link at the name is replaced like a file, never written through: the
  // file it names (anywhere) keeps its bytes.
  const String& Target = FileName;
  // Made new, never opened through what already stands at the name (a link
  // or a file put there to be written through or truncated): that is left
  // alone and the next name tried, a few times.
  String Temp;
  TStream* S = nullptr;
  for (int32_t Try = 0; !S && Try < 8; ++Try) {
    Temp = IniSaveTempName(Target);
    try {
      S = new TFileStream(Temp, am_ReadWrite, dm_DenyWrite, om_CreateNew);
    } catch (const EFileOpenError& E) {
      if (E.SysError() != EEXIST) return false;
    }
  }
  if (!S) return false;
  bool Ok = SaveToStream(S, true);
  try {
    if (Ok) {
      S->SetSize(S->GetPosition());
      if (TFileStream* FS = dynamic_cast<TFileStream*>(S)) {
        // Keep the permissions of the file being replaced (not those of a
        // link's target).
        struct stat St;
        if (lstat(StringToSysPath(Target).c_str(), &St) == 0 && S_ISREG(St.st_mode))
          fchmod(FS->GetHandle(), St.st_mode & 07777);
        if (fsync(FS->GetHandle()) != 0) Ok = false;
      }
    }
  } catch (...) {
    Ok = false;
  }
  try {
    S->Free();
  } catch (...) {
    Ok = false;
  }
  if (Ok && RenameFile(Temp, Target)) {
    SyncFolderOf(Target);
    return true;
  }
  unlink(StringToSysPath(Temp).c_str());
  return false;
}

bool TIniFile::SaveToValueString(TByteString& Value) {
  // Released also when the writer raises (a line break in a value).
  const TRef<TValueTextSaver> Saver = MakeRef<TValueTextSaver>();
  WriteEx(Saver.Get(), 0);
  Saver->Close();
  Value = Saver->GetBytes();
  return true;
}

bool TIniFile::LoadFromValueString(const TByteString& Value) {
  Clear();
  TByteString Text;
  if (!UnescapeIniValue(Value, 0, INT32_MAX, Text)) return false;
  return LoadFromText(Text);
}

// ---- value escaping ----

TByteString Text2IniValue(const String& Text) {
  TByteStringBuilder B;
  const int32_t N = int32_t(Text.size());
  int32_t Run = 0;  // start (0-based) of the run of plain characters
  auto Flush = [&](int32_t I) {
    if (I > Run) B.InsertString(-1, Text, Run + 1, I - Run);
  };
  for (int32_t I = 0; I < N; ++I) {
    const char16_t C = Text[size_t(I)];
    if (C >= 32 && C != u'\\') continue;
    Flush(I);
    if (C == u'\\') {
      B.InsertBytes(-1, "\\\\", 2);
    } else if (C == 13 || C == 10) {
      B.InsertBytes(-1, "\\n", 2);
      if (I + 1 < N && (Text[size_t(I) + 1] == 13 || Text[size_t(I) + 1] == 10) && Text[size_t(I) + 1] != C) ++I;
    }
    Run = I + 1;
  }
  Flush(N);
  return B.Close();
}

bool UnescapeIniValue(const TByteString& Value, int32_t Start, int32_t Count, TByteString& Out) {
  Out = TByteString();
  const int32_t N = Value.GetSubLen(Start, Count);
  if (N <= 0) return true;
  const uint8_t* P = Value.Data() + std::max(Start, 0);
  const void* FirstEsc = std::memchr(P, '\\', size_t(N));
  if (!FirstEsc) {
    Out = Value.Copy(std::max(Start, 0), N);
    return true;
  }
  TByteStringBuilder B;
  int32_t Run = 0;
  for (int32_t I = int32_t(static_cast<const uint8_t*>(FirstEsc) - P); I < N; ++I) {
    if (P[I] != '\\') continue;
    if (I + 1 >= N) return false;
    const uint8_t E = P[I + 1];
    if (E != '\\' && E != 'n') return false;
    if (I > Run) B.InsertBytes(-1, P + Run, I - Run);
    if (E == '\\')
      B.AddByte('\\');
    else
      B.InsertBytes(-1, "\r\n", 2);
    ++I;
    Run = I + 1;
  }
  if (N > Run) B.InsertBytes(-1, P + Run, N - Run);
  Out = B.Close();
  return true;
}

TByteString IniValue2Text2(const TByteString& Value, int32_t Start, int32_t Count) {
  TByteString Out;
  if (!UnescapeIniValue(Value, Start, Count, Out)) return TByteString();
  return Out;
}

String IniValue2Text(const TByteString& Value) { return IniValue2Text2(Value).ToString(); }

// ---- single lists ----

bool LoadIniList(TIniList* List, TStream* Stream, int64_t MaxBytes) {
  if (!List) return false;
  List->Clear();
  if (!Stream) return false;
  try {
    const int64_t N = std::min<int64_t>(MaxBytes, Stream->GetCount());
    if (N < 0 || N >= MaxTextDataSize) return false;
    if (N == 0) return true;
    TByteStringBuf* Buf = TByteStringBuf::Alloc(int32_t(N));
    TByteString Text = TByteString::AdoptBuf(Buf);
    int64_t Done = 0;
    while (Done < N) {
      const int32_t Got = Stream->Read(std::span<uint8_t>(Buf->Bytes() + Done, size_t(N - Done)), 0, int32_t(N - Done));
      if (Got <= 0) break;
      Done += Got;
    }
    if (Done < N) return false;
    return ParseText(List, Text, 0, Text.GetLen(), nullptr);
  } catch (...) {
    return false;
  }
}

bool LoadIniListEx(TIniList* List, const TByteString& Bytes, int32_t Start, int32_t Count) {
  if (!List) return false;
  List->Clear();
  const int32_t N = Bytes.GetSubLen(Start, Count);
  if (N <= 0) return false;
  Start = std::max(Start, 0);
  return ParseText(List, Bytes, Start, Start + N, nullptr);
}

bool SaveIniListEx(TTextSaver* Saver, TIniList* List) {
  if (!Saver || !List) return false;
  try {
    List->WriteItems(Saver, 0);
    return true;
  } catch (...) {
    return false;
  }
}

bool SaveIniList(TStream* Stream, TIniList* List) {
  if (!Stream) return false;
  TStreamTextSaver* Saver = new TStreamTextSaver(Stream, false);
  bool Ok = SaveIniListEx(Saver, List);
  try {
    Saver->Close();
  } catch (...) {
    Ok = false;
  }
  Saver->Free();
  return Ok;
}
