#pragma once
// The memo's text input client: the platform's typed and composed text
// reads and replaces the memo's text in string positions (one position per
// paragraph break). Replacing is refused in a read-only memo. Main thread
// only.

#include <cstdint>

#include "platform/forms/TextInputClient.h"

class TFrameMemo;

class TTextMemoInputClient : public TTextInputClient {
public:
  // Registers itself as the memo's client, with the memo's selection.
  explicit TTextMemoInputClient(TFrameMemo* AMemo);

  TFrameMemo* Memo = nullptr;  // not owned; cleared when the memo goes

  void SetSelection(const TTextSelection& Value) override;
  bool ReplaceTextRange(const String& Text, int32_t Start, int32_t Len) override;
  String GetSubstring(int32_t Start, int32_t Len) override;
  int32_t GetTextLength() override;
};
