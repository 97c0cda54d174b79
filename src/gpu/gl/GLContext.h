#pragma once
// GL contexts of the OpenGL back end.
//
// Each renderer owns one TGLContext; a thread has one current context, the
// last one made current on it. Every context belongs to one process-wide share
// group, so textures, samplers, buffers and programs made on one renderer are
// usable on every other; framebuffers and vertex arrays are per context. A
// window system may give several TGLContexts one context of its own (the
// windows' renderers draw with one, so that the driver's machine code of
// their programs is made once): each then restores its own bindings when it
// takes its turn (SetStateLostHook).
//
// The window-system side stays inside this class. Headless processes make
// EGL surfaceless (Mesa) contexts; a process with windows installs its window
// system (SetGLWindowSystem) before the first context, and then every context,
// window or offscreen, comes from it, in its own share group. The back end
// itself includes no window-system header.
//
// GL names released on a thread without a context of the share group are
// queued and deleted by the next context made current.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/ByteString.h"

class TGLContext {
public:
  // Makes a context in the share group for a window record (nil: offscreen).
  // Raises "fatal" (after printing "no gpu device found.") without EGL.
  explicit TGLContext(void* NativeWindow);
  ~TGLContext();
  TGLContext(const TGLContext&) = delete;
  TGLContext& operator=(const TGLContext&) = delete;

  void MakeCurrent();
  // MakeCurrent without raising: false when the context is current on
  // another thread (or EGL refuses).
  bool TryMakeCurrent();
  // The calling thread's current context, nil when it has none.
  static TGLContext* SharedContext();
  // Whether the context was last made current on the calling thread.
  bool IsOwnedByThisThread() const;
  // A context for uploads on a thread other than a renderer's: the thread's
  // current context, else one made for the thread (kept until it ends).
  static TGLContext* UploadContext();
  bool HasView() const { return FNativeWindow != nullptr; }
  // The window system may hand several of these one context of its own (the
  // renderers of all windows draw with one). Hook is called when this one is
  // made current on the calling thread after another drew with that context
  // meanwhile (or after it went): what its owner keeps bound there (vertex
  // arrays, framebuffers, program, blending) must be bound again.
  void SetStateLostHook(void (*Hook)(void* Arg), void* Arg);

  // Whether clip space is top-down with 0..1 depth (ARB_clip_control);
  // otherwise the shared vertex stage flips y and remaps depth.
  bool HasClipControl() const;

  void* NativeWindow() const { return FNativeWindow; }

  // A window context: makes the context current on the window's drawable and
  // answers the drawable's size in pixels; false (nothing current changed)
  // when the window has no native window at the moment or no window system
  // is installed. SwapWindow then shows the drawable's back buffer.
  bool BindWindowDrawable(int32_t& Width, int32_t& Height);
  void SwapWindow();
  // Shows the rectangle X, Y, W x H (GL window coordinates: origin at the
  // bottom left) of the bound drawable's back buffer without a swap, so the
  // back buffer keeps its content for the next partial update. False (and
  // nothing shown) when the window system cannot; then SwapWindow shows it.
  bool PresentWindowRect(int32_t X, int32_t Y, int32_t W, int32_t H);
  // The window system's pixel buffer of the window (see TGLWindowSystem),
  // nil when it has none; PutWindowPixels shows a rectangle of it (top-left
  // coordinates), false when nothing was shown.
  uint8_t* WindowPixelBuffer(int32_t Width, int32_t Height, int32_t& Stride);
  bool PutWindowPixels(int32_t X, int32_t Y, int32_t W, int32_t H);

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  void* FNativeWindow = nullptr;
  // Bookkeeping once made current on the calling thread.
  void BecameCurrent();
  std::atomic<const void*> FOwner{nullptr};
};

// The window system behind the contexts of a process with windows. Every
// function is called with the GL state of the calling thread; View is the
// NativeWindow a context was made for (nil: offscreen).
struct TGLWindowSystem {
  // A GL 3.3 core context in the window system's one share group, or nil.
  // The same context may serve several callers (DestroyContext once each):
  // their TGLContexts then rebind their state when they take turns.
  void* (*CreateContext)(void* View) = nullptr;
  void (*DestroyContext)(void* Context) = nullptr;
  // Makes Context current on the calling thread: on the view's drawable when
  // it has one now, else on a hidden drawable. Nil Context: none current.
  bool (*MakeCurrent)(void* Context, void* View) = nullptr;
  // Makes Context current on the view's drawable and answers its size in
  // pixels; false when the view has no drawable now.
  bool (*BindDrawable)(void* Context, void* View, int32_t& Width, int32_t& Height) = nullptr;
  void (*SwapBuffers)(void* View) = nullptr;
  // Copies a rectangle of the drawable's back buffer to the window (GL
  // window coordinates) and keeps the back buffer as it is; false when the
  // window system has no such copy. Optional.
  bool (*PresentRect)(void* View, int32_t X, int32_t Y, int32_t W, int32_t H) = nullptr;
  // Pixels the window system shows itself, without a GL pass: a buffer of
  // Width x Height pixels (the drawable's size), top row first, Stride bytes
  // a row, 4 bytes a pixel in B, G, R, unused order, that the caller fills;
  // nil when the window system has none for the view now. PutPixels shows a
  // rectangle of it (top-left coordinates). Optional.
  uint8_t* (*PixelBuffer)(void* View, int32_t Width, int32_t Height, int32_t& Stride) = nullptr;
  bool (*PutPixels)(void* View, int32_t X, int32_t Y, int32_t W, int32_t H) = nullptr;
};
// Installs (or with nil removes) the window system for contexts made later.
// Not owned: it must outlive them.
void SetGLWindowSystem(const TGLWindowSystem* System);
// Whether the process's GL driver draws on the CPU (Mesa's software
// rasterisers), its pictures in memory. Asked once, with a context current;
// every context of the process is on one driver.
bool GLDrawsOnCPU();
// Whether windows may be shown through the window system's pixel buffer
// (on by default); off, GL copies every present (for tests).
void SetGLWindowPixelsAllowed(bool Allowed);

// Puts the calling thread's current context back to the state a new
// context starts in (bindings, pixel storage, capabilities, blending), so
// that a window system may hand a context whose renderer went to the next
// renderer. Objects are not deleted: renderers delete their own.
void ResetGLContextState();

// Writes Msg (and " -> " Detail when Detail is not empty) as one line to
// standard output, then raises Exception "fatal". Nothing when Condition is
// false.
void GLFatal(bool Condition, std::string_view Msg, std::string_view Detail = {});

// Deletes a shared GL object now when a context of the share group is current
// on this thread, else queues it for the next frame of a renderer (or the
// next context made current, whichever comes first).
enum class TGLObjectKind : uint8_t { Texture, Sampler, Buffer, Program };
void ReleaseGLObject(TGLObjectKind Kind, uint32_t Name);
// The same for a fence (a GLsync).
void ReleaseGLSync(void* Sync);
// Deletes what ReleaseGLObject and ReleaseGLSync queued. Needs a context of
// the share group current on this thread; renderers call it at each frame.
void DeletePendingGLObjects();
// How many names and fences wait in the queue (for tests).
size_t PendingGLObjectCount();
// How many textures, samplers and programs the process deleted so far: a
// renderer that remembers what it bound forgets that when this changes (a
// new object may get a deleted one's name).
uint64_t GLObjectDeletions();

// How many contexts this process made so far (a conversion whose frames
// all skip the GPU makes none).
uint64_t GLContextsMade();

// Test hooks: force the fallback (no clip control), or a system without a
// GPU device, for contexts made later.
void SetGLClipControlAllowed(bool Allowed);
void SetGLDeviceHidden(bool Hidden);
