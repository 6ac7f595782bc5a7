// The mix-ins that give a class the colour scheme: CCommControl for the
// skinned controls and CCommTheme for paint managers. Both hold a
// CColorFontSetting* (never owned) and hear of it through the virtual
// OnSetColorFontSeting: when the scheme is given, and again whenever the
// setting switches schemes, so that what a class keeps of the scheme
// (colours, fonts) follows. The setting outliving a user is not required:
// a setting that goes away first leaves its users without one.
#pragma once
#include "common/ColorFontSetting.h"

class CCommSchemeUser {
 public:
  CCommSchemeUser() = default;
  virtual ~CCommSchemeUser();
  CCommSchemeUser(const CCommSchemeUser&) = delete;
  CCommSchemeUser& operator=(const CCommSchemeUser&) = delete;

  // Stores the setting (null: none) and then runs OnSetColorFontSeting.
  // An object given its scheme this way hears of every switch, also when
  // its hook does not call the base's.
  void SetColorFontSeting(CColorFontSetting* pSetting);
  CColorFontSetting* GetColorFontSeting() const { return m_pColorFontSetting; }

  // The hook: the base stores the setting; an override that keeps colours
  // or fonts calls the base and takes them from the setting.
  virtual void OnSetColorFontSeting(CColorFontSetting* pSetting);

  // The setting switched schemes (by default the hook runs again).
  virtual void OnColorSchemeChanged(CColorFontSetting* pSetting) { OnSetColorFontSeting(pSetting); }

  // A colour or font of the scheme with a fallback when there is none.
  COLORREF SchemeColor(int nIndex, COLORREF crDefault) const;
  CFont* SchemeFont(int nIndex) const;

 protected:
  CColorFontSetting* m_pColorFontSetting = nullptr;

 private:
  friend class CColorFontSetting;
  void Attach(CColorFontSetting* pSetting);
};

// The mix-in of the skinned controls.
class CCommControl : public CCommSchemeUser {
 public:
  CCommControl() = default;
  explicit CCommControl(CColorFontSetting* pSetting) { SetColorFontSeting(pSetting); }
  ~CCommControl() override = default;
  // The base stores the setting and repaints the control's window, frame
  // included, when the object is a window that exists.
  void OnSetColorFontSeting(CColorFontSetting* pSetting) override;
};

// The mix-in of paint managers (themes).
class CCommTheme : public CCommSchemeUser {
 public:
  CCommTheme() = default;
  explicit CCommTheme(CColorFontSetting* pSetting) { SetColorFontSeting(pSetting); }
  ~CCommTheme() override = default;
};
