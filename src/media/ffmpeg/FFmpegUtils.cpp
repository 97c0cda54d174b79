/*
 * Stateless helpers, each usable alone: the error-text and metadata lookups call FFmpeg through
 * the FF entries and fall back to a plain result where an entry is not bound, while the rest work
 * only on their arguments.
 */
#include "media/ffmpeg/FFmpegUtils.h"

#include <cmath>
#include <string>

#include "base/UTF8.h"
#include "media/ffmpeg/FFmpegImports.h"

TAspectRatio GetAspectRatioOfVideo(float Ratio) {
  const double R = Ratio;
  if (R == 0) return arNone;
  if (std::fabs(R - 16.0 / 9) < 0.001) return ar169;
  if (std::fabs(R - 4.0 / 3) < 0.001) return ar43;
  return arNone;
}

namespace {
// Both ends count, so a range test relies on the order of FFmpeg's pixel format values and takes
// in whatever lies between Lo and Hi.
bool In(int F, int Lo, int Hi) { return F >= Lo && F <= Hi; }

bool IsTwelveBitYUVA(int F) {
  return F == AV_PIX_FMT_YUVA422P12BE || F == AV_PIX_FMT_YUVA422P12LE || F == AV_PIX_FMT_YUVA444P12BE ||
         F == AV_PIX_FMT_YUVA444P12LE;
}
}  // namespace

bool IsAlphaPixelFormat(int F) {
  return In(F, AV_PIX_FMT_ARGB, AV_PIX_FMT_BGRA) || F == AV_PIX_FMT_YUVA420P ||
         In(F, AV_PIX_FMT_YUVA422P, AV_PIX_FMT_YUVA444P16LE) || In(F, AV_PIX_FMT_RGBA64BE, AV_PIX_FMT_BGRA64LE) ||
         In(F, AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP16LE) || IsTwelveBitYUVA(F);
}

bool IsBGRAPixelFormat(int F) {
  return In(F, AV_PIX_FMT_ARGB, AV_PIX_FMT_BGRA) || In(F, AV_PIX_FMT_RGBA64BE, AV_PIX_FMT_BGRA64LE) ||
         In(F, AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP16LE) || IsTwelveBitYUVA(F);
}

String Print_Error(const String& Name, int32_t Code) {
  char Buf[256] = {};
  String Text;
  if (FF.av_strerror && FF.av_strerror(Code, Buf, sizeof Buf) == 0)
    Text = UTF8ToWideString(Buf);
  else
    Text = u"Error number " + UTF8ToWideString(std::to_string(Code)) + u" occurred";
  return Name.empty() ? Text : Name + u": " + Text;
}

String GetMetaValue(const AVDictionary* Dict, const String& Key, const String& Default) {
  if (!FF.av_dict_get) return Default;
  // Flags of 0 match the whole key, not a prefix. An entry with an empty value is returned as
  // empty text, not as Default.
  const AVDictionaryEntry* E = FF.av_dict_get(Dict, WideStringToUTF8(Key).c_str(), nullptr, 0);
  return E && E->value ? UTF8ToWideString(E->value) : Default;
}

// "00:01:02.5" gives the parts 0, 1 and 2, so 62000000, and its one fraction digit adds 5 *
// 100000: 62500000.
int64_t TagDurationUs(const String& Text) {
  int64_t Parts[3] = {0, 0, 0};
  size_t Pos = 0;
  for (int K = 0; K < 3; ++K) {
    const size_t Start = Pos;
    // A tenth digit is left unread and then fails the separator test that follows, which gives -1.
    while (Pos < Text.size() && Text[Pos] >= u'0' && Text[Pos] <= u'9' && Pos - Start < 9)
      Parts[K] = Parts[K] * 10 + (Text[Pos++] - u'0');
    if (Pos == Start) return -1;
    if (K < 2 && (Pos >= Text.size() || Text[Pos++] != u':')) return -1;
  }
  if (Parts[1] >= 60 || Parts[2] >= 60) return -1;
  int64_t Us = ((Parts[0] * 60 + Parts[1]) * 60 + Parts[2]) * 1000000;
  if (Pos < Text.size()) {
    if (Text[Pos++] != u'.') return -1;
    int64_t Scale = 100000;
    // Scale reaches 0 after six digits; later ones add nothing but must still be digits.
    for (; Pos < Text.size(); ++Pos, Scale /= 10) {
      if (Text[Pos] < u'0' || Text[Pos] > u'9') return -1;
      Us += (Text[Pos] - u'0') * Scale;
    }
  }
  return Us;
}

int32_t _sprintf(std::span<char> Buffer, const char* Format, std::initializer_list<int64_t> Args) {
  // Without this, size() - 1 below would wrap around.
  if (Buffer.empty()) return 0;
  std::string Out;
  auto Next = Args.begin();
  const char* P = Format;
  while (*P && Next != Args.end()) {
    if (P[0] == '%' && P[1] == '%') {
      Out += '%';
      P += 2;
    } else if (P[0] == '%' && (P[1] == 'd' || P[1] == 'i' || P[1] == 'u')) {
      Out += std::to_string(*Next++);
      P += 2;
    } else {
      Out += *P++;
    }
  }
  // With the arguments used up, "%%" in the rest stays two characters: "%d%%" with 5 gives "5%%".
  Out += P;
  const size_t N = std::min(Out.size(), Buffer.size() - 1);
  Out.copy(Buffer.data(), N);
  Buffer[N] = 0;
  return int32_t(N);
}

// Only these four tags are copied; DeinterlaceField's caller sets chroma location and sample
// aspect ratio itself. Both pointers must be valid.
void CopyColorTags(AVFrame* To, const AVFrame* From) {
  To->color_range = From->color_range;
  To->color_primaries = From->color_primaries;
  To->color_trc = From->color_trc;
  To->colorspace = From->colorspace;
}
