#pragma once
// The command line as process-wide values: the whole line as one text, its
// words (Params) and its switches with their values (Commands).
//
// Params is taken from the process arguments directly, one word per
// non-empty argument, unchanged: item 0 is the executable's path, item 1 the
// first argument. Joining the arguments into CommandLine and splitting that
// again would let an argument holding a double quote (a file name, say) run
// into the next one and change what the encoder is told; so CommandLine is
// only a text for display and logs, and the tokenizer ParseParams serves
// texts that arrive as one line.
//
// Switches are the words starting with "-": the name after the "-" in lower
// case files the words that follow (up to the next switch) as its values;
// the words before the first switch belong to the empty name. Filled on the
// main thread before other threads exist; read-only afterwards.

#include <cstdint>

#include "base/HashList.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TStringList;

// One value of a switch.
class TCommandItem : public TRefObject {
public:
  explicit TCommandItem(String AValue) : Value(std::move(AValue)) {}
  String Value;
  // The value as a 32-bit signed decimal integer; Default when the whole text
  // is not such a number.
  int32_t ReadInteger(int32_t Default) const;
};

// A switch: its key is the name, its items the TCommandItem values in
// command-line order (owned by the storage).
class TCommand : public TKeyItem {
public:
  using TKeyItem::TKeyItem;
  int32_t GetCount() const { return TKeyItem::GetCount(); }
  TCommandItem* GetCommand(int32_t Index) const;
};

class TCommandsStorage : public THashList {
public:
  explicit TCommandsStorage(int32_t TableSize);

  // The switch of that (lower-case) name, or nil when it was never given.
  TCommand* FindCommand(const String& Name);
  // The switches in the hash list's enumeration order.
  int32_t GetItemsCount();
  TCommand* GetItem(int32_t Index);

  TKeyItem* AllocKeyItem(THashItem* HashItem, const String& Key) override;
  void RemoveKeyItem(TKeyItem* KeyItem) override;

protected:
  void Dispose() override;

private:
  TList* FCache = nullptr;  // all switches; rebuilt after a change
};

extern String CommandLine;
extern TStringList* Params;
extern TCommandsStorage* Commands;

// Appends the words of Text: blanks and control characters separate words
// outside double quotes; each double quote switches the quote state; a word
// loses a quote at its start, then one at its end, then every other quote.
// A word of quotes only is appended as an empty word.
void ParseParams(const String& Text, TStringList* List);
// ParseParams into List, then files every word of List into Storage.
void ParseCommandLine(const String& Text, TStringList* List, TCommandsStorage* Storage);
// Files the non-empty words of List as switches and values into Storage.
void FileCommandWords(TStringList* List, TCommandsStorage* Storage);
// Each argument (UTF-8) in double quotes when it holds a blank, joined by
// one blank.
String JoinCommandLine(int32_t ArgCount, const char* const* Args);

// Fills CommandLine, Params and Commands from the process arguments
// (replacing earlier values). Start-up, main thread.
void InitCommandLine(int32_t ArgCount, const char* const* Args);
// Frees Params and Commands (with all values) and empties CommandLine.
void FreeCommandLine();
