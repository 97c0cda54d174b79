#pragma once
// Encoder option strings in command-line style ("-preset medium -bf 3"): a
// name introduced by the prefix character, followed by its values, repeated.
// TCommandLine keeps the tokens and groups them into an ordered list of
// named commands with their values; the encoder hands every command to its
// codec as a name/value pair. Values before the first name belong to a
// nameless command. This is not the process command line (app/core): its
// classes are nested here so the two never meet.
//
// Tokens are split at characters below 33 outside double quotes; a double
// quote toggles quoting and stays in the token, so an unbalanced quote runs
// to the end of the text. A value loses one leading and one trailing quote
// and remembers that it was quoted; GetValueEx puts the quotes back.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

class TCommandLine : public TRefObject {
public:
  class TCommandParam : public TRefObject {
  public:
    TCommandParam(String AValue, bool AQuoted) : Value(std::move(AValue)), Quoted(AQuoted) {}
    // All getters accept a nil object.
    static String GetValue(const TCommandParam* P) { return P ? P->Value : String(); }
    static String GetValueEx(const TCommandParam* P);
    // The value as a whole decimal integer, else Default.
    static int32_t ToInt(const TCommandParam* P, int32_t Default);
    static bool IsQuoted(const TCommandParam* P) { return P && P->Quoted; }

  private:
    String Value;
    bool Quoted;
  };

  class TCommand : public TRefObject {
  public:
    TCommand(String AName, int32_t AIndex) : Name(std::move(AName)), Index(AIndex) {}
    static String GetName(const TCommand* C) { return C ? C->Name : String(); }
    static int32_t GetIndex(const TCommand* C) { return C ? C->Index : -1; }
    static int32_t GetCount(const TCommand* C) { return C ? int32_t(C->Params.size()) : 0; }
    // Nil out of range.
    static TCommandParam* GetItem(const TCommand* C, int32_t Index);
    // The GetValueEx forms of all values joined by single blanks.
    static String GetValue(const TCommand* C);
    TCommandParam* AddItem(const String& Value, bool Quoted);

  protected:
    void Dispose() override;

  private:
    String Name;
    int32_t Index;
    std::vector<TCommandParam*> Params;  // owned
  };

  // Tokenises and groups S; Prefix introduces a name ('-' for the encoder).
  TCommandLine(const String& S, char16_t Prefix);

  static int32_t GetCount(const TCommandLine* L) { return L ? int32_t(L->Commands.size()) : 0; }
  static TCommand* GetItem(const TCommandLine* L, int32_t Index);
  // Appends a command and enters it in the name map (a later command of a
  // name hides an earlier one from FindCommand).
  TCommand* AddItem(const String& Name);
  // The last command of that name (case-folded when FoldCase), or nil.
  static TCommand* FindCommand(const TCommandLine* L, const String& Name, bool FoldCase);
  const TDynStringArray& GetTokens() const { return Tokens; }

protected:
  void Dispose() override;

private:
  TDynStringArray Tokens;
  std::vector<TCommand*> Commands;  // owned
};
