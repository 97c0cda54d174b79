#pragma once
// The platform's way into a one-line edit: while the edit is focused this is
// its window's text input client, through which typed and composed text
// replaces ranges of the edit's text and the selection is read and set.
// Main thread only.

#include <cstdint>

#include "platform/forms/TextInputClient.h"

class TFrameEditText;

class TEditInputClient : public TTextInputClient {
public:
  explicit TEditInputClient(TFrameEditText* AOwner) : Owner(AOwner) {}

  TFrameEditText* Owner = nullptr;  // not owned; cleared when the edit goes

  // The edit's selection (caret, anchor = start) through its internal
  // setter (clamped, the undo store told, no caret update or change event),
  // then the base behaviour.
  void SetSelection(const TTextSelection& Value) override;
  // False, changing nothing, for a read-only or gone owner.
  bool ReplaceTextRange(const String& Text, int32_t Start, int32_t Len) override;
  String GetSubstring(int32_t Start, int32_t Len) override;
  int32_t GetTextLength() override;
};
