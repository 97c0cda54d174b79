/*
 * Parses an option string in two passes: the constructor first cuts the text into tokens, then
 * files each one as a new command or as a value of the current command. Lookups are static and
 * take the object as a pointer, so a nil result can be passed straight on. Commands own their
 * values and the line owns its commands, all released through Dispose.
 */
#include "media/ffmpeg/CommandLine.h"

#include "base/CaseFolding.h"
#include "base/StrUtils.h"

namespace {

// A value without one leading and one trailing double quote.
String Unquote(const String& Token, bool& Quoted) {
  String V = Token;
  Quoted = false;
  if (!V.empty() && V.front() == u'"') {
    V.erase(0, 1);
    Quoted = true;
  }
  // A quote at either end is enough to count as quoted, and inner quotes stay: x"a b" becomes x"a
  // b with Quoted set.
  if (Token.size() >= 2 && !V.empty() && V.back() == u'"') {
    V.pop_back();
    Quoted = true;
  }
  return V;
}

}  // namespace

String TCommandLine::TCommandParam::GetValueEx(const TCommandParam* P) {
  if (!P) return String();
  return P->Quoted ? u"\"" + P->Value + u"\"" : P->Value;
}

int32_t TCommandLine::TCommandParam::ToInt(const TCommandParam* P, int32_t Default) {
  if (!P) return Default;
  int32_t V = 0;
  // A nonzero code from WideVal means the text did not parse, and whatever it left in V is dropped
  // for Default.
  return WideVal(P->Value, V) == 0 ? V : Default;
}

TCommandLine::TCommandParam* TCommandLine::TCommand::GetItem(const TCommand* C, int32_t Index) {
  return C && Index >= 0 && Index < GetCount(C) ? C->Params[size_t(Index)] : nullptr;
}

String TCommandLine::TCommand::GetValue(const TCommand* C) {
  String S;
  for (int32_t I = 0; I < GetCount(C); ++I) {
    if (I) S += u' ';
    S += TCommandParam::GetValueEx(C->Params[size_t(I)]);
  }
  return S;
}

TCommandLine::TCommandParam* TCommandLine::TCommand::AddItem(const String& Value, bool Quoted) {
  // The list holds the object's first reference; the returned pointer is only borrowed.
  Params.push_back(new TCommandParam(Value, Quoted));
  return Params.back();
}

void TCommandLine::TCommand::Dispose() {
  for (TCommandParam* P : Params) P->Free();
  Params.clear();
  TRefObject::Dispose();
}

TCommandLine::TCommandLine(const String& S, char16_t Prefix) {
  size_t I = 0;
  const size_t N = S.size();
  while (I < N) {
    while (I < N && S[I] < 33) ++I;
    if (I >= N) break;
    const size_t Start = I;
    bool InQuotes = false;
    // Blanks inside quotes do not end a token, so -x "a b" gives two tokens, the second with its
    // quotes still on.
    while (I < N && (InQuotes || S[I] >= 33)) {
      if (S[I] == u'"') InQuotes = !InQuotes;
      ++I;
    }
    Tokens.push_back(S.substr(Start, I - Start));
  }
  TCommand* Current = nullptr;
  for (const String& Token : Tokens) {
    if (Token.empty()) continue;
    // Tested before the quotes come off: a bare -1 starts a command named 1, while "-1" in quotes
    // remains a value.
    if (Token.front() == Prefix) {
      Current = AddItem(Token.substr(1));
      continue;
    }
    if (!Current) Current = AddItem(String());
    bool Quoted = false;
    const String Value = Unquote(Token, Quoted);
    Current->AddItem(Value, Quoted);
  }
}

TCommandLine::TCommand* TCommandLine::GetItem(const TCommandLine* L, int32_t Index) {
  return L && Index >= 0 && Index < GetCount(L) ? L->Commands[size_t(Index)] : nullptr;
}

TCommandLine::TCommand* TCommandLine::AddItem(const String& Name) {
  Commands.push_back(new TCommand(Name, int32_t(Commands.size())));
  return Commands.back();
}

TCommandLine::TCommand* TCommandLine::FindCommand(const TCommandLine* L, const String& Name, bool FoldCase) {
  if (!L) return nullptr;
  const String Key = FoldCase ? ::FoldCase(Name) : Name;
  // Searched from the back so that the latest wins: after "-bf 3 -bf 2" the command holding 2 is
  // found.
  for (auto It = L->Commands.rbegin(); It != L->Commands.rend(); ++It) {
    const String& Own = TCommand::GetName(*It);
    if ((FoldCase ? ::FoldCase(Own) : Own) == Key) return *It;
  }
  return nullptr;
}

void TCommandLine::Dispose() {
  // Freeing a command releases its values in turn, so borrowed pointers to either must not be used
  // afterwards.
  for (TCommand* C : Commands) C->Free();
  Commands.clear();
  Tokens.clear();
  TRefObject::Dispose();
}
