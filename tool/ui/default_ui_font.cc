#include "ui/default_ui_font.h"

#include <cwchar>

#include "win32/dc.h"

namespace {

// Twelve points at 96 dots per inch: larger message fonts do not fit the
// dialog's one-line fields.
constexpr LONG kTallestCharacterHeight = -16;

// Faces for the fallback font, best first, so that the Chinese texts render
// on a system that could not tell its message font.
constexpr const wchar_t* kFallbackFaces[] = {L"微软雅黑", L"宋体",
                                             L"Microsoft YaHei"};
constexpr const wchar_t kLastResortFace[] = L"MS Shell Dlg";

LOGFONTW FallbackFont(
    const std::function<BOOL(const wchar_t*)>& isFaceInstalled) {
  LOGFONTW font{};
  font.lfHeight = -12;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = CLEARTYPE_QUALITY;
  font.lfPitchAndFamily = 0;
  const wchar_t* face = kLastResortFace;
  for (const wchar_t* candidate : kFallbackFaces) {
    if (isFaceInstalled(candidate)) {
      face = candidate;
      break;
    }
  }
  wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return font;
}

}  // namespace

LOGFONTW MakeDefaultUiFont(
    const NONCLIENTMETRICSW* metrics,
    const std::function<BOOL(const wchar_t*)>& isFaceInstalled) {
  if (metrics == nullptr) return FallbackFont(isFaceInstalled);
  LOGFONTW font = metrics->lfMessageFont;
  // A negative height is a character height; a positive one, a cell height,
  // is left as it is.
  if (font.lfHeight < kTallestCharacterHeight) {
    font.lfHeight = kTallestCharacterHeight;
  }
  return font;
}

LOGFONTW GetDefaultUiFont() {
  static bool filled = false;
  static LOGFONTW cache{};
  if (!filled) {
    filled = true;
    // The size that includes iPaddedBorderWidth, which Vista and later
    // expect.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    static_assert(sizeof metrics == 504, "NONCLIENTMETRICSW of Vista");
    const bool answered = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS,
                                                metrics.cbSize, &metrics, 0);
    cache = MakeDefaultUiFont(answered ? &metrics : nullptr,
                              &IsFontFaceInstalled);
  }
  return cache;
}

BOOL IsFontFaceInstalled(const wchar_t* faceName) {
  if (faceName == nullptr) return FALSE;
  FontFaceQuery query{};
  wcsncpy(query.name, faceName, 255);
  CClientDC screen(nullptr);
  // Every field 0: ANSI_CHARSET and an empty face name list one entry per
  // face name.
  LOGFONTW wanted{};
  EnumFontFamiliesExW(screen.m_hDC, &wanted, &FontFaceEnumProc,
                      reinterpret_cast<LPARAM>(&query), 0);
  return query.found;
}

int CALLBACK FontFaceEnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD,
                              LPARAM query) {
  auto* record = reinterpret_cast<FontFaceQuery*>(query);
  if (record == nullptr) return 0;
  if (_wcsicmp(font->lfFaceName, record->name) != 0) return 1;
  record->found = TRUE;
  return 0;
}
