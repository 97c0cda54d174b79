#pragma once
// The gate in front of every use of FFmpeg, and the shared hardware device.
//
// FFmpegInit has the loader open the requested libraries once and remembers
// what was asked and what came of it, so later calls with nothing new cost
// nothing. After a successful load it creates the one hardware decoding
// device (VideoToolbox, which Linux has not: creation fails and decoders work
// in software). Log lines of the FFmpeg layer go to the program log and begin
// with "ffmpeg: ".

#include <cstdint>

#include "base/Types.h"
#include "media/ffmpeg/FFLoader.h"

struct AVCodecContext;
struct AVCodecParameters;

// Names the library set that FFmpegInit loads; the libraries themselves always
// come from the system's library search by soname, never from a folder. Empty
// turns FFmpeg off (FFmpegInit fails).
extern String FFMpegDllsPath;
// The set that an empty mask means: avutil, swscale, swresample, avcodec,
// avformat (0x1F).
extern TLibraries DecoderLibraries;
// The set start-up requests: the above plus avfilter (0x3F). A video's
// filter graph asks for it before it is made: the program's start-up
// leaves avfilter to that first graph.
extern TLibraries FFLibrariesWithFilters;
// Create the hardware device after a successful load.
extern bool UseHardwareDecoder;
// The hardware device type's name; HardwareDecoderInit sets "videotoolbox".
extern String HWVideoDecoderID;

// True when the libraries of the mask (DecoderLibraries when 0) are usable.
// Any thread: waits for a load FFmpegInitInBackground began, and loads
// under a lock; a library loaded later binds only its own entries, so
// threads calling through the others go on undisturbed.
bool FFmpegInit(TLibraries Libraries);
// Start-up's load on a thread of its own, so that the process goes on
// with what needs no FFmpeg (settings, presets, the project) meanwhile:
// every FFmpegInit, HardwareDecoderInit and HardwareDecoderClose waits for
// it first, so whoever touches FFmpeg finds it loaded as before. Called
// once, on the main thread, before other threads run; without a thread the
// first FFmpegInit loads.
void FFmpegInitInBackground(TLibraries Libraries);
// Test seam: forgets what FFmpegInit has loaded and the background load
// (after waiting for it; libraries stay open).
void ResetFFmpegInit();

// Creates the shared device once; counts one user.
void HardwareDecoderInit();
// At program end: drops that user, releasing the device at 0 (nothing when
// the device was never set up).
void HardwareDecoderClose();
// The device's user count, changed interlocked by decoders.
int32_t& HWUseCount();
// The device exists and its surface format is known.
bool HWDecoderOK();
// The pixel format of the device's surfaces, -1 while unknown.
int32_t HWPixFmt();
// The shared device context (an AVBufferRef), nil without one.
void* HWDeviceCtx();
// Drops one user of the device; frees it at 0 (decoders on release).
void HardwareDecoderRelease();
// The decoder's get_format callback on hardware decoding: the device's
// surface format when offered, else -1 (no software format in its place).
int GetHWFormat(AVCodecContext* Ctx, const int* Formats);

// The display name of a stream's codec: the decoder's name, "h264" as
// "H.264" and "mpeg2video" as "MPEG2", upper case; empty without a decoder.
String GetCodecDisplayName(const AVCodecParameters* Params);
