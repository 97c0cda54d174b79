/*
 * Makes OpenGL 3.3 core contexts, either through an installed window system or on a surfaceless
 * EGL display whose contexts share objects with one root context. A thread-local pointer records
 * which context each thread has current; switching goes through TryMakeCurrent or
 * BindWindowDrawable, and both end in BecameCurrent. That step also deletes the GL objects queued
 * by threads that had no context, and tells a context when another one has used the same system
 * context since its last turn. The queues, the EGL group and the table of system context users
 * each have their own lock.
 */
#include "gpu/gl/GLContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/Log.h"

namespace {

// MakeCurrent trusts this record and skips the real switch when it matches, so code that changes
// the thread's context by another route has to update it.
thread_local TGLContext* CurrentContext = nullptr;
thread_local int ThreadTag = 0;  // its address names the thread
// Made on demand by UploadContext and destroyed when its thread ends.
thread_local std::unique_ptr<TGLContext> ThreadUploadContext;

// The process-wide display and the root context every context shares with.
struct TShareGroup {
  EGLDisplay Display = EGL_NO_DISPLAY;
  EGLContext Root = EGL_NO_CONTEXT;
  bool Failed = false;
};
TSysLock GroupLock;
TShareGroup Group;
// Read once in the constructor, so a change affects only contexts made later.
bool ClipControlAllowed = true;
std::atomic<bool> WindowPixelsAllowed{true};
std::atomic<const TGLWindowSystem*> WindowSystem{nullptr};
std::atomic<bool> DeviceHidden{false};
std::atomic<uint64_t> ContextsMade{0};
std::atomic<uint64_t> ObjectDeletions{0};

// The TGLContext that last drew with each window-system context, which
// several of them may share.
std::mutex UsersLock;
// Allocated once and never freed, so a context destroyed during program exit can still remove its
// entry.
std::unordered_map<void*, const TGLContext*>& SystemContextUsers() {
  static auto* Users = new std::unordered_map<void*, const TGLContext*>;
  return *Users;
}

// Records User as the one drawing with SystemContext; true when another one
// drew with it since User last did (or User never did).
bool ClaimSystemContext(void* SystemContext, const TGLContext* User) {
  std::lock_guard G(UsersLock);
  // With A and B on one system context, the claims A, A, B, A answer true, false, true, true.
  return std::exchange(SystemContextUsers()[SystemContext], User) != User;
}

void LeaveSystemContext(void* SystemContext, const TGLContext* User) {
  std::lock_guard G(UsersLock);
  auto It = SystemContextUsers().find(SystemContext);
  // Erases only User's own entry, since another context may have claimed the system context
  // meanwhile. A stale entry could match a later TGLContext at the same address and hide a lost
  // state from it.
  if (It != SystemContextUsers().end() && It->second == User) SystemContextUsers().erase(It);
}

std::mutex PendingLock;
std::vector<std::pair<TGLObjectKind, uint32_t>> Pending;
std::vector<GLsync> PendingSyncs;

void DeleteNow(TGLObjectKind Kind, GLuint Name) {
  // Buffers are left out of the count that GLObjectDeletions reports.
  if (Kind != TGLObjectKind::Buffer) ++ObjectDeletions;
  switch (Kind) {
    case TGLObjectKind::Texture: glDeleteTextures(1, &Name); break;
    case TGLObjectKind::Sampler: glDeleteSamplers(1, &Name); break;
    case TGLObjectKind::Buffer: glDeleteBuffers(1, &Name); break;
    case TGLObjectKind::Program: glDeleteProgram(Name); break;
  }
}

// Needs a current context on this thread. The queues are swapped out under the lock and the GL
// calls run after it is released, so threads queueing names do not wait for the driver.
void DeleteQueued() {
  std::vector<std::pair<TGLObjectKind, uint32_t>> Work;
  std::vector<GLsync> Syncs;
  {
    std::lock_guard G(PendingLock);
    Work.swap(Pending);
    Syncs.swap(PendingSyncs);
  }
  for (auto& [Kind, Name] : Work) DeleteNow(Kind, Name);
  for (GLsync S : Syncs) glDeleteSync(S);
}

// The bound API is per thread: every thread that makes a context binds it.
EGLContext NewContext(EGLDisplay D, EGLContext Share) {
  if (!eglBindAPI(EGL_OPENGL_API)) return EGL_NO_CONTEXT;
  const EGLint Attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  // No config is named, as these contexts are made current without any surface.
  return eglCreateContext(D, EGL_NO_CONFIG_KHR, Share, Attribs);
}

// Opens the surfaceless display once; answers false (and keeps answering
// false) when the system has no usable EGL.
bool OpenGroup() {
  std::lock_guard Guard(GroupLock);
  if (Group.Root != EGL_NO_CONTEXT) return true;
  if (Group.Failed) return false;
  // Set ahead of the attempt so that each early return below leaves it set; only full success
  // clears it.
  Group.Failed = true;
  const char* ClientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // The query gives null when EGL has no client extensions, so that is tested before the search.
  if (!ClientExt || std::string_view(ClientExt).find("EGL_MESA_platform_surfaceless") == std::string_view::npos) return false;
  EGLDisplay D = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (D == EGL_NO_DISPLAY) return false;
  EGLint Major = 0, Minor = 0;
  if (!eglInitialize(D, &Major, &Minor)) return false;
  EGLContext Root = NewContext(D, EGL_NO_CONTEXT);
  if (Root == EGL_NO_CONTEXT) return false;
  Group.Display = D;
  Group.Root = Root;
  Group.Failed = false;
  return true;
}

}  // namespace

// Either System and SystemContext are in use or Context is, never both; System decides which
// branch the methods take.
struct TGLContext::TImpl {
  EGLContext Context = EGL_NO_CONTEXT;
  // A context of the installed window system instead of EGL.
  const TGLWindowSystem* System = nullptr;
  void* SystemContext = nullptr;
  void (*StateLost)(void*) = nullptr;
  void* StateLostArg = nullptr;
  bool ClipControl = false;
};

// Throws when Condition is true, the reverse of an assert, so callers pass the failure itself.
void GLFatal(bool Condition, std::string_view Msg, std::string_view Detail) {
  if (!Condition) return;
  std::string Line(Msg);
  if (!Detail.empty()) {
    Line += " -> ";
    Line += Detail;
  }
  // A diagnostic: the program's log keeps it (the console with "-v").
  StdDebugOut(UTF8ToWideString(Line));
  throw Exception(u"fatal");
}

TGLContext::TGLContext(void* NativeWindow) : FImpl(std::make_unique<TImpl>()), FNativeWindow(NativeWindow) {
  DisableAllFPUExceptions();
  GLFatal(DeviceHidden, "no gpu device found.");
  ContextsMade.fetch_add(1, std::memory_order_relaxed);
  // Loaded once and kept in FImpl, so a later SetGLWindowSystem does not change how this context
  // is switched or destroyed.
  if (const TGLWindowSystem* WS = WindowSystem.load()) {
    FImpl->System = WS;
    FImpl->SystemContext = WS->CreateContext(NativeWindow);
    GLFatal(!FImpl->SystemContext, "no gpu device found.", "the window system made no GL 3.3 core context");
    // The window system may have made it current already; make it so in
    // this class's bookkeeping too.
    CurrentContext = nullptr;
  } else {
    GLFatal(!OpenGroup(), "no gpu device found.");
    {
      std::lock_guard Guard(GroupLock);
      FImpl->Context = NewContext(Group.Display, Group.Root);
    }
    GLFatal(FImpl->Context == EGL_NO_CONTEXT, "no gpu device found.", "eglCreateContext failed");
  }
  // Must come before the version and extension queries below, which need a current context. No
  // hook is set yet, so this first claim reports no lost state.
  MakeCurrent();
  FImpl->ClipControl = ClipControlAllowed && (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
  // Puts the clip origin at the top left and depth in 0 to 1; HasClipControl tells whether this
  // was done.
  if (FImpl->ClipControl) glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
}

TGLContext::~TGLContext() {
  if (FImpl->System) {
    if (CurrentContext == this) {
      FImpl->System->MakeCurrent(nullptr, nullptr);
      CurrentContext = nullptr;
    }
    if (FImpl->SystemContext) {
      // The entry goes before the context does, so a new system context at the same address does
      // not inherit it.
      LeaveSystemContext(FImpl->SystemContext, this);
      FImpl->System->DestroyContext(FImpl->SystemContext);
    }
    return;
  }
  if (CurrentContext == this) {
    eglMakeCurrent(Group.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    CurrentContext = nullptr;
  }
  if (FImpl->Context != EGL_NO_CONTEXT) eglDestroyContext(Group.Display, FImpl->Context);
}

// Needs a current context. It restores GL defaults, including the lower-left clip origin, so a
// context that uses clip control has to set its own convention again afterwards.
void ResetGLContextState() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Unbound before the buffers: the element array binding belongs to the bound vertex array, and
  // clearing it with one still bound would strip that object of its index buffer.
  glBindVertexArray(0);
  glUseProgram(0);
  for (GLenum Target : {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_UNIFORM_BUFFER, GL_PIXEL_PACK_BUFFER,
                        GL_PIXEL_UNPACK_BUFFER, GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GL_TEXTURE_BUFFER})
    glBindBuffer(Target, 0);
  GLint Blocks = 0;
  glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &Blocks);
  // The indexed uniform bindings are separate from the general one cleared above.
  for (GLint I = 0; I < Blocks; ++I) glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(I), 0);
  GLint Units = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &Units);
  // Each unit holds one binding per target plus a sampler, so with 80 units this makes 80 passes
  // over seven targets.
  for (GLint I = 0; I < Units; ++I) {
    glActiveTexture(GL_TEXTURE0 + GLenum(I));
    for (GLenum Target : {GL_TEXTURE_2D, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                          GL_TEXTURE_RECTANGLE, GL_TEXTURE_BUFFER, GL_TEXTURE_1D})
      glBindTexture(Target, 0);
    glBindSampler(GLuint(I), 0);
  }
  // The loop leaves the last unit active.
  glActiveTexture(GL_TEXTURE0);
  for (GLenum Store : {GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT}) glPixelStorei(Store, 4);
  for (GLenum Store : {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS, GL_PACK_IMAGE_HEIGHT,
                       GL_PACK_SKIP_IMAGES, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS,
                       GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES})
    glPixelStorei(Store, 0);
  for (GLenum Cap : {GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_CULL_FACE, GL_STENCIL_TEST})
    glDisable(Cap);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ZERO);
  glFrontFace(GL_CCW);
  glClearColor(0, 0, 0, 0);
  if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"))
    glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
}

void TGLContext::MakeCurrent() { GLFatal(!TryMakeCurrent(), "eglMakeCurrent failed"); }

bool TGLContext::TryMakeCurrent() {
  if (CurrentContext == this) return true;
  if (FImpl->System) {
    if (!FImpl->System->MakeCurrent(FImpl->SystemContext, FNativeWindow)) return false;
  } else if (!eglMakeCurrent(Group.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, FImpl->Context)) {
    return false;
  }
  // Reached only after the real switch succeeded, so a failure leaves the record unchanged.
  BecameCurrent();
  return true;
}

// The record is set first, so releases made from the hook delete at once instead of queueing.
void TGLContext::BecameCurrent() {
  CurrentContext = this;
  // The address of a thread-local differs between live threads, so it serves as a thread id.
  FOwner = &ThreadTag;
  DeleteQueued();
  // The claim is tested before the hook because it also records this context as the user; with the
  // order swapped, a context without a hook would go unrecorded.
  if (FImpl->System && ClaimSystemContext(FImpl->SystemContext, this) && FImpl->StateLost)
    FImpl->StateLost(FImpl->StateLostArg);
}

// Installing a hook does not call it, and a loss from before is not replayed.
void TGLContext::SetStateLostHook(void (*Hook)(void* Arg), void* Arg) {
  FImpl->StateLost = Hook;
  FImpl->StateLostArg = Arg;
}

bool TGLContext::BindWindowDrawable(int32_t& Width, int32_t& Height) {
  if (!FImpl->System || !FNativeWindow) return false;
  if (!FImpl->System->BindDrawable(FImpl->SystemContext, FNativeWindow, Width, Height)) return false;
  // A successful BindDrawable counts as a switch, so the bookkeeping runs here unless this context
  // was already recorded.
  if (CurrentContext != this) BecameCurrent();
  return true;
}

void TGLContext::SwapWindow() {
  if (FImpl->System && FNativeWindow) FImpl->System->SwapBuffers(FNativeWindow);
}

bool TGLContext::PresentWindowRect(int32_t X, int32_t Y, int32_t W, int32_t H) {
  // PresentRect is optional in a window system; false leaves the caller to present another way.
  if (!FImpl->System || !FNativeWindow || !FImpl->System->PresentRect) return false;
  return FImpl->System->PresentRect(FNativeWindow, X, Y, W, H);
}

uint8_t* TGLContext::WindowPixelBuffer(int32_t Width, int32_t Height, int32_t& Stride) {
  // A buffer is offered only when PutPixels exists too, since its pixels could not reach the
  // window otherwise.
  if (!WindowPixelsAllowed || !FImpl->System || !FNativeWindow || !FImpl->System->PixelBuffer ||
      !FImpl->System->PutPixels)
    return nullptr;
  return FImpl->System->PixelBuffer(FNativeWindow, Width, Height, Stride);
}

// Does not test WindowPixelsAllowed, so a buffer obtained before the flag was cleared can still be
// shown.
bool TGLContext::PutWindowPixels(int32_t X, int32_t Y, int32_t W, int32_t H) {
  if (!FImpl->System || !FNativeWindow || !FImpl->System->PutPixels) return false;
  return FImpl->System->PutPixels(FNativeWindow, X, Y, W, H);
}

// The pointer is stored, not the object, so System must outlive each context made with it.
void SetGLWindowSystem(const TGLWindowSystem* System) { WindowSystem = System; }

void SetGLWindowPixelsAllowed(bool Allowed) { WindowPixelsAllowed = Allowed; }

bool GLDrawsOnCPU() {
  // The first answer is kept for the whole process, so the first call needs a current context.
  static const bool OnCPU = [] {
    const auto* R = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return R && (std::strstr(R, "llvmpipe") || std::strstr(R, "softpipe"));
  }();
  return OnCPU;
}

// True for the thread that last made this context current, even if that thread has since switched
// to another.
bool TGLContext::IsOwnedByThisThread() const { return FOwner.load() == &ThreadTag; }

TGLContext* TGLContext::UploadContext() {
  if (CurrentContext) return CurrentContext;
  if (!ThreadUploadContext) ThreadUploadContext = std::make_unique<TGLContext>(nullptr);
  // Matters when the upload context already exists but the thread's current one has been
  // destroyed: it is switched back in rather than made anew.
  ThreadUploadContext->MakeCurrent();
  return ThreadUploadContext.get();
}

TGLContext* TGLContext::SharedContext() { return CurrentContext; }

bool TGLContext::HasClipControl() const { return FImpl->ClipControl; }

// With a context current the object is deleted at once; otherwise it waits for the next
// BecameCurrent or DeletePendingGLObjects on some thread. Name 0 is ignored.
void ReleaseGLObject(TGLObjectKind Kind, uint32_t Name) {
  if (!Name) return;
  if (CurrentContext) {
    DeleteNow(Kind, Name);
    return;
  }
  std::lock_guard G(PendingLock);
  Pending.emplace_back(Kind, Name);
}

void ReleaseGLSync(void* Sync) {
  if (!Sync) return;
  if (CurrentContext) {
    glDeleteSync(static_cast<GLsync>(Sync));
    return;
  }
  std::lock_guard G(PendingLock);
  PendingSyncs.push_back(static_cast<GLsync>(Sync));
}

// A context that stays current takes the early return in TryMakeCurrent and does not drain the
// queue, so a long-running thread needs this call.
void DeletePendingGLObjects() {
  if (CurrentContext) DeleteQueued();
}

size_t PendingGLObjectCount() {
  std::lock_guard G(PendingLock);
  return Pending.size() + PendingSyncs.size();
}

// Counts attempts: the constructor adds one before the context is created, so a failed creation is
// included.
uint64_t GLContextsMade() { return ContextsMade.load(std::memory_order_relaxed); }

uint64_t GLObjectDeletions() { return ObjectDeletions.load(std::memory_order_relaxed); }

void SetGLClipControlAllowed(bool Allowed) { ClipControlAllowed = Allowed; }
// Checked only in the constructor, so existing contexts keep working.
void SetGLDeviceHidden(bool Hidden) { DeviceHidden = Hidden; }
