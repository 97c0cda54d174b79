/*
 * Splits the command line into words and files them as switches with their values. InitCommandLine
 * takes the words straight from the process arguments, ParseCommandLine takes them from one text
 * by way of ParseParams, and both end in FileCommandWords. The storage keeps a list of its
 * switches for access by index and drops it when a switch is added or removed.
 */
#include "app/core/CommandLine.h"

#include <utility>

#include "app/core/NumberText.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "base/UTF8.h"

String CommandLine;
TStringList* Params = nullptr;
TCommandsStorage* Commands = nullptr;

namespace {
constexpr int32_t CommandsBuckets = 251;
}  // namespace

int32_t TCommandItem::ReadInteger(int32_t Default) const {
  int32_t V = 0;
  return TextToInt32(Value, V) ? V : Default;
}

TCommandItem* TCommand::GetCommand(int32_t Index) const {
  return static_cast<TCommandItem*>(GetItems(Index));
}

TCommandsStorage::TCommandsStorage(int32_t TableSize) : THashList(TableSize) {}

void TCommandsStorage::Dispose() {
  TRefObject::Free(std::exchange(FCache, nullptr));
  Clear(true);
  THashList::Dispose();
}

// A new switch makes the cached list stale, so it is dropped here and rebuilt by the next
// GetItemsCount. Allocating a TCommand is what makes the casts in FindCommand and GetItem valid.
TKeyItem* TCommandsStorage::AllocKeyItem(THashItem* HashItem, const String& Key) {
  TRefObject::Free(std::exchange(FCache, nullptr));
  return new TCommand(HashItem, Key);
}

void TCommandsStorage::RemoveKeyItem(TKeyItem* KeyItem) {
  THashList::RemoveKeyItem(KeyItem);
  TRefObject::Free(std::exchange(FCache, nullptr));
}

TCommand* TCommandsStorage::FindCommand(const String& Name) {
  TKeyItem* K = nullptr;
  return GetExistingKeyItem(Name, K) ? static_cast<TCommand*>(K) : nullptr;
}

int32_t TCommandsStorage::GetItemsCount() {
  if (!FCache) {
    FCache = new TList;
    GetItems(FCache);
  }
  return FCache->GetCount();
}

TCommand* TCommandsStorage::GetItem(int32_t Index) {
  // GetItemsCount also builds FCache, so the next line relies on this check having run.
  if (Index < 0 || Index >= GetItemsCount()) return nullptr;
  return static_cast<TCommand*>(FCache->GetItems(Index));
}

void ParseParams(const String& Text, TStringList* List) {
  const size_t N = Text.size();
  size_t I = 0;
  bool Quoted = false;
  while (I < N) {
    while (I < N && Text[I] < 33) ++I;
    if (I >= N) break;
    const size_t Start = I;
    // Inside quotes a blank does not end the word; an unclosed quote runs to the end of the text.
    while (I < N && (Quoted || Text[I] >= 33)) {
      if (Text[I] == u'"') Quoted = !Quoted;
      ++I;
    }
    String Word = Text.substr(Start, I - Start);
    // For example "a b"c loses its leading quote, ends in c and so keeps its tail, then loses the
    // inner quote, giving a bc.
    if (!Word.empty() && Word.front() == u'"') Word.erase(0, 1);
    if (!Word.empty() && Word.back() == u'"') Word.pop_back();
    std::erase(Word, u'"');
    List->Add(Word);
  }
}

void FileCommandWords(TStringList* List, TCommandsStorage* Storage) {
  String Current;
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    const String Word = List->GetString(I);
    if (Word.empty()) continue;
    if (Word[0] != u'-') {
      Storage->GetKeyItem(Current)->Add(new TCommandItem(Word));
    } else {
      // A lone "-" gives the empty name, so the words after it join those before the first switch.
      // A value such as -5 also starts a switch.
      Current = WideLowerCase(Word.substr(1));
      // Called for its effect: a switch without values is still found by FindCommand.
      Storage->GetKeyItem(Current);
    }
  }
}

void ParseCommandLine(const String& Text, TStringList* List, TCommandsStorage* Storage) {
  ParseParams(Text, List);
  FileCommandWords(List, Storage);
}

String JoinCommandLine(int32_t ArgCount, const char* const* Args) {
  String Result;
  for (int32_t I = 0; I < ArgCount; ++I) {
    String S = SysPathToString(Args[I] ? Args[I] : "");
    if (S.find(u' ') != String::npos) S = u"\"" + S + u"\"";
    Result = I == 0 ? S : Result + u" " + S;
  }
  return Result;
}

void InitCommandLine(int32_t ArgCount, const char* const* Args) {
  FreeCommandLine();
  CommandLine = JoinCommandLine(ArgCount, Args);
  Params = new TStringList;
  Commands = new TCommandsStorage(CommandsBuckets);
  for (int32_t I = 0; I < ArgCount; ++I) {
    const String S = SysPathToString(Args[I] ? Args[I] : "");
    // Empty arguments are dropped, so an index into Params can be lower than the one in Args.
    if (!S.empty()) Params->Add(S);
  }
  // Word 0 is filed too, which makes the executable's path the first value of the empty name.
  FileCommandWords(Params, Commands);
}

void FreeCommandLine() {
  TRefObject::Free(std::exchange(Commands, nullptr));
  TRefObject::Free(std::exchange(Params, nullptr));
  CommandLine.clear();
}
