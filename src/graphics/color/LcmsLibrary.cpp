/*
 * Opens the colour library with dlopen, fills a table of function pointers from it and keeps one
 * such table for the process. A failed load still yields an object, which is kept and not retried,
 * so users must test Loaded before calling through the table. DllLock guards the shared pointer,
 * not the calls made through it.
 */
#include "graphics/color/LcmsLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "base/UTF8.h"
#include "files/Log.h"

namespace {
std::mutex DllLock;
TLcmsDll* ProcessDll = nullptr;

template <class F>
bool Bind(TLcmsDll& D, void* Handle, F& Slot, const char* Name, bool Required) {
  Slot = reinterpret_cast<F>(dlsym(Handle, Name));
  if (Slot) return true;
  D.Errors.push_back(UTF8ToWideString(std::string(Required ? "Missing required symbol " : "Missing optional symbol ") +
                                      Name + " in " + D.FileName));
  return !Required;
}
}  // namespace

TLcmsDll* TLcmsDll::Load(const std::string& FileName) {
  auto* D = new TLcmsDll();
  D->FileName = FileName;
  D->FHandle = dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!D->FHandle) {
    const char* E = dlerror();
    D->Errors.push_back(UTF8ToWideString("Cannot load " + FileName + ": " + (E ? E : "unknown error")));
  } else {
    void* H = D->FHandle;
    bool Ok = true;
    // The &= form evaluates each Bind even after a failure, so one load reports all missing
    // symbols and not just the first.
    Ok &= Bind(*D, H, D->cmsOpenProfileFromMem, "cmsOpenProfileFromMem", true);
    Ok &= Bind(*D, H, D->cmsCloseProfile, "cmsCloseProfile", true);
    Ok &= Bind(*D, H, D->cmsCreateTransform, "cmsCreateTransform", true);
    Ok &= Bind(*D, H, D->cmsDoTransform, "cmsDoTransform", true);
    Ok &= Bind(*D, H, D->cmsDeleteTransform, "cmsDeleteTransform", true);
    Bind(*D, H, D->cmsSetAdaptationState, "cmsSetAdaptationState", false);
    Bind(*D, H, D->cmsGetProfileInfoASCII, "cmsGetProfileInfoASCII", false);
    Bind(*D, H, D->cmsGetProfileInfo, "cmsGetProfileInfo", false);
    Bind(*D, H, D->cmsGetColorSpace, "cmsGetColorSpace", false);
    Bind(*D, H, D->cmsGetDeviceClass, "cmsGetDeviceClass", false);
    Bind(*D, H, D->cmsCreate_sRGBProfile, "cmsCreate_sRGBProfile", false);
    D->Loaded = Ok;
  }
  // GetLcmsDll calls Load with DllLock held, and std::mutex is not recursive, so nothing reached
  // from here may call GetLcmsDll.
  for (const String& E : D->Errors) LogOut(E);
  return D;
}

TLcmsDll::~TLcmsDll() {
  if (FHandle) dlclose(FHandle);
}

TLcmsDll* GetLcmsDll() {
  std::lock_guard G(DllLock);
  if (!ProcessDll) ProcessDll = TLcmsDll::Load(LCMS_LIBRARY_NAME);
  return ProcessDll;
}

// The old binding is handed back undeleted. Passing null makes the next GetLcmsDll load the
// library afresh.
TLcmsDll* SetLcmsDll(TLcmsDll* Dll) {
  std::lock_guard G(DllLock);
  return std::exchange(ProcessDll, Dll);
}
