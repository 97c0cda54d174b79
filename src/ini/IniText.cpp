#include "ini/IniText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/ByteStringBuilder.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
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
    uint32_t H = 2166136261u;
    for (int32_t I = 0; I < Len; ++I) H = (H ^ P[I]) * 16777619u;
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
      if (S.Hash == H && S.Str.GetLen() == Len && std::memcmp(S.Str.Data(), P, size_t(Len)) == 0) return S.Str;
    }
  }

private:
  struct TSlot {
    uint32_t Hash = 0;
    TByteString Str;
  };
  static constexpr int32_t MaxLen = 24;
  static constexpr int32_t MaxEntries = 16384;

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

void ParseText(TIniList* List, const TByteString& Text, int32_t Start, int32_t End, TIniFile* File) {
  TIniStringCache Strings;
  TIniParserParams P;
  P.Strings = &Strings;
  P.Text = Text;
  P.Pos = Start;
  P.End = End;
  List->Parse(P, File);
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

  // One pass to the line end, noting the first '=' after the first
  // character and the end of the last non-blank.
  int32_t Q = P;
  int32_t FirstEq = -1;
  int32_t LastNB = P;
  while (Q < E) {
    const uint8_t C = Classes.C[T[Q]];
    if (C == bc_LineEnd) break;
    if (C != bc_Blank) {
      LastNB = Q + 1;
      if (C == bc_Equal && FirstEq < 0 && Q > P) FirstEq = Q;
    }
    ++Q;
  }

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
  const int32_t End = std::min(Params.End, Params.Text.GetLen());
  while (Params.Pos < End) {
    switch (ParseIniLine(Params)) {
      case ilt_Text:
        Current->AppendParsed(new TIniItem(TByteString(), CachedRange(Params, Params.DataStart, Params.DataLen)));
        break;
      case ilt_Ident:
        Current->AppendParsed(new TIniItem(CachedRange(Params, Params.IdStart, Params.IdLen),
                                           CachedRange(Params, Params.DataStart, Params.DataLen)));
        break;
      case ilt_Section: {
        if (!File) return;
        // A repeated header merges into the first section of that name; an
        // empty name never matches, so each [] starts a section of its own.
        TIniItem* S = FindBytes(Params.Text, Params.IdStart, Params.IdLen, ic_Section);
        if (!S) {
          TIniSection* NS = new TIniSection(false);
          NS->ID = Params.GetID();
          File->AppendParsed(NS);
          S = NS;
        }
        Current = static_cast<TIniList*>(S);
        break;
      }
      case ilt_Object: {
        TIniObject* O = new TIniObject();
        O->ID = CachedRange(Params, Params.IdStart, Params.IdLen);
        O->Data = CachedRange(Params, Params.DataStart, Params.DataLen);
        Current->AppendParsed(O);
        O->Parse(Params, nullptr);
        break;
      }
      case ilt_ObjectEnd:
        if (!File) return;
        Current->AppendParsed(new TIniItem(TByteString(), EndText()));
        break;
    }
  }
}

// ---- writing ----

void TIniItem::Write(TTextSaver* Saver) { WriteEx(Saver, 0); }

void TIniItem::WriteEx(TTextSaver* Saver, int32_t Indent) {
  if (ID.IsEmpty() && Data.IsEmpty()) {
    Saver->WriteLF();
    return;
  }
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
  Saver->WriteRaw(reinterpret_cast<const uint8_t*>("["), 1);
  Saver->WriteBytes(ID);
  Saver->WriteRaw(reinterpret_cast<const uint8_t*>("]"), 1);
  Saver->WriteLF();
  WriteItems(Saver, Indent);
}

void TIniObject::WriteEx(TTextSaver* Saver, int32_t Indent) {
  if (Indent > 0) Saver->WriteSpaces(Indent);
  if (ID.IsEmpty() && Data.IsEmpty()) {
    Saver->WriteRaw(reinterpret_cast<const uint8_t*>("object"), 6);
  } else {
    Saver->WriteRaw(reinterpret_cast<const uint8_t*>("object "), 7);
    Saver->WriteBytes(ID);
    if (!Data.IsEmpty()) {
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

void TIniFile::LoadFromText(const TByteString& Text) { ParseText(this, Text, 0, Text.GetLen(), this); }

bool TIniFile::LoadFromStream(TStream* Stream) {
  Clear();
  TByteString Text;
  if (!LoadTextFromStream(Stream, false, Text)) return false;
  LoadFromText(Text);
  return true;
}

bool TIniFile::LoadFromFile(const String& FileName) {
  TStream* S = ReadFile(FileName);
  if (!S) {
    Clear();
    return false;
  }
  const bool Ok = LoadFromStream(S);
  S->Free();
  return Ok;
}

TIniFile* OpenIni(const String& FileName) {
  TIniFile* F = new TIniFile();
  if (F->LoadFromFile(FileName)) return F;
  F->Free();
  return nullptr;
}

bool TIniFile::SaveToStream(TStream* Stream, bool WithPrefix) {
  if (!Stream) return false;
  TStreamTextSaver* Saver = new TStreamTextSaver(Stream, false);
  bool Ok = true;
  try {
    if (WithPrefix) Saver->WritePrefix();
    WriteEx(Saver, 0);
    Saver->Close();
  } catch (...) {
    Ok = false;
  }
  try {
    Saver->Free();
  } catch (...) {
    Ok = false;
  }
  return Ok;
}

namespace {

// The name the file is replaced through: beside the target (same file
// system, so the rename is atomic), unique per process and call.
String TempNameFor(const String& FileName) {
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

// A target that is a symbolic link is replaced through the file it names,
// so the link survives.
String ResolveTarget(const String& FileName) {
  const std::string Sys = StringToSysPath(FileName);
  struct stat St;
  if (lstat(Sys.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return FileName;
  char* Real = realpath(Sys.c_str(), nullptr);
  if (!Real) return FileName;
  const String R = SysPathToString(Real);
  std::free(Real);
  return R;
}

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
  const String Target = ResolveTarget(FileName);
  const String Temp = TempNameFor(Target);
  TStream* S = WriteFile(Temp, true);
  if (!S) return false;
  bool Ok = SaveToStream(S, true);
  try {
    if (Ok) {
      S->SetSize(S->GetPosition());
      if (TFileStream* FS = dynamic_cast<TFileStream*>(S)) {
        // Keep the permissions of the file being replaced.
        struct stat St;
        if (stat(StringToSysPath(Target).c_str(), &St) == 0) fchmod(FS->GetHandle(), St.st_mode & 07777);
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
  TValueTextSaver* Saver = new TValueTextSaver();
  WriteEx(Saver, 0);
  Saver->Close();
  Value = Saver->GetBytes();
  Saver->Free();
  return true;
}

bool TIniFile::LoadFromValueString(const TByteString& Value) {
  Clear();
  TByteString Text;
  if (!UnescapeIniValue(Value, 0, INT32_MAX, Text)) return false;
  LoadFromText(Text);
  return true;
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
    ParseText(List, Text, 0, Text.GetLen(), nullptr);
    return true;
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
  ParseText(List, Bytes, Start, Start + N, nullptr);
  return true;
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
