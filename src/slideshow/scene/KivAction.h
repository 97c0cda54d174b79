#pragma once
// Click actions of scene objects: the kinds, the record and the reader of
// the stored text form ("nextslide", "gotoslide(3)", "openwebsite("...")").
//
// Reading an action never performs it; the preview's show engine does that.

#include <cstdint>

#include "base/Types.h"

enum TKivAction : uint8_t {
  tpa_None,
  tpa_Exit,
  tpa_Prev,
  tpa_Next,
  tpa_Help,
  tpa_Pause,
  tpa_Print,
  tpa_GoToSlide,
  tpa_OpenWebPage,
  tpa_WriteEmail,
  tpa_RunApp,
  tpa_RunAppAndExit,
  tpa_RunPresentation,
  tpa_Stop,
  tpa_RunPresentationAndReturn,
  tpa_OpenDialog,
  tpa_CloseDialog,
  tpa_SaveSlide,
  tpa_ChangePrinter,
  tpa_SetPosition,
  tpa_Zaglushka,
};

struct TKivActionInfo {
  TKivAction Kind = tpa_None;
  int32_t IntArg = 0;
  String TextArg;
  bool operator==(const TKivActionInfo&) const = default;
};

inline const TKivActionInfo DEFACTION{};

TKivActionInfo ActionInfo(TKivAction Kind, int32_t IntArg, const String& TextArg);
// Keywords ignore case; the text is not trimmed; arguments keep their case.
// Anything unknown (the empty text included) gives DEFACTION.
TKivActionInfo String2ActionInfo(const String& Text);
