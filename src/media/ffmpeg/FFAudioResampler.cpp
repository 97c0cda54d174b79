/*
 * Feeds an encoder with sound: the caller sets the formats, the frame and the input, calls Init
 * once and then Resample for each frame. Init replaces unset fields with their defaults and
 * changes the surround level between making and initialising the context, because swr_init builds
 * the mixing matrix from the options set by then.
 */
#include "media/ffmpeg/FFAudioResampler.h"

#include "files/Log.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"

TFFAudioResampler::TFFAudioResampler() { (void)FFmpegInit(0); }

void TFFAudioResampler::Dispose() {
  if (FSwr && FF.swr_free) FF.swr_free(&FSwr);
  FSwr = nullptr;
  TRefObject::Dispose();
}

void MixSurroundPairsAsOne(SwrContext* Swr, const AVChannelLayout& From, const AVChannelLayout& To) {
  if (!Swr || !FF.av_opt_set || From.order != AV_CHANNEL_ORDER_NATIVE || To.order != AV_CHANNEL_ORDER_NATIVE) return;
  const uint64_t Sides = AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT, Backs = AV_CH_BACK_LEFT | AV_CH_BACK_RIGHT;
  // The source must have both pairs and the target none of the four channels. 7.1 to stereo
  // passes, while 5.1 has just one pair and keeps the library's own level.
  if ((From.u.mask & Sides) != Sides || (From.u.mask & Backs) != Backs || (To.u.mask & (Sides | Backs)) != 0) return;
  // Each surround goes in at this level (libswresample's default is -3 dB
  // for each of them, which mixes the two pairs 3 dB above the fronts' share
  // and, once the sum is kept from clipping, leaves the fronts 10 dB down).
  FF.av_opt_set(Swr, "surround_mix_level", "0.5", 0);
}

bool TFFAudioResampler::Init() {
  // The table entry is nil when the libraries did not load.
  if (FSwr || !DstFrame || !FF.swr_alloc_set_opts2) return false;
  if (SrcMask == 0) SrcMask = AV_CH_LAYOUT_STEREO;
  if (SrcRate == 0) SrcRate = 44100;
  if (SrcFormat == -1) SrcFormat = AV_SAMPLE_FMT_S16;
  if (DstMask == 0) DstMask = AV_CH_LAYOUT_STEREO;
  if (DstRate == 0) DstRate = 44100;
  if (DstFormat == -1) DstFormat = AV_SAMPLE_FMT_FLTP;
  AVChannelLayout Src{}, Dst{};
  FF.av_channel_layout_from_mask(&Src, SrcMask);
  FF.av_channel_layout_from_mask(&Dst, DstMask);
  const int R = FF.swr_alloc_set_opts2(&FSwr, &Dst, AVSampleFormat(DstFormat), DstRate, &Src,
                                       AVSampleFormat(SrcFormat), SrcRate, 0, nullptr);
  if (R >= 0) MixSurroundPairsAsOne(FSwr, Src, Dst);
  FF.av_channel_layout_uninit(&Src);
  FF.av_channel_layout_uninit(&Dst);
  if (R < 0 || !FSwr) {
    FSwr = nullptr;
    LogOut(u"ffmpeg: Cannot create audio resample context.");
    return false;
  }
  if (FF.swr_init(FSwr) < 0) {
    LogOut(u"ffmpeg: Cannot initialize audio resample context.");
    return false;
  }
  return true;
}

int32_t TFFAudioResampler::Resample() {
  if (!FSwr || !DstFrame || !Input) return 0;
  const uint8_t* In[1] = {Input};
  const int N = FF.swr_convert(FSwr, DstFrame->extended_data, DstFrame->nb_samples, In, DstFrame->nb_samples);
  if (N < 0) {
    LogOut(u"ffmpeg: swr_convert(audio) failed");
    return 0;
  }
  // The sum covers all planes together: 1024 samples of stereo planar float give 1024 * 2 * 4 =
  // 8192 bytes, 4096 in each plane.
  return N * DstFrame->ch_layout.nb_channels * FF.av_get_bytes_per_sample(AVSampleFormat(DstFrame->format));
}
