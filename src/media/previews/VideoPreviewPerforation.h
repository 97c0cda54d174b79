#pragma once
// The film-strip perforation along the left and right edges of video
// previews. DrawPerforation is the replaceable procedure the previews call;
// empty, previews get no perforation. The program's start-up switches it on
// only for the "-encoder" mode (SetVideoPreviewPerforation).

#include "graphics/core/Forward.h"

// Returns a new bitmap (new reference) with the perforation drawn; with
// Consume the caller's reference to Bitmap passes to the call.
using TDrawPerforationFunc = TBitmap* (*)(TBitmap* Bitmap, bool Consume);
extern TDrawPerforationFunc DrawPerforation;

// The built-in perforation: a TSysDirectWrapper over a PF_BGRA8 copy of
// Bitmap (Bitmap itself when consumed and already a TDirectBitmap in
// PF_BGRA8) with both edges overwritten by the strip, scaled to the
// picture's height (1.4 times it, the middle used, for pictures wider than
// 16:9). Without the strip picture the copy comes back unchanged.
TBitmap* VistaPerforation(TBitmap* Bitmap, bool Consume);
// DrawPerforation := VistaPerforation when Draw, else empty.
void SetVideoPreviewPerforation(bool Draw);
