#ifndef OMBRA_UI_DEFAULT_UI_FONT_H_
#define OMBRA_UI_DEFAULT_UI_FONT_H_

#include <windows.h>

#include <functional>

// The font the text control is drawn in: the system's message font, at most
// 16 pixels high. Computed on the first call and handed out unchanged for
// the life of the process.
LOGFONTW GetDefaultUiFont();

// What GetDefaultUiFont makes of the system's answer: `metrics` is null when
// the system could not be asked, and the fallback font then takes the first
// installed of the Chinese UI faces.
LOGFONTW MakeDefaultUiFont(
    const NONCLIENTMETRICSW* metrics,
    const std::function<BOOL(const wchar_t*)>& isFaceInstalled);

// TRUE when a font family of that face name is installed; case is ignored.
BOOL IsFontFaceInstalled(const wchar_t* faceName);

// The record IsFontFaceInstalled hands to the enumeration.
struct FontFaceQuery {
  // The wanted face, cut to 255 characters.
  wchar_t name[256];
  BOOL found;
};

// FONTENUMPROCW of IsFontFaceInstalled; `query` is a FontFaceQuery*.
// Returns 0, which stops the enumeration, once the face is found or when
// there is no record.
int CALLBACK FontFaceEnumProc(const LOGFONTW* font, const TEXTMETRICW* metrics,
                              DWORD fontType, LPARAM query);

#endif  // OMBRA_UI_DEFAULT_UI_FONT_H_
