#include "win32/accessible.h"

// The annotation service's class, interface and property numbers are
// defined here, so that the program needs no import of oleacc.dll: COM
// loads it.
#include <initguid.h>
#include <oleacc.h>

namespace win32 {

AccessibleNames::~AccessibleNames() {
  Clear();
  if (services_) services_->Release();
}

bool AccessibleNames::Set(HWND control, const wchar_t* name) {
  if (!control) return false;
  if (!services_ &&
      FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAccPropServices, reinterpret_cast<void**>(&services_)))) {
    services_ = nullptr;
    return false;
  }
  if (FAILED(services_->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                       PROPID_ACC_NAME, name))) {
    return false;
  }
  named_.push_back(control);
  return true;
}

void AccessibleNames::Clear() {
  if (!services_) return;
  MSAAPROPID properties[] = {PROPID_ACC_NAME};
  for (HWND control : named_) {
    services_->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, properties,
                              1);
  }
  named_.clear();
}

}  // namespace win32
