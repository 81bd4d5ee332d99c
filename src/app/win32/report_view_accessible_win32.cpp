/*
 * Answers a request for the view's client-area accessibility object with a COM object that wraps
 * the system's standard one. The function at the end filters the request, gets COM running on the
 * thread, creates the standard object, wraps it and turns the wrapper into the message result.
 * From then on the asking process calls the wrapper, which answers for the view itself where a
 * text field differs and forwards most other questions. Lifetime rests on reference counts: the
 * wrapper owns one reference to the standard object and gives it back when its own count reaches
 * zero.
 */
#include "app/win32/report_view_accessible_win32.h"

#include <new>
#include <string>

#include <oleacc.h>

namespace {

// The system's standard object for the view's client area, with the name, value, role and
// state of a text field. It reads the view only through WM_GETTEXT, so it outlives the view
// harmlessly: a destroyed window has no text.
class ReportAccessible final : public IAccessible {
 public:
  // Takes over the caller's reference to the standard object without adding one, so the caller
  // must not release it after a successful construction.
  ReportAccessible(HWND view, IAccessible* standard) : view_(view), standard_(standard) {}
  // A copy would release the single reference to the standard object a second time.
  ReportAccessible(const ReportAccessible&) = delete;
  ReportAccessible& operator=(const ReportAccessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (out == nullptr) return E_POINTER;
    // The three interfaces form one inheritance chain, so the same pointer serves for each of
    // them.
    if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone after the delete below.
    const LONG left = InterlockedDecrement(&count_);
    if (left == 0) {
      standard_->Release();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  // IDispatch: no type information of its own.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count != nullptr) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible: what a text field says about itself; the rest is the system's.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!Self(child)) return standard_->get_accName(child, name);
    *name = SysAllocString(L"Report");
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (!Self(child)) return standard_->get_accValue(child, value);
    // The length leaves out the terminator, while WM_GETTEXT's limit includes it. For a text of 5
    // units, SysAllocStringLen reserves 5 plus a terminator, and 6 is passed as the limit. Length
    // 0 still yields an allocated, empty string.
    const LRESULT length = SendMessageW(view_, WM_GETTEXTLENGTH, 0, 0);
    *value = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (*value == nullptr) return E_OUTOFMEMORY;
    SendMessageW(view_, WM_GETTEXT, static_cast<WPARAM>(length) + 1, reinterpret_cast<LPARAM>(*value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!Self(child)) return standard_->get_accRole(child, role);
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_TEXT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    const HRESULT result = standard_->get_accState(child, state);
    // The flags are added to what the standard object reported, and only when it returned an
    // integer; in another variant type lVal would not hold state bits.
    if (SUCCEEDED(result) && Self(child) && state->vt == VT_I4) {
      state->lVal |= STATE_SYSTEM_FOCUSABLE;
      // GetFocus knows only the calling thread's focus, so this test depends on running on the
      // view's thread.
      if (GetFocus() == view_) state->lVal |= STATE_SYSTEM_FOCUSED;
    }
    return result;
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return standard_->get_accChildCount(count); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return standard_->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
    return standard_->get_accDescription(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override { return standard_->get_accHelp(child, out); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
    return standard_->get_accKeyboardShortcut(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override { return standard_->get_accFocus(out); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override { return standard_->get_accSelection(out); }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
    return standard_->get_accDefaultAction(child, out);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override { return standard_->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    return standard_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return standard_->accDoDefaultAction(child); }
  // Name and value are read-only through this interface.
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // An integer 0 (CHILDID_SELF) means the view itself; an integer 1, or a variant of another type,
  // goes to the standard object.
  static bool Self(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

  HWND view_;
  IAccessible* standard_;
  // Starts at 1 for the creator, which must release it once.
  LONG count_ = 1;
};

}  // namespace

LRESULT ReportViewAccessibleObject(HWND view, WPARAM wparam, LPARAM lparam) {
  // Both sides are cut to 32 bits because the id is negative: 0x00000000FFFFFFFC and
  // 0xFFFFFFFFFFFFFFFC both become -4 and match. A result of 0 means that no object is offered.
  if (static_cast<LONG>(lparam) != static_cast<LONG>(OBJID_CLIENT)) return 0;
  // The object is handed to the asking process through COM, which this thread then needs; the
  // first request starts it, and it stays for the life of the window thread.
  static thread_local const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // RPC_E_CHANGED_MODE means COM already runs on this thread in another mode, which will do. Other
  // failures are remembered with the static, so later requests on the thread also end here.
  if (FAILED(com) && com != RPC_E_CHANGED_MODE) return 0;
  IAccessible* standard = nullptr;
  if (FAILED(CreateStdAccessibleObject(view, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&standard))) ||
      standard == nullptr) {
    return 0;
  }
  auto* accessible = new (std::nothrow) ReportAccessible(view, standard);
  if (accessible == nullptr) {
    // No wrapper exists to own the reference, so it is given back here.
    standard->Release();
    return 0;
  }
  const LRESULT result = LresultFromObject(__uuidof(IAccessible), wparam, accessible);
  // Drops the creator's reference. After a success LresultFromObject holds its own; after a
  // failure this is the last one, and it frees the wrapper and the standard object's reference
  // with it.
  accessible->Release();
  return result;
}
