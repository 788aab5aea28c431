#ifndef OMBRA_WIN32_MESSAGE_MAP_H_
#define OMBRA_WIN32_MESSAGE_MAP_H_

#include <windows.h>

#include <cstddef>

#include "win32/geometry.h"

class CCmdTarget;

// One binding of a message (and, for WM_COMMAND, a notification code and a
// control id) to a handler. `invoke` unpacks the message parameters into the
// handler's own signature, so that handlers read like ordinary methods.
struct MessageEntry {
  UINT message;
  UINT code;
  UINT id;
  LRESULT (*invoke)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);
};

// A class's entries, searched before those of its base class.
struct MessageMap {
  const MessageMap* base;
  const MessageEntry* entries;
  size_t count;
};

// A class that receives messages or commands through its message map.
class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  virtual const MessageMap* GetMessageMap() const;

  // Runs the WM_COMMAND handler for `code` from control `id`; false when no
  // class on the way to the root binds it.
  virtual bool OnCmdMsg(UINT code, UINT id);

 protected:
  // The first entry for this message, searching derived classes first.
  const MessageEntry* FindEntry(UINT message, UINT code, UINT id) const;
};

// Unpacking of the parameters for each handler signature in use.
namespace message_map_detail {

template <class Method>
struct Cracker;

template <class T>
struct Cracker<void (T::*)()> {
  template <void (T::*F)()>
  static LRESULT Invoke(CCmdTarget& target, WPARAM, LPARAM) {
    (static_cast<T&>(target).*F)();
    return 0;
  }
};

template <class T>
struct Cracker<void (T::*)(UINT, LPARAM)> {
  template <void (T::*F)(UINT, LPARAM)>
  static LRESULT Invoke(CCmdTarget& target, WPARAM wParam, LPARAM lParam) {
    (static_cast<T&>(target).*F)(static_cast<UINT>(wParam), lParam);
    return 0;
  }
};

template <class T>
struct Cracker<void (T::*)(UINT, CPoint)> {
  template <void (T::*F)(UINT, CPoint)>
  static LRESULT Invoke(CCmdTarget& target, WPARAM wParam, LPARAM lParam) {
    // Signed: a captured mouse reports positions left of or above the
    // window as negative.
    const CPoint point(static_cast<short>(LOWORD(lParam)),
                       static_cast<short>(HIWORD(lParam)));
    (static_cast<T&>(target).*F)(static_cast<UINT>(wParam), point);
    return 0;
  }
};

template <class T>
struct Cracker<HCURSOR (T::*)()> {
  template <HCURSOR (T::*F)()>
  static LRESULT Invoke(CCmdTarget& target, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>((static_cast<T&>(target).*F)());
  }
};

template <class T>
struct Cracker<LRESULT (T::*)(WPARAM, LPARAM)> {
  template <LRESULT (T::*F)(WPARAM, LPARAM)>
  static LRESULT Invoke(CCmdTarget& target, WPARAM wParam, LPARAM lParam) {
    return (static_cast<T&>(target).*F)(wParam, lParam);
  }
};

// The crackers for handlers that take a CDC* or a CWnd* live with those
// classes (dc.h, wnd.h): they wrap the handle in a borrowed object.

}  // namespace message_map_detail

template <auto Handler>
constexpr MessageEntry OnMessage(UINT message) {
  using Cracker = message_map_detail::Cracker<decltype(Handler)>;
  return {message, 0, 0, &Cracker::template Invoke<Handler>};
}

template <auto Handler>
constexpr MessageEntry OnCommand(UINT code, UINT id) {
  using Cracker = message_map_detail::Cracker<decltype(Handler)>;
  return {WM_COMMAND, code, id, &Cracker::template Invoke<Handler>};
}

#endif  // OMBRA_WIN32_MESSAGE_MAP_H_
