#pragma once
// Small helpers the FFmpeg layer shares: aspect classes, pixel-format
// classes, FFmpeg error texts, metadata lookup, the reader of Matroska's
// "DURATION" tag, seek flags, the formatter of the filter arguments and the
// copy of a picture's colour tags.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "base/Types.h"

struct AVDictionary;
struct AVFrame;

enum TAspectRatio : uint8_t { arNone, ar169, ar43 };

// Bit for bit AVSEEK_FLAG_BACKWARD, _BYTE, _ANY and _FRAME.
enum TSeekFlag : uint8_t { sfBackward, sfByte, sfAny, sfFrame };
using TSeekFlags = uint8_t;
inline constexpr TSeekFlags SeekFlag(TSeekFlag F) { return TSeekFlags(1u << F); }

// 16:9 or 4:3 within 0.001 (compared in double precision); else arNone.
TAspectRatio GetAspectRatioOfVideo(float Ratio);
// The formats that carry alpha. Every BGRA-class format is one of them.
bool IsAlphaPixelFormat(int Format);
// Packed four-channel and planar RGB-with-alpha formats, and the 12-bit
// Y'CbCr-with-alpha ones, whose pictures the frame sources keep as one
// four-channel plane.
bool IsBGRAPixelFormat(int Format);
// FFmpeg's text for the code ("Error number <code> occurred" without one),
// after Name and ": " when Name is not empty.
String Print_Error(const String& Name, int32_t Code);
// The value of Key (matched without regard to case), or Default.
String GetMetaValue(const AVDictionary* Dict, const String& Key, const String& Default);
// Matroska's "DURATION" tag ("HH:MM:SS" with an optional fraction after a
// point, "00:00:03.900000000") in microseconds, the fraction cut after its
// sixth digit; -1 for any other text. Each field holds at most nine digits,
// minutes and seconds below 60, so the largest length read stays well inside
// int64_t.
int64_t TagDurationUs(const String& Text);
// A minimal formatter: "%%" gives "%", "%d", "%i" and "%u" the next argument
// in signed decimal, any other "%x" stays; scanning stops once every
// argument is used and the rest is copied unchanged. At most Buffer.size() - 1
// characters and a terminating zero; returns the characters written.
int32_t _sprintf(std::span<char> Buffer, const char* Format, std::initializer_list<int64_t> Args);
// A picture made from another keeps how its samples are read: To takes
// From's colour range, primaries, transfer characteristic and matrix.
void CopyColorTags(AVFrame* To, const AVFrame* From);
