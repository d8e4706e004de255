// Names a screen reader says for controls that the template gives none:
// Windows names a control after the static text before it in the
// template's order, and where that text is a group box or no text at all,
// the program names the control itself (Dynamic Annotation), which both
// MSAA and UI Automation read.
#pragma once

#include <windows.h>

#include <vector>

struct IAccPropServices;

namespace win32 {

class AccessibleNames {
 public:
  AccessibleNames() = default;
  AccessibleNames(const AccessibleNames&) = delete;
  AccessibleNames& operator=(const AccessibleNames&) = delete;
  ~AccessibleNames();

  // Gives `control` the name `name`; false when the system has no
  // annotation service (COM must be initialised on this thread).
  bool Set(HWND control, const wchar_t* name);
  // Takes every name given back, before the controls are destroyed.
  void Clear();

 private:
  IAccPropServices* services_ = nullptr;
  std::vector<HWND> named_;
};

}  // namespace win32
