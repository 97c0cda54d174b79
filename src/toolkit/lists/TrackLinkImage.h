#pragma once
// The chain-link picture that marks soundtrack items linked to a slide.

class TControlStyles;
class TImage;

// Decoded from the track list theme's link picture on the first call, scaled
// by the styles' scale (nil: 1) and kept for the process; later calls answer
// the kept picture whatever their styles. Borrowed; nil when the picture
// cannot be decoded (no PNG loader installed).
TImage* GetLinkImage(const TControlStyles* Styles);
