#include "files/PathVariables.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/CaseFolding.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/SystemFolders.h"

String AltProductBase = u"%QZROOT%\\KivX\\Main\\";

namespace {

struct TCustomVar {
  String Name;  // with its percent signs
  String Value;
};

std::vector<TCustomVar>& CustomVars() {
  static std::vector<TCustomVar> Vars;
  return Vars;
}

// The start-up definition runs on first use of the table, so it happens
// after the case-folding tables and the program paths exist. It looks
// variables up itself, hence the guard against re-entry on its own thread.
void EnsureStartup() {
  static thread_local bool InStartup = false;
  static std::once_flag Once;
  if (InStartup) return;
  std::call_once(Once, [] {
    InStartup = true;
    InitCaseFolding();
    (void)SetCustomEnv(u"%LIBPATH%", u"%QZROOT%\\KivX\\Common", true);
    InStartup = false;
  });
}

String WithPercents(const String& Name) {
  String N = Name;
  if (N.empty() || N.front() != u'%') N.insert(N.begin(), u'%');
  if (N.size() < 2 || N.back() != u'%') N.push_back(u'%');
  return N;
}

int32_t FindCustom(const String& Name) {
  const auto& Vars = CustomVars();
  for (size_t I = 0; I < Vars.size(); ++I)
    if (CompareFold(Vars[I].Name, Name)) return int32_t(I);
  return -1;
}

}  // namespace

// ---- delimiters and roots ----

bool IsLastDelimiter(const String& Path) { return !Path.empty() && Path.back() == u'/'; }

void CorrectLastDelim(String& Path, bool Delimiter) {
  if (Path.empty()) return;
  if (Delimiter && Path.back() != u'/') Path.push_back(u'/');
  if (!Delimiter && Path.back() == u'/') Path.pop_back();
}

bool IsRootPath(const String& Path) {
  if (Path.empty() || Path[0] != u'/') return false;
  return Path.size() == 1 || (Path.size() == 2 && Path[1] == u'/');
}

char16_t RecognizePathDelimiter(const String& Path) {
  return Path.empty() || Path[0] == u'/' ? u'/' : u'\\';
}

void RestPathDelimiters(String& Path) { std::replace(Path.begin(), Path.end(), u'\\', u'/'); }

// ---- relative paths ----

String RestoreAbsolutePath(const String& Base, const String& Rel, char16_t Delim) {
  if (Delim != u'/') {
    const bool InBase = Base.find(Delim) != String::npos;
    const bool InRel = Rel.find(Delim) != String::npos;
    if (InBase || InRel) {
      String B = Base, R = Rel;
      std::replace(B.begin(), B.end(), Delim, u'/');
      std::replace(R.begin(), R.end(), Delim, u'/');
      return RestoreAbsolutePath(B, R, u'/');
    }
  }
  if (!ExtractFileDrive(Rel).empty()) return Rel;
  int32_t Up = 0;
  size_t I = 0;  // 0-based index of the rest of Rel
  while (Rel.size() > I + 1 && Rel.compare(I, 3, u"../") == 0) {
    ++Up;
    I += 3;
  }
  if (Rel.size() > I + 1 && Rel[I] == u'/') ++I;
  size_t L = Base.size();
  if (Up > 0) {
    if (L > 0 && Base[L - 1] == u'/') --L;
    while (L > 0) {
      if (Base[L - 1] == u'/' && --Up == 0) break;
      --L;
    }
  }
  if (I < Rel.size()) return SmartConcatPath(Base.substr(0, L), Rel.substr(I));
  String R = Base.substr(0, L);
  if (!R.empty() && R.back() == u'/') R.pop_back();
  return R;
}

String RelativeToFullPath(const String& Rel, char16_t Delim) {
  return RestoreAbsolutePath(ProgramStartPath, Rel, Delim);
}

String RelativeToFullName(const String& Rel, bool FromProgramStart, char16_t Delim) {
  return RestoreAbsolutePath(FromProgramStart ? ProgramStartPath : GetCurrentPath(true), Rel, Delim);
}

// ---- path variables ----

bool FindEnvVariable(const String& S, int32_t& Pos, String& Name, bool FoldName, bool Search) {
  const int32_t Len = int32_t(S.size());
  int32_t Start = std::max(Pos, int32_t(1));
  if (Search) {
    while (Start < Len && S[size_t(Start - 1)] != u'%') ++Start;
  } else if (Start > 1 || S.empty() || S[0] != u'%') {
    return false;
  }
  int32_t Close = 0;
  for (int32_t I = Start + 1; I <= Len; ++I)
    if (S[size_t(I - 1)] == u'%') {
      Close = I;
      break;
    }
  if (Close == 0 || Start > Len || S[size_t(Start - 1)] != u'%') {
    Pos = Len + 1;
    return false;
  }
  Pos = Close + 1;
  Name = S.substr(size_t(Start - 1), size_t(Close - Start + 1));
  if (FoldName) Name = FoldCase(Name);
  return true;
}

bool ReplaceEnvVariables(String& S, bool LeadingOnly) {
  int32_t Pos = 1;
  bool Result = false;
  String Name;
  while (FindEnvVariable(S, Pos, Name, false, !LeadingOnly)) {
    const String Value = GetEnvVariable(Name, false);
    if (Value.empty()) continue;
    const int32_t At = Pos - int32_t(Name.size());
    S.replace(size_t(At - 1), Name.size(), Value);
    Pos = At + int32_t(Value.size());
    Result = true;
  }
  return Result;
}

String GetEnvVariable(const String& Name, bool WithDelimiter) {
  if (Name.empty() || Name == u"%") return {};
  if (Name.front() != u'%' && Name.back() != u'%') return GetEnvVariable(u"%" + Name + u"%", false);
  EnsureStartup();
  String R;
  if (CompareFold(Name, u"%TEMP%"))
    R = GetTempFolder(WithDelimiter, false);
  else if (CompareFold(Name, u"%TARGETOS%"))
    R = u"darwin";
  else if (CompareFold(Name, u"%APPNAME%"))
    R = ChangeFileExt(ExtractFileName(ProgramFile), u"");
  else if (CompareFold(Name, u"%APPPATH%"))
    R = ExtractFilePath(ProgramFile, WithDelimiter);
  else if (CompareFold(Name, u"%EXENAME%"))
    R = ProgramFile;
  else if (CompareFold(Name, u"%APPDATA%"))
    R = GetAppDataFolderEx(adft_SharedUser, WithDelimiter);
  else if (CompareFold(Name, u"%LOCALAPPDATA%"))
    R = GetAppDataFolderEx(adft_LocalUser, WithDelimiter);
  else if (CompareFold(Name, u"%PROGRAMDATA%"))
    R = GetAppDataFolderEx(adft_Common, WithDelimiter);
  else if (CompareFold(Name, u"%SYSTEMROOT%"))
    R = GetSystemRoot(WithDelimiter);
  else if (!GetCustomEnv(Name, R))
    R = Name.size() >= 2 ? GetSysVariable(Name.substr(1, Name.size() - 2)) : String();
  CorrectLastDelim(R, WithDelimiter);
  return R;
}

bool SetCustomEnv(const String& Name, const String& Value, bool IsFolder) {
  if (Name.empty()) return false;
  EnsureStartup();
  String V = Value;
  if (IsFolder) {
    V = RestorePath(V);
    if (!V.empty() && V.back() == u'/' && V.size() > 1) V.pop_back();
    if (V.empty() || !FolderExists(V)) return false;
  }
  const String N = WithPercents(Name);
  const int32_t I = FindCustom(N);
  if (I >= 0)
    CustomVars()[size_t(I)].Value = V;
  else
    CustomVars().push_back({N, V});
  return true;
}

bool GetCustomEnv(const String& Name, String& Value) {
  if (Name.empty()) return false;
  EnsureStartup();
  const int32_t I = FindCustom(WithPercents(Name));
  if (I < 0) return false;
  Value = CustomVars()[size_t(I)].Value;
  return true;
}

void RestPath(String& Path) {
  RestPathDelimiters(Path);
  ReplaceEnvVariables(Path, false);
  Path = RelativeToFullPath(Path, u'\\');
}

String RestorePath(const String& Path) {
  String P = Path;
  RestPath(P);
  return P;
}

// ---- other ----

int32_t ReplaceIvalidFileNameChars(String& Name, char16_t Ch) {
  int32_t N = 0;
  for (char16_t& C : Name) {
    if (C < 32) {
      C = u' ';
      ++N;
    } else if (C == u'\\' || C == u':' || C == u'/') {
      C = Ch;
      ++N;
    }
  }
  return N;
}

bool HasSubFolders(const String& Path, bool IncludeHidden) {
  if (!FolderExists(Path)) return false;
  try {
    const int32_t Found =
        ReadFiles(nullptr, Path, u"*.*", [&](TRefObject*, int32_t, const TFileParams& P, bool& Cancel) {
          if (!P.IsFolder || (!IncludeHidden && !P.Name.empty() && P.Name[0] == u'.')) return false;
          Cancel = true;
          return true;
        });
    return Found > 0;
  } catch (...) {
    return false;
  }
}

int32_t UpperAsciiToBuffer(std::span<uint8_t> Buffer, int32_t MaxIndex, const String& S, int32_t Start,
                           int32_t Count, uint8_t Replacement) {
  Start = std::max(Start, int32_t(1));
  const int64_t Avail = int64_t(S.size()) - Start + 1;
  const int32_t N = int32_t(std::max<int64_t>(
      0, std::min({int64_t(Count), int64_t(MaxIndex) + 1, Avail, int64_t(Buffer.size())})));
  for (int32_t I = 0; I < N; ++I) {
    const char16_t C = S[size_t(Start - 1 + I)];
    Buffer[size_t(I)] = C >= u'a' && C <= u'z' ? uint8_t(C - 32) : C >= 128 ? Replacement : uint8_t(C);
  }
  return N;
}
