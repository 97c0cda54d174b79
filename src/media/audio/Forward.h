/*
 * Lets headers name the audio types through pointers and references without including their
 * definitions; code that creates one, uses its members or needs its size must include the defining
 * header.
 */
#pragma once
// Forward declarations of the audio model library.

struct TAudioFormat;
struct TAudioSampleType;
struct TAudioChannelLayout;
class TAudioSource;
class TBlockAudioSource;
class TWavAudioSource;
struct TWavInfo;
class TWavWriter;
class TWavWriterAudioSource;
class TMono2StereoResampler;
class TAudioResampler;
class TPCM8To16Converter;
class TReverseAudioSource;
class TAudioFilter;
class TAudioAccessor;
struct TRational;
class TVolumeItem;
class TVolumeItem2;
class TVolumeParams;
class TVolumeParamsList;
class TCompositeItem;
class TCompositeParams;
class TCompositeAudioSource;
class TSourceItem;
class TVolumeList;
