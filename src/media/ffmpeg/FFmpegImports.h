#pragma once
// Private to the FFmpeg layer: the FFmpeg headers (Debian's 5.1) and the table
// of bound entry points. Only .cpp files of src/media/ffmpeg include this;
// every call into FFmpeg goes through `FF`, filled by the loader, so nothing
// links the libraries.

#include <cstdint>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// X(name) per exported function, one list per library.
#define VC_FF_AVUTIL(X)                                                                            \
  X(avutil_version) X(av_malloc) X(av_free) X(av_freep) X(av_realloc) X(av_fast_malloc) X(av_strdup)  \
  X(av_strerror) X(av_dict_get) X(av_dict_set) X(av_rescale_q) X(av_reduce) X(av_pix_fmt_desc_get) X(av_frame_alloc) \
  X(av_frame_free) X(av_frame_ref) X(av_frame_unref) X(av_frame_move_ref) X(av_frame_get_side_data) X(av_buffer_ref) X(av_buffer_unref) X(av_buffer_create)     \
  X(av_hwdevice_find_type_by_name) X(av_hwdevice_ctx_create) X(av_hwframe_transfer_data)               \
  X(av_image_get_buffer_size) X(av_image_fill_arrays) X(av_get_bytes_per_sample)                      \
  X(av_samples_get_buffer_size) X(av_channel_layout_check) X(av_channel_layout_default)               \
  X(av_channel_layout_compare) X(av_channel_layout_copy) X(av_channel_layout_uninit)                  \
  X(av_channel_layout_from_mask) X(av_display_rotation_get) X(av_sample_fmt_is_planar)                \
  X(av_opt_set) X(av_frame_get_buffer) X(av_frame_make_writable) X(av_display_rotation_set) X(av_compare_ts)         \
  X(av_log_set_callback) X(av_log_format_line2)
#define VC_FF_SWSCALE(X)                                                                 \
  X(swscale_version) X(sws_getCachedContext) X(sws_scale) X(sws_freeContext) X(sws_getCoefficients) \
      X(sws_setColorspaceDetails)
#define VC_FF_SWRESAMPLE(X) \
  X(swresample_version) X(swr_alloc_set_opts2) X(swr_init) X(swr_convert) X(swr_free)
#define VC_FF_AVCODEC(X)                                                                                 \
  X(avcodec_version) X(avcodec_alloc_context3) X(avcodec_free_context) X(avcodec_parameters_to_context) \
  X(avcodec_find_decoder) X(avcodec_find_decoder_by_name) X(avcodec_open2) X(avcodec_send_packet)       \
  X(avcodec_receive_frame) X(avcodec_flush_buffers) X(avcodec_get_hw_config) X(av_packet_alloc)         \
  X(av_packet_free) X(av_packet_unref) X(avcodec_find_encoder_by_name) X(avcodec_send_frame)           \
  X(avcodec_receive_packet) X(avcodec_parameters_from_context) X(av_packet_rescale_ts)
#define VC_FF_AVFORMAT(X)                                                                           \
  X(avformat_version) X(avformat_alloc_context) X(avformat_open_input) X(avformat_find_stream_info) \
  X(avformat_close_input) X(avformat_free_context) X(avio_alloc_context) X(avio_context_free)       \
  X(av_read_frame) X(av_seek_frame) X(avio_feof) X(av_stream_get_side_data) X(av_guess_format)   \
  X(avformat_alloc_output_context2) X(avformat_new_stream) X(avformat_write_header)                \
  X(av_interleaved_write_frame) X(av_write_trailer) X(av_stream_new_side_data)            \
  X(avformat_index_get_entries_count) X(avformat_index_get_entry)                                  \
  X(avformat_query_codec)
#define VC_FF_AVFILTER(X)                                                                               \
  X(avfilter_version) X(avfilter_get_by_name) X(avfilter_graph_alloc) X(avfilter_graph_create_filter) \
  X(avfilter_inout_alloc) X(avfilter_inout_free) X(avfilter_graph_parse_ptr) X(avfilter_graph_config) \
  X(avfilter_graph_free) X(av_buffersrc_add_frame) X(av_buffersink_get_frame)
#define VC_FF_AVDEVICE(X) X(avdevice_version)

#define VC_FF_DECLARE(Name) decltype(&::Name) Name = nullptr;

struct TFFmpegApi {
  VC_FF_AVUTIL(VC_FF_DECLARE)
  VC_FF_SWSCALE(VC_FF_DECLARE)
  VC_FF_SWRESAMPLE(VC_FF_DECLARE)
  VC_FF_AVCODEC(VC_FF_DECLARE)
  VC_FF_AVFORMAT(VC_FF_DECLARE)
  VC_FF_AVFILTER(VC_FF_DECLARE)
  unsigned (*avdevice_version)() = nullptr;  // libavdevice's header is not needed for more
};

#undef VC_FF_DECLARE

// The entry points bound so far (those of libraries not loaded are nil).
extern TFFmpegApi FF;

// An enumeration field of a stream or a frame as an integer. Demuxers and
// decoders copy what the file says, which may lie outside the enumeration:
// the field is never loaded as the enumeration, and a value outside 0 ..
// Count - 1 reads as Unknown (the enumeration's "unspecified").
template <class E>
int32_t KnownEnumValue(const E& Field, int32_t Count, int32_t Unknown) {
  static_assert(sizeof(E) == sizeof(int32_t));
  int32_t V;
  std::memcpy(&V, &Field, sizeof V);
  return V >= 0 && V < Count ? V : Unknown;
}
inline int32_t ColorSpaceOf(const AVColorSpace& F) { return KnownEnumValue(F, AVCOL_SPC_NB, AVCOL_SPC_UNSPECIFIED); }
inline int32_t ColorRangeOf(const AVColorRange& F) {
  return KnownEnumValue(F, AVCOL_RANGE_NB, AVCOL_RANGE_UNSPECIFIED);
}
inline int32_t ColorPrimariesOf(const AVColorPrimaries& F) {
  return KnownEnumValue(F, AVCOL_PRI_NB, AVCOL_PRI_UNSPECIFIED);
}
inline int32_t ColorTrcOf(const AVColorTransferCharacteristic& F) {
  return KnownEnumValue(F, AVCOL_TRC_NB, AVCOL_TRC_UNSPECIFIED);
}
