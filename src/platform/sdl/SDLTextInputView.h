#pragma once
// The platform side of a text input client: committed and marked
// (composing) text from SDL's input methods written straight into the
// toolkit's client, with the selection mirrored from it.
//
// Committed text replaces the marked text, or the selection when nothing is
// marked, and leaves the caret after it with nothing marked. Marked text
// replaces the marked text (or the selection) the same way and becomes the
// new marked range; empty marked text ends the composition. Main thread only.

#include <cstdint>

#include "base/Types.h"

class TTextInputClient;

class TSDLTextInputView {
public:
  TTextInputClient* Client = nullptr;  // not owned
  int32_t CaretPos = 0;                // the client's selection, mirrored
  int32_t SelBegin = 0;
  int32_t MarkedStart = -1;            // -1: nothing marked
  int32_t MarkedLength = 0;
  // Set when the input method inserted or marked text since it was cleared.
  bool KeyHandledInParent = false;

  void SetSelectionBeginEnd(int32_t Begin, int32_t End) {
    SelBegin = Begin;
    CaretPos = End;
  }
  bool HasMarkedText() const { return MarkedStart >= 0; }
  void UnmarkText() {
    MarkedStart = -1;
    MarkedLength = 0;
  }
  void InsertText(const String& Text);
  void SetMarkedText(const String& Text);

private:
  // The range text replaces: the marked range, else the selection.
  void ReplacementRange(int32_t& Start, int32_t& Length) const;
  // Writes Text over that range and leaves the caret after it; answers
  // where it starts, -1 without a client.
  int32_t ReplaceRange(const String& Text);
};
