/*
 * Answers message boxes through an installed sink or, without one, by printing a line to stderr
 * and returning the default button's answer. AfxMessageBox tries the application's handler first
 * and otherwise goes on to MessageBox. The sink and the handler are swapped atomically, while a
 * mutex guards the default caption.
 */
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "base_internal.h"
#include "mfc/afxstr.h"
#include "mfc/winbase.h"
#include "wincompat/Codepage.h"

namespace {
std::atomic<mfc::MessageBoxSink*> g_sink{nullptr};
std::atomic<mfc::AppMessageBoxHandler> g_app{nullptr};
std::mutex g_captionMu;
std::string g_caption;
bool g_captionSet = false;

std::string Caption() {
  std::lock_guard<std::mutex> lock(g_captionMu);
  // A separate flag lets an empty caption count as set; setting null brings back the program's
  // file name.
  if (g_captionSet) return g_caption;
  std::string path = mfc::base::ProgramPath();
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

namespace mfc {

int DefaultMessageBoxAnswer(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},                 // MB_OK
      {IDOK, IDCANCEL, IDCANCEL},         // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
      {IDYES, IDNO, IDNO},                // MB_YESNO
      {IDRETRY, IDCANCEL, IDCANCEL},      // MB_RETRYCANCEL
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE}  // MB_CANCELTRYCONTINUE
  };
  // The button set picks the row and the default button the column: MB_YESNO with MB_DEFBUTTON2
  // gives row 4, column 1, IDNO. Values outside the table fall back to MB_OK or the first button.
  UINT set = type & MB_TYPEMASK;
  if (set > MB_CANCELTRYCONTINUE) set = MB_OK;
  UINT def = (type & MB_DEFMASK) >> 8;
  if (def > 2) def = 0;
  return kButtons[set][def];
}

// Returns the previous sink so that the caller can restore it.
MessageBoxSink* SetMessageBoxSink(MessageBoxSink* sink) { return g_sink.exchange(sink); }
AppMessageBoxHandler SetAppMessageBoxHandler(AppMessageBoxHandler handler) { return g_app.exchange(handler); }
void SetDefaultMessageBoxCaption(LPCSTR caption) {
  std::lock_guard<std::mutex> lock(g_captionMu);
  g_captionSet = caption != nullptr;
  g_caption = caption ? caption : "";
}

}  // namespace mfc

int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  const char* text = lpText ? lpText : "";
  std::string caption = lpCaption ? std::string(lpCaption) : Caption();
  // The sink gets the text unconverted; only the stderr line is turned into UTF-8.
  if (mfc::MessageBoxSink* sink = g_sink.load()) return sink->Show(hWnd, text, caption.c_str(), uType);
  int answer = mfc::DefaultMessageBoxAnswer(uType);
  std::fprintf(stderr, "[message box] %s: %s -> %d\n", wincompat::GbkToUtf8(caption).c_str(),
               wincompat::GbkToUtf8(text).c_str(), answer);
  return answer;
}

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  return MessageBox(hWnd, lpText, lpCaption, uType);
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  if (mfc::AppMessageBoxHandler app = g_app.load()) return app(lpszText ? lpszText : "", nType, nIDHelp);
  // The null caption makes MessageBox use the default one.
  return MessageBox(nullptr, lpszText, nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString prompt;
  prompt.LoadString(nIDPrompt);
  // -1 stands for no help id, and the prompt's own id is used instead.
  if (nIDHelp == static_cast<UINT>(-1)) nIDHelp = nIDPrompt;
  return AfxMessageBox(prompt.GetString(), nType, nIDHelp);
}
