/*
 * Text travels through SDL's clipboard and pictures through the X11 selection as PNG, while the
 * inherited in-process clipboard keeps a copy of written text and answers reads when SDL video is
 * down. Changes are not pushed to listeners from here: the watch only counts them, and the
 * application's tick calls CheckUpdate on the main thread. GetRevisionID folds the separate change
 * counters into one number.
 */
#include "platform/sdl/SDLClipboard.h"

#include <SDL.h>

#include <zlib.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLConversions.h"
#include "platform/sdl/SDLX11Clipboard.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"

namespace {
// Changes SDL reported; SDL may report them from the thread that pumps
// events, so the count is atomic.
std::atomic<uint32_t> SDLClipboardChanges{0};

int SDLClipboardWatch(void*, SDL_Event* E) {
  if (E->type == SDL_CLIPBOARDUPDATE) SDLClipboardChanges.fetch_add(1, std::memory_order_relaxed);
  return 1;
}

bool SDLVideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// How long a paste waits for the selection's owner to answer.
constexpr uint32_t ClipboardAnswerMs = 3000;

// The picture as a PNG file: 8-bit RGBA, filter 0 on every row.
std::string EncodeClipboardPng(TImage* Image) {
  TBitmap* Original = Image->GetOriginalBitmap();
  if (!Original) return {};
  // ConvertBitmap's reference is adopted here and released on every return path. An empty result
  // from this function means failure, which SetImageInt relies on.
  TRef<TBitmap> B = TRef<TBitmap>::Adopt(ConvertBitmap(Original, PF_BGRA8, nullptr));
  if (!B) return {};
  const int32_t W = Image->Width(), H = Image->Height();
  std::vector<uint8_t> Raw;
  // A row takes one filter byte plus four bytes per pixel, so a picture 2 wide and 3 high needs 3
  // * (2 * 4 + 1) = 27 bytes.
  Raw.reserve(size_t(H) * (size_t(W) * 4 + 1));
  std::vector<TFColorA> Row(static_cast<size_t>(W));
  for (int32_t Y = 0; Y < H; ++Y) {
    B->GetPixels32(Row, 0, 0, Y, W);
    Raw.push_back(0);
    for (const TFColorA& C : Row) Raw.insert(Raw.end(), {C.R, C.G, C.B, C.A});
  }
  // compressBound gives the worst case, so the buffer cannot be too small; compress2 then
  // overwrites Packed with the real length, to which Idat is cut.
  uLongf Packed = compressBound(uLong(Raw.size()));
  std::string Idat(Packed, '\0');
  if (compress2(reinterpret_cast<Bytef*>(Idat.data()), &Packed, Raw.data(), uLong(Raw.size()), 6) != Z_OK) return {};
  Idat.resize(Packed);
  auto Be32 = [](uint32_t V) { return std::string{char(V >> 24), char(V >> 16), char(V >> 8), char(V)}; };
  auto Chunk = [&](const char* Type, const std::string& Data) {
    const std::string Body = std::string(Type, 4) + Data;
    // The length counts the data alone, but the checksum also covers the four type letters; IEND
    // therefore has length 0 and still a checksum.
    return Be32(uint32_t(Data.size())) + Body +
           Be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Body.data()), uInt(Body.size()))));
  };
  // After the size come bit depth 8 and colour type 6 (RGBA), then zeros for compression, filter
  // method and no interlacing: 13 bytes in all.
  const std::string Ihdr = Be32(uint32_t(W)) + Be32(uint32_t(H)) + std::string{8, 6, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", Ihdr) + Chunk("IDAT", Idat) + Chunk("IEND", "");
}

void CheckClipboardOnTick() {
  if (CLIPBOARD) CLIPBOARD->CheckUpdate();
}
}  // namespace

TSDLClipboard::TSDLClipboard() {
  SDL_AddEventWatch(&SDLClipboardWatch, nullptr);
  FWatching = true;
  Init();
}

void TSDLClipboard::Dispose() {
  if (FWatching) SDL_DelEventWatch(&SDLClipboardWatch, nullptr);
  FWatching = false;
  TLocalClipboard::Dispose();
}

String TSDLClipboard::GetAsWideText() {
  if (!SDLVideoUp()) return TLocalClipboard::GetAsWideText();
  char* T = SDL_GetClipboardText();  // an empty text when there is none
  String R = T ? SDLStringToStr(T) : String();
  SDL_free(T);
  return R;
}

void TSDLClipboard::SetAsWideText(const String& Text) {
  if (SDLVideoUp()) SDL_SetClipboardText(StrToSDLString(Text).c_str());
  TLocalClipboard::SetAsWideText(Text);
}

uint32_t TSDLClipboard::GetRevisionID() {
  // A change in any one of the three counters moves the sum, so compare revisions for difference;
  // unsigned wrap-around does no harm to that.
  return TLocalClipboard::GetRevisionID() + SDLClipboardChanges.load(std::memory_order_relaxed) +
         X11ClipboardLosses();
}

void TSDLClipboard::SetImageInt(TImage* Image) {
  const std::string Png = EncodeClipboardPng(Image);
  if (Png.empty() || !X11ClipboardSetPng(Png)) return;
  ++FRevision;
}

TImage* TSDLClipboard::GetImage() {
  std::string Png;
  if (!X11ClipboardGetPng(Png, ClipboardAnswerMs)) return nullptr;
  try {
    return LoadImageFromStrRes(Png, u"clipboard.png");
  } catch (...) {
    return nullptr;  // the owner's bytes are no picture we read
  }
}

void InstallSDLClipboard() {
  // One clipboard serves the process's life (released at exit).
  if (!dynamic_cast<TSDLClipboard*>(CLIPBOARD))
    SetClipboard(static_cast<TClipbrd*>(KeepForProcessLife(new TSDLClipboard)));
  TSDLApplication::OnClipboardCheck = &CheckClipboardOnTick;
}
