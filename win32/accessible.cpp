#include "win32/accessible.h"

// The annotation service's class, interface and property numbers are
// defined here, so that the program needs no import of oleacc.dll: COM
// loads it.
#include <initguid.h>
#include <oleacc.h>

namespace win32 {

AccessibleNames::~AccessibleNames() {
  Clear();
  if (m_services) m_services->Release();
}

bool AccessibleNames::Set(HWND control, const wchar_t* name) {
  if (!control) return false;
  if (!m_services &&
      FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAccPropServices, reinterpret_cast<void**>(&m_services)))) {
    m_services = nullptr;
    return false;
  }
  if (FAILED(m_services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                        PROPID_ACC_NAME, name))) {
    return false;
  }
  m_named.push_back(control);
  return true;
}

void AccessibleNames::Clear() {
  if (!m_services) return;
  MSAAPROPID properties[] = {PROPID_ACC_NAME};
  for (HWND control : m_named) {
    m_services->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, properties,
                               1);
  }
  m_named.clear();
}

}  // namespace win32
