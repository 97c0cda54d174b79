#include "graphics/formats/JpegLoader.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/Stream.h"
#include "graphics/images/FastDIB.h"
#include "graphics/formats/PictureLimits.h"

uint32_t (*JpegTickCount)() = &TimeGetTime;

namespace {

// The library's error record with the way back to our frame.
struct TJpegError {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
};

struct TJpegProgress {
  jpeg_progress_mgr Pub;
  TJpegLoader* Loader;
  int32_t LastPercent;
  uint32_t LastTime;
  int32_t LastScanline;
};

[[noreturn]] void ErrorExit(j_common_ptr CInfo) {
  auto* E = reinterpret_cast<TJpegError*>(CInfo->err);
  std::longjmp(E->Jump, 1);
}
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}
void FormatMessage(j_common_ptr, char* Buffer) { Buffer[0] = 0; }
void ResetErrorMgr(j_common_ptr CInfo) {
  CInfo->err->num_warnings = 0;
  CInfo->err->msg_code = 0;
}

void InitError(TJpegError& E) {
  jpeg_std_error(&E.Pub);
  E.Pub.error_exit = &ErrorExit;
  E.Pub.emit_message = &EmitMessage;
  E.Pub.output_message = &OutputMessage;
  E.Pub.format_message = &FormatMessage;
  E.Pub.reset_error_mgr = &ResetErrorMgr;
}

[[noreturn]] void RaiseJpegError(int Code) {
  const std::string T = "JPEG error #" + std::to_string(Code);
  throw Exception(String(T.begin(), T.end()));
}

void ProgressMonitor(j_common_ptr CInfo) {
  auto* P = reinterpret_cast<TJpegProgress*>(CInfo->progress);
  if (!P || !P->Loader) return;
  const uint32_t Now = JpegTickCount();
  if (Now - P->LastTime < 500) return;
  const uint32_t Previous = P->LastTime;
  P->LastTime = Now;
  if (Previous == 0) return;
  TRect R{};
  if (!CInfo->is_decompressor) return;
  auto* D = reinterpret_cast<j_decompress_ptr>(CInfo);
  R = {0, P->LastScanline, int32_t(D->output_width), int32_t(D->output_scanline)};
  if (int32_t(D->output_scanline) < P->LastScanline) R.Bottom = int32_t(D->output_height);
  const double Pass = P->Pub.pass_limit ? double(P->Pub.pass_counter) / double(P->Pub.pass_limit) : 0.0;
  const int32_t Percent =
      P->Pub.total_passes ? int32_t((Pass + P->Pub.completed_passes) * 100.0 / P->Pub.total_passes) : 0;
  if (Percent == P->LastPercent) return;
  P->LastPercent = Percent;
  P->LastScanline = int32_t(D->output_scanline);
  // Nothing may unwind through the library's frames.
  try {
    P->Loader->Progress(P->Loader, ps_Running, uint8_t(Percent), R.Bottom - R.Top >= 4, R, TByteString());
  } catch (...) {
  }
}

// One decompression of a loader's bytes. Every call into the library runs
// inside Protected, whose frame holds no object with a destructor, so the
// error hook's jump skips nothing.
struct TDecompress {
  jpeg_decompress_struct Info;
  TJpegError Error;
  TJpegProgress Progress;
  bool Created = false;
};

using TStep = void (*)(TDecompress* D, void* Arg);

// Runs Step; false (Code set) when the library failed.
bool Protected(TDecompress* D, TStep Step, void* Arg, int& Code) {
  if (setjmp(D->Error.Jump)) {
    Code = D->Error.Pub.msg_code;
    return false;
  }
  Step(D, Arg);
  return true;
}

void Run(TDecompress* D, TStep Step, void* Arg) {
  int Code = 0;
  if (!Protected(D, Step, Arg, Code)) RaiseJpegError(Code);
}

struct TOpenArgs {
  const TByteArray* Data;
};

void StepOpen(TDecompress* D, void* Arg) {
  const TByteArray& Data = *static_cast<TOpenArgs*>(Arg)->Data;
  jpeg_CreateDecompress(&D->Info, JPEG_LIB_VERSION, sizeof(D->Info));
  D->Created = true;
  jpeg_mem_src(&D->Info, Data.data(), static_cast<unsigned long>(Data.size()));
  jpeg_read_header(&D->Info, TRUE);
}

void StepStart(TDecompress* D, void*) { jpeg_start_decompress(&D->Info); }

struct TRowsArgs {
  TFastDIB* DIB;
  // CMYK rows land here first, then become blue, green and red bytes.
  uint8_t* Cmyk;
  bool Inverted;  // Adobe's CMYK: 0 is full ink
};

// One CMYK pixel to blue, green and red. Adobe's files store the inks
// inverted (255 is no ink), which is what the products below assume; plain
// CMYK is inverted first.
void CmykRowToBgr(const uint8_t* S, uint8_t* D, uint32_t Width, bool Inverted) {
  for (uint32_t X = 0; X < Width; ++X, S += 4, D += 3) {
    const uint32_t C = Inverted ? S[0] : 255 - S[0], M = Inverted ? S[1] : 255 - S[1];
    const uint32_t Y = Inverted ? S[2] : 255 - S[2], K = Inverted ? S[3] : 255 - S[3];
    D[0] = uint8_t((Y * K + 127) / 255);
    D[1] = uint8_t((M * K + 127) / 255);
    D[2] = uint8_t((C * K + 127) / 255);
  }
}

void StepRows(TDecompress* D, void* Arg) {
  auto* A = static_cast<TRowsArgs*>(Arg);
  const int32_t H = int32_t(D->Info.output_height);
  while (D->Info.output_scanline < D->Info.output_height) {
    // The top row of the picture is the DIB's last memory row.
    uint8_t* Target = A->DIB->Row(H - 1 - int32_t(D->Info.output_scanline));
    JSAMPROW Row = A->Cmyk ? A->Cmyk : Target;
    if (jpeg_read_scanlines(&D->Info, &Row, 1) == 1 && A->Cmyk)
      CmykRowToBgr(A->Cmyk, Target, D->Info.output_width, A->Inverted);
  }
  jpeg_finish_decompress(&D->Info);
}

void Destroy(TDecompress* D) {
  if (D->Created) jpeg_destroy_decompress(&D->Info);
  D->Created = false;
}

// Creates the decompressor with our error and progress records and reads
// the header; raises on failure (the decompressor destroyed).
void Open(TDecompress* D, const TByteArray& Data, TJpegLoader* Loader) {
  std::memset(&D->Info, 0, sizeof(D->Info));
  InitError(D->Error);
  D->Info.err = &D->Error.Pub;
  std::memset(&D->Progress, 0, sizeof(D->Progress));
  D->Progress.Pub.progress_monitor = &ProgressMonitor;
  D->Progress.Loader = Loader;
  D->Progress.LastPercent = -1;
  TOpenArgs A{&Data};
  try {
    Run(D, &StepOpen, &A);
  } catch (...) {
    Destroy(D);
    throw;
  }
  if (Loader) D->Info.progress = &D->Progress.Pub;
}

}  // namespace

TJpegLoader::TJpegLoader() = default;

void TJpegLoader::Dispose() {
  TRefObject::Free(std::exchange(Image, nullptr));
  TRefObject::Dispose();
}

void TJpegLoader::NewImage() {
  TRefObject::Free(Image);
  Image = new TJPEGData();
}

TSize TJpegLoader::GetSize() const { return Image ? TSize{Image->Width, Image->Height} : TSize{0, 0}; }

void TJpegLoader::Progress(TRefObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                           const TRect& R, const TByteString& Msg) {
  if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

void TJpegLoader::LoadFromStream(TStream* Stream, int32_t MaxSize) {
  int64_t Count = std::min<int64_t>(MaxSize, Stream->GetCount());
  NewImage();
  if (Count <= 0) return;
  Image->Data.resize(size_t(Count));
  Count = Stream->ReadBuffer(Image->Data.data(), int32_t(Count));
  Image->Data.resize(size_t(std::max<int64_t>(Count, 0)));
  if (Count <= 0) return;
  TDecompress D;
  Open(&D, Image->Data, nullptr);
  const jpeg_decompress_struct& I = D.Info;
  // Within the cap, and within the thread's budget at least at the
  // smallest scale the library decodes (1/8): larger scales are refused
  // when they are asked for.
  const bool Allowed = IsPictureSizeWithinCap(I.image_width, I.image_height) &&
                       IsPictureSizeAllowed((int64_t(I.image_width) + 7) / 8, (int64_t(I.image_height) + 7) / 8);
  // The first scan's components need their quantisation tables when its
  // decode starts: a table the file never defined fails every decode, so
  // the picture is refused now, by its reason, rather than drawn as nothing.
  int MissingTable = -1;
  for (int C = 0; C < I.comps_in_scan && MissingTable < 0; ++C)
    if (const jpeg_component_info* Comp = I.cur_comp_info[C]; Comp && (Comp->quant_tbl_no < 0 ||
        Comp->quant_tbl_no >= NUM_QUANT_TBLS || !I.quant_tbl_ptrs[Comp->quant_tbl_no]))
      MissingTable = Comp->quant_tbl_no;
  if (Allowed) {
    Image->Width = int32_t(I.image_width);
    Image->Height = int32_t(I.image_height);
    Image->Grayscale = I.jpeg_color_space == JCS_GRAYSCALE;
    Image->CMYK = I.jpeg_color_space == JCS_CMYK || I.jpeg_color_space == JCS_YCCK;
    Image->UnsupportedColorSpace = I.jpeg_color_space == JCS_UNKNOWN;
    ProgressiveEncoding = jpeg_has_multiple_scans(&D.Info);
  }
  // A picture of several scans is decoded into coefficient buffers of the
  // whole picture, whatever the scale it is drawn at: a few bytes of end-of-
  // band runs can declare gigabytes of them. They are held to what the
  // data could fill.
  int64_t CoefficientBytes = 0;
  if (Allowed && ProgressiveEncoding)
    for (int C = 0; C < I.num_components; ++C) {
      const jpeg_component_info& Comp = I.comp_info[C];
      const int64_t H = std::max(1, Comp.h_samp_factor), V = std::max(1, Comp.v_samp_factor);
      CoefficientBytes += (int64_t(Comp.width_in_blocks) + H - 1) / H * H * ((int64_t(Comp.height_in_blocks) + V - 1) / V * V) *
                          int64_t(sizeof(JBLOCK));
    }
  Destroy(&D);
  if (!Allowed) throw Exception(u"JPEG picture larger than the pixel cap");
  if (CoefficientBytes > MaxJpegCoefficientBytes(int64_t(Image->Data.size()))) {
    const String Why = u"it is a progressive JPEG of " + Int64ToStr(Image->Width) + u" x " +
                       Int64ToStr(Image->Height) + u" pixels whose decode needs " +
                       Int64ToStr(CoefficientBytes >> 20) + u" MB of coefficients, more than its " +
                       Int64ToStr(int64_t(Image->Data.size())) + u" bytes of data can fill";
    RefusedPictureReason = WideStringToUTF8(Why);
    throw Exception(Why);
  }
  if (MissingTable >= 0) {
    const String Why = u"its data uses quantisation table " + IntToStr(MissingTable) + u", which it does not define";
    RefusedPictureReason = "it cannot be decoded: " + WideStringToUTF8(Why);
    throw Exception(Why);
  }
}

void TJpegLoader::LoadFromFile(const String& FileName) {
  TStream* S = ReadFile(FileName);
  if (!S) return;
  try {
    LoadFromStream(S, 2147483647);
  } catch (...) {
    TRefObject::Free(S);
    throw;
  }
  TRefObject::Free(S);
}

TDibBitmap* TJpegLoader::GetBitmap(TJPEGScale AScale) {
  if (!Image || Image->Data.empty()) return nullptr;
  const TJPEGScale Saved = Scale;
  Scale = AScale;
  PaletteCount = 0;
  TDecompress D;
  TFastDIB* DIB = nullptr;
  try {
    Open(&D, Image->Data, this);
  } catch (const std::exception&) {
    Scale = Saved;
    return nullptr;
  }
  jpeg_decompress_struct& I = D.Info;
  I.scale_num = 1;
  I.scale_denom = 1u << Scale;
  I.do_block_smoothing = Smoothing;
  // Colour output in the DIB's byte order (blue first); CMYK and YCCK come
  // out as CMYK (the library turns YCCK into it) and are converted per row.
  if (I.out_color_space == JCS_RGB) I.out_color_space = JCS_EXT_BGR;
  const bool Cmyk = !Grayscale && (I.jpeg_color_space == JCS_CMYK || I.jpeg_color_space == JCS_YCCK);
  if (Cmyk) I.out_color_space = JCS_CMYK;
  if (Grayscale) I.out_color_space = JCS_GRAYSCALE;
  const bool Grey = I.out_color_space == JCS_GRAYSCALE;
  // Only an 8-bit palette picture asked for goes through the quantiser; grey
  // pictures decode to their 256 grey levels.
  const bool Quantize = PixelFormat == jf_8Bit && !Cmyk;
  if (Quantize) {
    I.quantize_colors = TRUE;
    I.desired_number_of_colors = JpegQuantizeColors;
    I.two_pass_quantize = FALSE;
    I.dither_mode = JDITHER_ORDERED;
  }
  // The accurate integer transform for the best quality; the scaled levels
  // use the library's reduced transforms either way.
  I.dct_method = Performance == jp_BestQuality ? JDCT_ISLOW : JDCT_IFAST;
  const int32_t BitCount = Quantize || Grey ? 8 : 24;
  const int32_t Components = Quantize || Grey ? 1 : Cmyk ? 4 : 3;
  std::vector<uint8_t> CmykRow;
  Progress(this, ps_Starting, 0, false, TRect{}, TByteString());
  bool PaletteRead = false;
  TDibBitmap* Result = nullptr;
  try {
    try {
      Run(&D, &StepStart, nullptr);
      if (!IsPictureSizeAllowed(I.output_width, I.output_height) || I.output_components != Components)
        throw Exception(u"JPEG output not decodable");
      if (Cmyk) CmykRow.resize(size_t(I.output_width) * 4);
      DIB = new TFastDIB();
      DIB->SetSize(int32_t(I.output_width), int32_t(I.output_height), BitCount);
      if (I.colormap) {
        PaletteCount = std::min(I.actual_number_of_colors, 256);
        for (int32_t K = 0; K < PaletteCount; ++K)
          for (int C = 0; C < 3; ++C)
            Palette[K][C] = I.out_color_components == 1 ? I.colormap[0][K] : I.colormap[C][K];
        PaletteRead = true;
      }
      TRowsArgs A{DIB, Cmyk ? CmykRow.data() : nullptr, I.saw_Adobe_marker != 0};
      Run(&D, &StepRows, &A);
    } catch (...) {
      Progress(this, ps_Ending, 100, PaletteRead, TRect{}, TByteString());
      throw;
    }
    Progress(this, ps_Ending, 100, PaletteRead, TRect{}, TByteString());
    Result = GetDIBBitmap(DIB, true);
    DIB = nullptr;
  } catch (const std::exception&) {
    TRefObject::Free(std::exchange(DIB, nullptr));
    Result = nullptr;
  }
  Scale = Saved;
  Destroy(&D);
  return Result;
}
